/*
 * Pins down how a DIB is laid out around its header: how many bytes of masks and colours come
 * before the pixels, and which header and masks a requested depth leads to.
 */
#include "display/dib_header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

namespace vexo::test {
namespace {

TEST(DibHeader, FindsThePixelsAsWindowsDoes) {
  struct Case {
    DWORD size;
    WORD bits;
    DWORD compression, colorsUsed, tableBytes;
  };
  // Masks behind a 40-byte header take 12 bytes and each colour 4, so 32 bits with 2 colours gives
  // 20; the longer headers hold the masks themselves. In the last case 0x40000001 * 4 would wrap
  // to 4, so the result stops at UINT32_MAX.
  for (const Case& c : {Case{40, 8, BI_RGB, 0, 1024},
                        {40, 4, BI_RLE4, 5, 20},
                        {40, 16, BI_RGB, 0, 0},
                        {40, 24, BI_RGB, 2, 8},
                        {40, 16, BI_BITFIELDS, 0, 12},
                        {40, 32, BI_BITFIELDS, 2, 20},
                        {108, 32, BI_BITFIELDS, 0, 0},
                        {124, 16, BI_BITFIELDS, 2, 8},
                        {40, 8, BI_RGB, 0x40000001, UINT32_MAX}}) {
    const BITMAPINFOHEADER header{
        .biSize = c.size, .biBitCount = c.bits, .biCompression = c.compression, .biClrUsed = c.colorsUsed};
    EXPECT_EQ(dspGetDibPaletteBytes(&header), c.tableBytes) << c.size << " " << c.bits << " " << c.colorsUsed;
  }
  // A 12-byte core header, 1 x 1 at 4 bits: its 16 colours take three bytes each, so the pixels
  // start at byte 60.
  alignas(BITMAPINFOHEADER) std::array<uint8_t, 64> core = {12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 4, 0};
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(core.data());
  EXPECT_EQ(dspGetDibBits(header), &core[12 + 16 * 3]);
  core[10] = 24;
  EXPECT_EQ(dspGetDibColorsUsed(header), 0u);
}

TEST(DibHeader, IsMadeForTheNextDepthThatADibHas) {
  struct {
    BITMAPINFOHEADER header;
    std::array<DWORD, 4> masks;
  } dib{.masks = {1, 1, 1, 1}};
  // Depth 3 becomes 4: nine pixels fill 36 bits, padded to 8 bytes a row. The masks stay as they
  // were, whereas 16 and 32 bits write four DWORDs behind the header, for which the caller needs
  // room.
  dspInitDibHeader(&dib.header, 9, 2, 3);
  EXPECT_EQ(dib.header.biBitCount, 4);
  EXPECT_EQ(dib.header.biSizeImage, 16u);
  EXPECT_THAT(dib.masks, testing::Each(1u));
  dspInitDibHeader(&dib.header, 9, 2, 16);
  EXPECT_THAT(dib.masks, testing::ElementsAre(0x7C00, 0x3E0, 0x1F, 0));
  dspInitDibHeader(&dib.header, 9, 2, 32);
  EXPECT_EQ(dib.header.biCompression, DWORD{BI_BITFIELDS});
  EXPECT_THAT(dib.masks, testing::ElementsAre(0xFF, 0xFF00, 0xFF0000, 0));
}

}  // namespace
}  // namespace vexo::test
