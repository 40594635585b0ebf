/*
 * Builds the bitmaps, tables and lists that the colour tests work on, and reads colours back as
 * 0xRRGGBB numbers. Setters attach tables to an existing descriptor, while shownColors asks the
 * row model what a bitmap looks like, independently of the code under test. Helpers that call
 * release give up ownership, so the bitmap or list that receives the descriptor must keep it.
 */
#include "color/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "color/rows/row_model.h"
#include "kernel/base/memory.h"
#include "kernel/bitmap/overlay_block.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "support/pictures.h"

namespace vexo::test {
namespace {

std::vector<RGBQUAD> tableOf(const Colors& colors) {
  std::vector<RGBQUAD> table;
  for (const uint64_t color : colors) table.push_back(rgbQuad(color >> 16, color >> 8, color));
  return table;
}

}  // namespace

TestBitmap bitmapOf(int bits, const std::vector<uint64_t>& values) {
  TestBitmap bitmap = blankBitmap(static_cast<int>(values.size()), 1, bits);
  setValues(*bitmap, values);
  return bitmap;
}

TestBitmap photoBitmap(int width, int height, uint32_t seed) {
  TestBitmap bitmap = blankBitmap(width, height, 24);
  setPixels(*bitmap, toDibRows(photoPicture(width, height, 3, 8, seed), RowOrder::topDown));
  return bitmap;
}

TestBitmap grayBitmap(int width, int height, int bits) {
  TestBitmap bitmap = noiseBitmap(width, height, bits);
  bitmap->colorOrder = PIXORDER_GRAY;
  return bitmap;
}

// The pointer, the entry count and the flag are set together. The block comes from the library's
// allocator because the library frees it, as in clrResetBitRange.
void setLut(BitmapDesc& bitmap, const Colors& colors) {
  bitmap.lut = static_cast<RGBQUAD*>(imgGlobalAlloc(colors.size() * sizeof(RGBQUAD)));
  std::ranges::copy(tableOf(colors), bitmap.lut);
  bitmap.lutEntries = static_cast<uint32_t>(colors.size());
  bitmap.flags |= BMF_LUT;
}

void setPalette(BitmapDesc& bitmap, const Colors& colors) {
  // The temporary table lives just until this call returns.
  ASSERT_TRUE(imgReplaceBitmapPalette(&bitmap, tableOf(colors).data(), static_cast<uint32_t>(colors.size())));
}

void addOverlay(BitmapDesc& bitmap) {
  OverlaySlot* slot = nullptr;
  // A failed assertion returns from this helper, so a null slot is not dereferenced below, but the
  // calling test goes on.
  ASSERT_EQ(geoGetOverlaySlot(&bitmap, 0, &slot, TRUE), SUCCESS);
  *slot->bitmap = noiseBitmap(9, 2, 1).release();
}

Colors distinctColors(uint32_t count, uint32_t first) {
  Colors colors;
  // The multiplier is odd, so products differ modulo 2^24 until `i` has run through 2^24 values.
  // Calls with overlapping index ranges share colours: (100) and (120, 40) have indices 40 to 99
  // in common.
  for (uint32_t i = first; i < first + count; ++i) colors.push_back((i + 1) * 0x9E3779 & 0xFFFFFF);
  return colors;
}

Colors colorsOf(const RGBQUAD* table, size_t count) {
  Colors colors;
  for (const RGBQUAD& entry : std::span(table, count)) {
    colors.push_back(entry.rgbRed << 16 | entry.rgbGreen << 8 | entry.rgbBlue);
  }
  return colors;
}

Colors shownColors(const BitmapDesc& bitmap) {
  // Null when a bitmap that is not paletted has no LUT; the model then converts without a table.
  const RGBQUAD* table = isPaletted(bitmap) ? bitmap.palette : bitmap.lut;
  const RowConversion conversion{{bitmap.bitsPerPixel, bitmap.colorOrder, table},
                                 {24, PIXORDER_BGR},
                                 isDeepGray(bitmap) ? CVT_SRC_RANGE : 0,
                                 bitmap.lowBit,
                                 bitmap.highBit};
  Colors colors = valuesOf(bitmap);
  // A conversion that the model refuses yields a number no 24-bit colour can equal, so a
  // comparison with real colours fails.
  for (uint64_t& color : colors) color = modelPixel(conversion, color).value_or(UINT64_MAX);
  return colors;
}

double meanError(const Colors& a, const Colors& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // `b` may not be shorter than `a`, or at() throws. For one pixel, 0x0A0000 against 0x040000
    // differs by 6 in one channel of three, which makes 2.
    for (const int shift : {0, 8, 16}) sum += std::abs(int(a[i] >> shift & 255) - int(b.at(i) >> shift & 255));
  }
  return sum / 3 / a.size();
}

TestList::TestList() { EXPECT_EQ(imgCreateBitmapList(&list_), SUCCESS); }

TestList::~TestList() { imgDestroyBitmapList(list_); }

void TestList::add(TestBitmap bitmap) {
  const BitmapDesc item = bitmap.release();
  ASSERT_EQ(imgInsertBitmapListItem(list_, LIST_END, &item), SUCCESS);
}

BitmapDesc TestList::operator[](uint32_t index) const {
  BitmapDesc item;
  EXPECT_EQ(imgGetBitmapListItem(list_, index, &item, sizeof item), SUCCESS);
  return item;
}

}  // namespace vexo::test
