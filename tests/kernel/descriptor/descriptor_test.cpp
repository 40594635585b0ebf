/*
 * Checks how a bitmap descriptor gets its geometry and defaults, and the arithmetic beneath it:
 * row and image sizes, rounding, rectangle intersection, bit ranges and region bounds. The cases
 * sit on the edges where 32-bit sizes overflow or ranges become empty. Thread defaults and region
 * hooks outlast a single call, so the tests that set them also take them away again.
 */
#include "kernel/descriptor/descriptor.h"

#include <gmock/gmock.h>

#include "kernel/descriptor/bit_range.h"
#include "kernel/descriptor/dimensions.h"
#include "kernel/region_fixture.h"
#include "support/bitmaps.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;
constexpr uint32_t kSize = sizeof(BitmapDesc);

TEST(Descriptor, TakesItsGeometryAndTheThreadsDefaults) {
  BitmapDesc bitmap;
  imgSetDefaultXResolution(300);
  // A default of 0 does not reach the descriptor: the resolution falls back to DEFAULT_RESOLUTION.
  imgSetDefaultYResolution(0);
  ASSERT_EQ(imgInitBitmapDesc(&bitmap, kSize, 33, 3, 1), SUCCESS);
  // Restored right after the call, since later tests on this thread would otherwise start from
  // 300.
  imgSetDefaultXResolution(DEFAULT_RESOLUTION);
  imgSetDefaultYResolution(DEFAULT_RESOLUTION);
  // 33 pixels of 1 bit need 5 bytes, padded to 8, and three rows make 24.
  EXPECT_EQ(std::tie(bitmap.bytesPerLine, bitmap.dataSize, bitmap.colors), std::tuple(8u, 24u, 2u));
  EXPECT_EQ(std::tie(bitmap.xResolution, bitmap.yResolution, bitmap.paintGamma),
            std::tuple(300, DEFAULT_RESOLUTION, kNeutralGamma));
  EXPECT_EQ(std::tie(bitmap.viewPerspective, bitmap.ditherMethod), std::tuple(PERSP_BOTTOM_LEFT, DITHER_ORDERED));
  ASSERT_EQ(imgInitBitmapDesc(&bitmap, kSize, 5, 1, 12), SUCCESS);
  EXPECT_EQ(std::tie(bitmap.colorOrder, bitmap.colors, bitmap.highBit), std::tuple(PIXORDER_GRAY, 0u, 11));
}

TEST(Descriptor, RefusesWhatItCannotDescribe) {
  // The width of 7 is a marker: it must survive the refused calls that follow.
  BitmapDesc bitmap{.width = 7};
  EXPECT_EQ(imgInitBitmapDesc(&bitmap, kSize - 4, 1, 1, 8), ERR_STRUCT_SIZE);
  EXPECT_EQ(imgInitBitmapDesc(&bitmap, kSize, -1, 1, 8), ERR_INVALID_PARAMETER);
  // 65536 rows of 65536 bytes are 2^32 bytes, one more than 32 bits can hold. In the next case a
  // single row of 2^29 pixels at 8 bytes each reaches the same size.
  EXPECT_EQ(imgInitBitmapDesc(&bitmap, kSize, 65536, 65536, 8), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgInitBitmapDesc(&bitmap, kSize, 1 << 29, 1, 64), ERR_INVALID_PARAMETER);
  EXPECT_EQ(bitmap.width, 7);
  EXPECT_EQ(imgInitBitmapDesc(&bitmap, kSize, 1, 1, 9), ERR_INVALID_BITS);
  EXPECT_EQ(imgInitBitmapDesc(&bitmap, kSize, 0, 0, 0), SUCCESS);
}

TEST(Dimensions, SizesAndRectangles) {
  // Partial bytes are dropped: 36 bits give 4 bytes and 27 bits give 3.
  EXPECT_EQ(imgBytesForPixels(12, 3), 4u);
  EXPECT_EQ(imgBytesForPixels(9, 3), 3u);
  EXPECT_EQ(imgCalcImageSize(65536, 65537, 8), 0u);
  BITMAPINFOHEADER header;
  // Asking for 16 bits yields a 24-bit header. Three pixels take 9 bytes, padded to 12, and two
  // rows make 24.
  EXPECT_EQ(imgFillBitmapInfoHeader(&header, 3, 2, 16), 24u);
  EXPECT_EQ(header.biBitCount, 24);
  // Halves round away from zero, a zero divisor gives -1, and 2^30 * 8 needs more than 32 bits
  // before it is divided.
  EXPECT_THAT(
      (std::array{mulDiv(1, 1, 2), mulDiv(-1, 1, 2), mulDiv(1, 1, 3), mulDiv(5, 1, 0), mulDiv(1 << 30, 8, -16)}),
      ElementsAre(1, -1, 0, -1, -(1 << 29)));
  RECT a{0, 0, 5, 5};
  const RECT b{3, -1, 9, 2};
  // The target is also one of the sources, so the inputs must be read before the result is stored.
  EXPECT_TRUE(imgIntersectRect(&a, &a, &b));
  EXPECT_THAT(a, testing::FieldsAre(3, 0, 5, 2));
  // Right edges are exclusive, so rectangles that meet at x = 5 share no pixel.
  const RECT touching{5, 0, 6, 2};
  EXPECT_FALSE(imgIntersectRect(&a, &a, &touching));
}

TEST(BitRange, TakesTheTopBitsOfTheRange) {
  const auto range = [](int32_t bits, int32_t maxCount, int32_t low, int32_t high) {
    std::array<uint32_t, 3> result{};
    clrCalcBitRange(bits, maxCount, low, high, &result[0], &result[1], &result[2]);
    return result;
  };
  // The results are bit count, mask and shift. Of 12 bits at most 8 are kept, so the lowest 4 are
  // shifted out; -1 for both ends selects the full depth.
  EXPECT_THAT(range(12, 8, -1, -1), ElementsAre(8, 255, 4));
  EXPECT_THAT(range(12, 16, 2, 9), ElementsAre(8, 255, 2));
  EXPECT_THAT(range(8, 8, 0, 3), ElementsAre(4, 15, 0));
  EXPECT_THAT(range(32, 32, -1, -1), ElementsAre(32, 0, 0));
}

TEST(RegionHooks, WithoutThemTheWholeBitmapIsTheRegion) {
  auto bitmap = blankBitmap(6, 3, 8);
  bitmap->region = rectangleRegion({-2, 1, 4, 9});
  RECT bounds{};
  {
    const RectangleRegionHooks hooks;
    ASSERT_EQ(imgGetRegionBounds(bitmap.get(), nullptr, &bounds, TRUE), SUCCESS);
    // The region reaches from -2 to 4 and from 1 to 9, and is clipped to the 6 by 3 bitmap.
    EXPECT_THAT(bounds, testing::FieldsAre(0, 1, 4, 3));
  }
  RegionHooks table{};
  EXPECT_EQ(imgGetRegionHooks(&table), ERR_HOOK_NOT_SET);
  EXPECT_TRUE(imgResetRegionHooks());
  // The bitmap still carries its region, but without hooks it is ignored.
  ASSERT_EQ(imgGetRegionBounds(bitmap.get(), nullptr, &bounds, FALSE), SUCCESS);
  EXPECT_THAT(bounds, testing::FieldsAre(0, 0, 6, 3));
}

}  // namespace
}  // namespace vexo::test
