/*
 * Tests the conversion of DIB blocks to bitmaps. Most tests go through two helpers: one hands the
 * same bytes to three entry points and requires equal pictures, the other requires the same error
 * code from all three. Expected values are written out by hand, computed by a model of the YUV
 * formulas, or taken from djpeg. Further tests pass a header without pixels and let allocations
 * fail, to pin down who owns the block afterwards.
 */
#include "interchange/dib/reader.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "interchange/fixtures.h"
#include "kernel/bitmap/storage_kind.h"
#include "support/faults.h"
#include "support/pictures.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

// By all three ways, which must agree.
OwnedBitmap read(const Bytes& dib) {
  OwnedBitmap taken, lent, decoded;
  const auto block = blockOf(dib);
  // On success this call takes over the block, so it gets one of its own. The other two share a
  // block that stays with this function and must come out unchanged.
  EXPECT_EQ(imgConvertFromDIB(taken.get(), kDescSize, blockOf(dib).release()), SUCCESS);
  EXPECT_EQ(imgConvertFromDIBPointer(lent.get(), kDescSize, block.get()), SUCCESS);
  EXPECT_EQ(dspDecodeDibHandle(decoded.get(), kDescSize, block.get()), SUCCESS);
  EXPECT_EQ(shownColors(*lent), shownColors(*taken));
  EXPECT_EQ(shownColors(*decoded), shownColors(*taken));
  EXPECT_EQ(bytesOf(block.get()), dib);
  return taken;
}

void expectRefused(const Bytes& dib, int32_t code) {
  for (const auto reader : {imgConvertFromDIB, imgConvertFromDIBPointer, dspDecodeDibHandle}) {
    BitmapDesc out;
    const auto block = blockOf(dib);
    // The smart pointer still frees the block afterwards, so a refusing reader must not have freed
    // or kept it.
    EXPECT_EQ(reader(&out, kDescSize, block.get()), code) << dib.size() << " bytes";
    EXPECT_FALSE(isAllocated(&out));
  }
}

TEST(DibReader, AdoptsPlainPixelsBehindAnyHeaderAndTable) {
  // Each row of two pixels is padded to four bytes. The table stores blue first, while shown
  // colors have red in the lowest byte, so 0x112233 appears as 0x332211; the top byte of
  // 0xFF445566 is ignored.
  const Bytes rows = {0, 1, 0, 0, 1, 1, 0, 0}, table = wordBytes({0x112233, 0xFF445566});
  // A positive height puts the first row at the bottom, so the row 1, 1 is shown above 0, 1.
  const OwnedBitmap upward = read(dibBytes({2, 2, 8, BI_RGB, 0, 2}, {table, rows}));
  EXPECT_THAT(shownColors(*upward).values, ElementsAre(0x665544, 0x665544, 0x332211, 0x665544));
  EXPECT_EQ(upward->flags, BMF_ALLOCATED | BMF_MEMORY | BMF_GLOBAL);
  EXPECT_EQ(upward->colors, 2u);
  EXPECT_EQ(upward->xResolution, 96);
  // A 124-byte header is the usual 40 bytes and 84 more. The negative height makes the same rows
  // run downwards.
  EXPECT_EQ(shownColors(*read(dibBytes({2, -2, 8, BI_RGB, 0, 2, 124}, {Bytes(84), table, rows}))),
            flipped(shownColors(*upward)));
  // Only 256 colors are kept, but all 300 entries must be skipped to reach the pixels.
  EXPECT_EQ(read(dibBytes({2, 2, 8, BI_RGB, 0, 300}, {Bytes(1200), rows}))->colors, 256u);
  // At 24 bits the table serves no pixel, yet it still lies in front of them.
  EXPECT_THAT(valuesOf(*read(dibBytes({1, 1, 24, BI_RGB, 0, 2}, {table, {1, 2, 3, 0}}))), ElementsAre(0x030201));

  // The 12-byte header has table entries of three bytes and no field for the resolution, hence the
  // loose check of it. The bits of 0x40 begin with 0 and 1, which picks each entry once.
  const OwnedBitmap core = read({12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 4, 5, 6, 0x40, 0, 0, 0});
  EXPECT_THAT(shownColors(*core).values, ElementsAre(0x010203, 0x040506));
  EXPECT_NEAR(core->yResolution, 96, 30);
}

TEST(DibReader, BringsBitFieldsToItsOwnLayoutsWhereverTheMasksAre) {
  // The low half of the word is the first pixel. 0xF801 has red 31 and blue 1, which is 0x7C01
  // with five bits for each color; 0x07E0 has green 63 of 63, which becomes 31 of 31, or 0x03E0.
  const Bytes masks565 = wordBytes({0xF800, 0x07E0, 0x001F}), pixels = wordBytes({0x07E0'F801});
  // The header ends with the offset and size of a profile: 124 bytes of header and 4 of pixels put
  // it at 128, behind the pixels.
  Bytes withProfile =
      dibBytes({2, 1, 16, BI_BITFIELDS, 0, 0, 124}, {masks565, Bytes(60), wordBytes({128, 16, 0}), pixels, Bytes(16)});
  // The masks follow a 40-byte header, with or without a table behind them, or lie inside a longer
  // one. In one case they are inside and repeated behind it, where they must not be taken for
  // pixels.
  for (const Bytes& dib :
       {dibBytes({2, 1, 16, BI_BITFIELDS}, {masks565, pixels}),
        dibBytes({2, 1, 16, BI_BITFIELDS, 0, 1}, {masks565, Bytes(4), pixels}),
        dibBytes({2, 1, 16, BI_BITFIELDS, 0, 0, 108}, {masks565, Bytes(56), pixels}),
        dibBytes({2, 1, 16, BI_BITFIELDS, 0, 0, 108}, {masks565, Bytes(56), masks565, pixels}), withProfile}) {
    EXPECT_THAT(valuesOf(*read(dib)), ElementsAre(0x7C01, 0x03E0)) << dib.size();
  }
  // Fields of 10, 4 and 2 bits are scaled to 8: red is 515 of 1023 and gives 0x80, green is 5 of
  // 15 and blue 1 of 3, and both give 0x55.
  EXPECT_THAT(valuesOf(*read(dibBytes({1, 1, 32, BI_BITFIELDS}, {wordBytes({0xFFC00000, 0xF0, 0x3, 0x80C0FF51})}))),
              ElementsAre(0x805555));
  // Masks with red in the lowest byte need no conversion: the pixel keeps its value, top byte
  // included, and only the color order changes.
  const OwnedBitmap redFirst =
      read(dibBytes({1, 1, 32, BI_BITFIELDS}, {wordBytes({0xFF, 0xFF00, 0xFF0000, 0x04030201})}));
  EXPECT_EQ(redFirst->colorOrder, PIXORDER_RGB);
  EXPECT_THAT(valuesOf(*redFirst), ElementsAre(0x04030201));
}

TEST(DibReader, DropsRunsPastTheRowAndZeroesWhatTheDataNeverReach) {
  // The run of 200 fills the three pixels of row 0, and the three literals after it fall past the
  // row's end. The end of line leads to row 1, and the move by 1 and 2 to column 1 of row 3. There
  // five literals are announced but one byte is left, so one pixel is set.
  const Bytes runs = {200, 1, 0, 3, 1, 1, 1, 0, 0, 0, 0, 2, 1, 2, 0, 5, 1};
  EXPECT_THAT(valuesOf(*read(dibBytes({3, 5, 8, BI_RLE8, 17, 2}, {Bytes(8), runs}))),
              ElementsAre(1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0));
}

// A layout of two letters means separate planes, with the Y plane first; a longer one means that
// the samples are packed in groups.
struct YuvCase {
  uint32_t name;
  uint16_t bits;
  bool studio;
  std::string_view layout;  // the order of the chroma planes, or the bytes of one group
  int pixels;               // to a chroma sample, across
};

// Works out a single pixel from the raw frame, with blue in the lowest byte of the result. It
// locates each sample by arithmetic on the layout, so a new format needs only a row in the table
// of cases.
uint64_t modelYuv(const YuvCase& format, const Bytes& frame, int width, int height, int x, int row) {
  const int step = format.pixels;
  const auto sample = [&](char kind) -> int {
    if (format.layout.size() == 2) {
      if (kind == 'Y') return frame[row * width + x];
      const int plane = width * height + format.layout.find(kind) * (width * height / step / step);
      // With 9 rows and a step of 2, a chroma plane has 4 whole rows, so row 8, which would need
      // chroma row 4, uses row 3 again.
      return frame[plane + std::min(row / step, height / step - 1) * (width / step) + x / step];
    }
    // Pixels to a group: the 12 bytes of UYVYUYVYYYYY at 12 bits a pixel make 8.
    const int group = format.layout.size() * 8 / format.bits;
    size_t at = format.layout.find(kind);
    // Steps to the sample that covers this pixel. In that group of 8, pixel 5 takes the sixth Y,
    // at byte 9, and the second U, at byte 4, since 5 * 2 / 8 is 1.
    for (int n = x % group * std::ranges::count(format.layout, kind) / group; n > 0; --n) {
      at = format.layout.find(kind, at + 1);
    }
    return frame[(row * width + x) / group * format.layout.size() + at];
  };
  const int y = sample('Y'), u = sample('U') - 128, v = sample('V') - 128;
  // Factors are in thousandths. The studio formula drops the fraction, while the full one rounds
  // the chroma part before adding it to Y.
  const auto level = [&](int studio, int full) {
    return std::clamp(format.studio ? (1164 * (y - 16) + studio) / 1000 : y + (full + 500) / 1000, 0, 255);
  };
  return level(2018 * u, 1772 * u) | level(-391 * u - 813 * v, -344 * u - 714 * v) << 8 |
         level(1596 * v, 1402 * v) << 16;
}

TEST(DibReader, DecodesEveryYuvLayoutByItsFormula) {
  const YuvCase cases[] = {{fourCC("YVU9"), 9, true, "VU", 4},
                           {fourCC("IF09"), 9, true, "VU", 4},
                           {fourCC("I420"), 12, true, "UV", 2},
                           {fourCC("IYUV"), 12, true, "UV", 2},
                           {fourCC("YV12"), 12, false, "VU", 2},
                           {fourCC("YUY2"), 16, true, "YUYV", 2},
                           {fourCC("UYVY"), 16, true, "UYVY", 2},
                           {fourCC("Y42T"), 16, true, "UYVY", 2},
                           {fourCC("cyuv"), 16, true, "UYVY", 2},
                           {fourCC("YVYU"), 16, true, "YVYU", 2},
                           {fourCC("Y211"), 8, false, "YUYV", 4},
                           {fourCC("Y41P"), 12, false, "UYVYUYVYYYYY", 4},
                           {fourCC("Y41T"), 12, false, "UYVYUYVYYYYY", 4}};
  for (const YuvCase& format : cases) {
    // A width of 32 is a multiple of every group in the table, so no group is cut, while the odd
    // height reaches the repeated chroma row.
    const Bytes frame = noiseBytes(32 * 9 * format.bits / 8);
    Bytes dib = dibBytes({32, -9, format.bits, format.name, 0, 1}, {Bytes(4), frame});
    const OwnedBitmap bitmap = read(dib);
    EXPECT_EQ(storedGrid(*bitmap), makeGrid(32, 9, [&](int x, int y) { return modelYuv(format, frame, 32, 9, x, y); }))
        << std::hex << format.name;
    // All frames state a height of -9, but only these two names make the bitmap show its first row
    // on top. The stored rows are compared above and do not depend on it.
    EXPECT_EQ(bitmap->viewPerspective == PERSP_TOP_LEFT,
              format.name == fourCC("YUY2") || format.name == fourCC("cyuv"));
    // The frame has no spare bytes, so one less must be refused.
    dib.pop_back();
    expectRefused(dib, ERR_INVALID_PARAMETER);
  }
}

// The two differ only in the order of their bytes, and both carry studio levels: 16 is black and 235 white.
TEST(DibReader, ReadsYuy2AsUyvyInAnotherByteOrder) {
  Bytes uyvy = noiseBytes(32 * 2 * 2);
  // Pixels 0 and 1 get a Y of 16 and pixels 2 and 3 one of 235, all with neutral chroma of 128.
  std::copy_n("\x80\x10\x80\x10\x80\xEB\x80\xEB", 8, uyvy.begin());
  Bytes yuy2 = uyvy;
  for (size_t at = 0; at < yuy2.size(); at += 2) std::swap(yuy2[at], yuy2[at + 1]);
  const OwnedBitmap fromUyvy = read(dibBytes({32, -2, 16, fourCC("UYVY")}, {uyvy}));
  const OwnedBitmap fromYuy2 = read(dibBytes({32, -2, 16, fourCC("YUY2")}, {yuy2}));
  EXPECT_EQ(storedGrid(*fromYuy2), storedGrid(*fromUyvy));
  const Grid shown = storedGrid(*fromYuy2);
  EXPECT_EQ(shown.at(0, 0), 0u);
  EXPECT_EQ(shown.at(1, 0), 0u);
  // 1164 * (235 - 16) / 1000 is 254 with the fraction dropped, so white comes out as 0xFE.
  EXPECT_EQ(shown.at(2, 0), 0xFEFEFEu);
}

TEST(DibReader, ShowsJpegFramesUprightWhateverTheSignOfTheHeight) {
  const ScratchDir dir;
  dir.write("in.ppm", toPnm(photoPicture(45, 30, 3)));
  // Sampling of 1x1 keeps the chroma at full resolution, so the two decoders cannot differ in how
  // they enlarge it.
  dir.run("cjpeg -sample 1x1 in.ppm > frame.jpg && djpeg frame.jpg > out.ppm");
  const Bytes frame = dir.read("frame.jpg");
  for (const auto& [name, height] : {std::pair{fourCC("MJPG"), 30}, {fourCC("JPEG"), -30}, {fourCC("dmb1"), 30}}) {
    const OwnedBitmap bitmap = read(dibBytes({45, height, 24, name, static_cast<uint32_t>(frame.size())}, {frame}));
    EXPECT_LE(maxDifference(pictureOf(*bitmap), fromPnm(dir.read("out.ppm"))), 4);
  }
  expectRefused(dibBytes({45, 30, 32, fourCC("MJPG"), static_cast<uint32_t>(frame.size())}, {frame}), ERR_INVALID_BITS);
}

TEST(DibReader, RefusesEveryTruncationAndWhatItDoesNotKnow) {
  // Each block is exactly as long as it must be, such as 8 bytes of table and two rows of 4 for
  // the first. Reading it whole comes first, so that the refusals can be put down to the missing
  // bytes.
  for (const Bytes& dib : {dibBytes({3, 2, 1}, {Bytes(16)}), dibBytes({2, 1, 16, BI_BITFIELDS}, {noiseBytes(16)}),
                           dibBytes({2, 1, 8, BI_RLE8, 4, 1}, {Bytes(8)})}) {
    read(dib);
    for (size_t size = 1; size < dib.size(); ++size) {
      expectRefused({dib.begin(), dib.begin() + size}, ERR_INVALID_PARAMETER);
    }
  }
  // Besides empty sides, these are values that break 32-bit arithmetic: INT32_MIN has no positive
  // counterpart, 65536 by 65536 pixels of 4 bytes need 2^34 bytes, and 2^30 table entries of 4
  // bytes would wrap to 0.
  for (const DibFields& fields : std::initializer_list<DibFields>{{0, 1, 24},
                                                                  {-1, 1, 24},
                                                                  {1, 0, 24},
                                                                  {1, INT32_MIN, 24},
                                                                  {1 << 16, 1 << 16, 32},
                                                                  {1, 1, 24, BI_RGB, 0, 1u << 30},
                                                                  {1, 1, 24, BI_RGB, 0, 0, UINT32_MAX}}) {
    expectRefused(dibBytes(fields, {Bytes(64)}), ERR_INVALID_PARAMETER);
  }
  for (const DibFields& fields : std::initializer_list<DibFields>{{1, 1, 16, BI_BITFIELDS},
                                                                  {1, 1, 24, BI_BITFIELDS},
                                                                  {1, 1, 4, BI_RLE8},
                                                                  {100, 1, 16, fourCC("YUY2")},
                                                                  {16, 1, 12, fourCC("YUY2")},
                                                                  {1, 1, 24, fourCC("H264")}}) {
    expectRefused(dibBytes(fields, {Bytes(256)}), ERR_UNSUPPORTED_FORMAT);
  }
}

TEST(DibReader, OnlyDescribesWithoutBits) {
  const Bytes header = dibBytes({112, -3, 16, fourCC("YUY2")}, {});
  BitmapDesc out;
  EXPECT_EQ(imgDecodeDIB(&out, 100, reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), nullptr),
            ERR_STRUCT_SIZE);
  ASSERT_EQ(imgDecodeDIB(&out, kDescSize, reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), nullptr), SUCCESS);
  EXPECT_THAT((std::array{out.width, out.height, out.bitsPerPixel}), ElementsAre(112, 3, 24));
  EXPECT_FALSE(isAllocated(&out));
}

TEST(DibReader, LeavesTheBlockToTheCallerWhenMemoryRunsOut) {
  for (const Bytes& dib : {dibBytes({3, 2, 1}, {Bytes(16)}), dibBytes({2, 1, 16, BI_BITFIELDS}, {noiseBytes(16)})}) {
    read(dib);
    // Held as a raw handle because a call that succeeds makes out its owner. After a failed call
    // the block must still be whole.
    HGLOBAL block = blockOf(dib).release();
    OwnedBitmap out;
    const auto check = [&](int32_t code) {
      EXPECT_EQ(code, ERR_NO_MEMORY);
      EXPECT_EQ(bytesOf(block), dib);
    };
    EXPECT_GT(failEachInTurn(
                  Fault::allocation, [&] { return imgConvertFromDIB(out.get(), kDescSize, block); }, check),
              0);
  }
}

}  // namespace
}  // namespace vexo::test
