/*
 * Tests cutting rectangles out of bitmaps, both into a copy and in place. The stored pixels are
 * read into a Grid before the operation, cut() makes the same cut on that grid, and the two must
 * agree. The copying calls take the size of the descriptor and accept a rectangle that reaches
 * outside the source, while cropping in place clips it and refuses a miss.
 */
#include "geometry/transform/crop.h"

#include <gtest/gtest.h>

#include <tuple>

#include "kernel/base/memory.h"
#include "support/scene.h"

namespace vexo::test {
namespace {

constexpr uint32_t kSize = sizeof(BitmapDesc);

// Coordinates may lie outside the grid, where the tests count on reading 0.
Grid cut(const Grid& grid, int left, int top, int width, int height) {
  return makeGrid(width, height, [&](int x, int y) { return grid.at(left + x, top + y); });
}

TEST(Crop, AnyRectangleIsCopiedWithZerosAroundTheSource) {
  const auto check = [](int bits, Store store) {
    TestBitmap source = noiseBitmap(37, 6, bits, store);
    const Grid pixels = storedGrid(*source);
    // The rectangle is 31 x 5 on a source of 37 x 6. From -11 the top is -2, as % keeps the sign,
    // so it overhangs at the left and above; from 40 it misses the source, and the copy is blank.
    for (const int left : {-11, -8, 0, 1, 3, 8, 36, 40}) {
      OwnedBitmap copy;
      ASSERT_EQ(geoCopyBitmapRect(copy.get(), source.get(), kSize, left, left % 3, 31, 5), SUCCESS);
      ASSERT_EQ(storedGrid(*copy), cut(pixels, left, left % 3, 31, 5)) << bits << " bits from " << left;
    }
  };
  for (const int bits : kAllDepths) check(bits, Store::mapped);
  for (const Store store : {Store::global, Store::disk, Store::fileTiles, Store::runs, Store::bands}) check(1, store);
}

TEST(Crop, RegionAndOverlayStayOnTheirPixelsInEveryPerspective) {
  for (const uint32_t perspective : kAllPerspectives) {
    TestBitmap scene = markedScene(20, 24, perspective);
    const Grid stored = storedGrid(*scene);
    // Columns -4 to 10 are clipped to 0 to 10, so 11 remain. The height reaches to the bottom,
    // although 3 + INT32_MAX does not fit in 32 bits.
    ASSERT_EQ(geoCropBitmap(scene.get(), -4, 3, 15, INT32_MAX), SUCCESS);
    EXPECT_EQ(storedGrid(*scene), cut(stored, 0, 3, 11, stored.height - 3));
    const View view = viewOf(*scene);
    EXPECT_EQ(view.region, view.pixels) << perspective;
    EXPECT_EQ(view.overlay, view.pixels) << perspective;
  }
}

TEST(Crop, ACopyInAnotherStorageKeepsTheGrayRangeAndTheLut) {
  TestBitmap source = noiseBitmap(6, 6, 12);
  source->lowBit = 2;
  source->highBit = 5;
  source->lut = static_cast<RGBQUAD*>(imgGlobalAllocLocked(16 * sizeof(RGBQUAD), TRUE));
  source->lutEntries = 16;
  source->lut[3].rgbRed = 77;
  source->flags |= BMF_LUT;
  const Grid expected = cut(storedGrid(*source), 1, 2, 3, 3);
  // Source and target are the same descriptor, so its storage is replaced along with its size.
  // Bits 2 to 5 span 16 levels, one for each entry of the table.
  ASSERT_EQ(geoCopyBitmapRectToKind(source.get(), source.get(), kSize, 1, 2, 3, 3, MEM_DISK), SUCCESS);
  EXPECT_EQ(storedGrid(*source), expected);
  EXPECT_TRUE(source->flags & BMF_DISK);
  ASSERT_TRUE(hasLut(*source));
  EXPECT_EQ(std::tuple(source->lowBit, source->highBit, source->lut[3].rgbRed), std::tuple(2, 5, 77));
}

TEST(Crop, EmptyRectanglesAndMissesInPlaceAreRefused) {
  TestBitmap source = noiseBitmap(6, 6, 8);
  OwnedBitmap copy;
  EXPECT_EQ(geoCopyBitmapRect(copy.get(), source.get(), kSize, 0, 0, 0, 3), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoCopyBitmapRectToKind(copy.get(), source.get(), kSize, 4, 4, 1, -2, MEM_DISK), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoCopyBitmapRect(copy.get(), source.get(), kSize - 1, 0, 0, 3, 3), ERR_STRUCT_SIZE);
  EXPECT_EQ(geoCopyBitmapRect(nullptr, source.get(), kSize, 6, 0, 3, 3), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoCropBitmap(source.get(), INT32_MIN, 0, 3, 3), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoCropBitmap(nullptr, 0, 0, 3, 3), ERR_INVALID_PARAMETER);
  // The noise is the same for the same arguments, so a fresh bitmap shows what the source held
  // before the refused calls.
  EXPECT_EQ(storedGrid(*source), storedGrid(*noiseBitmap(6, 6, 8)));
}

}  // namespace
}  // namespace vexo::test
