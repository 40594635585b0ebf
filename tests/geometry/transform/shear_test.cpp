#include "geometry/transform/shear.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "geometry/angles.h"
#include "kernel/palette/color_value.h"
#include "support/scene.h"

namespace vexo::test {
namespace {

// At 20 degrees, from the bottom row up. The table's sine and cosine of that angle, in parts of kFixedOne, give the
// tangent by which the picture widens.
Grid slanted(const Grid& grid, uint64_t fill) {
  constexpr int kSine = 5604;
  constexpr int kCosine = 15396;
  constexpr int kOffsets[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3};
  return makeGrid(grid.width + grid.height * kSine / kCosine, grid.height,
                  [&](int x, int y) { return grid.at(x - kOffsets[grid.height - 1 - y], y, fill); });
}

void checkEveryDirection(int bits, uint32_t perspective, Store store) {
  const uint64_t white = bits <= 8 ? 1 : ~uint64_t{0} >> (64 - bits);
  for (const BOOL horizontal : {TRUE, FALSE}) {
    for (const int32_t angle : {2000, -2000}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, angle " << angle << ", horizontal " << horizontal);
      TestBitmap scene = makeScene(10, 9, bits, perspective, store);
      const auto model = [&](Grid grid, uint64_t fill) {
        if (!horizontal) grid = turned(grid, 1);
        grid = angle < 0 ? mirrored(slanted(mirrored(grid), fill)) : slanted(grid, fill);
        return horizontal ? grid : turned(grid, 3);
      };
      const View before = viewOf(*scene);
      const uint32_t fill = bits <= 8 ? COLOR_INDEX | 1 : bits == 12 ? COLOR_GRAY_LEVEL | kMaxGrayLevel : 0xFFFFFF;
      ASSERT_EQ(geoShearBitmap(scene.get(), angle, horizontal, fill), SUCCESS);
      EXPECT_EQ(shownPixels(*scene), model(before.pixels, white));
      EXPECT_EQ(shownRegion(*scene), model(before.region, 0));
    }
  }
}

TEST(Shear, RowsAndColumnsSlantByTheTangentAtAnyDepthAndInAnyStorage) {
  for (const int bits : {1, 2, 3, 4, 8, 12, 24, 48}) checkEveryDirection(bits, PERSP_BOTTOM_LEFT, Store::mapped);
  for (const Store store : {Store::user, Store::disk, Store::fileTiles, Store::runs, Store::bands}) {
    checkEveryDirection(1, PERSP_TOP_LEFT, store);
  }
}

// Where the tangent is not a whole number, the pixels that a line gains from the remainders depend on the line that
// stays, which differs with the perspective: pictures may differ by two pixels, and an overlay's bitmap, whose line is
// its own, may fall a pixel short of or past the image's.
TEST(Shear, ThePictureSlantsAlikeInEveryPerspectiveWithItsRegionAndOverlay) {
  for (const int32_t angle : {3500, -3500}) {
    for (const BOOL horizontal : {TRUE, FALSE}) {
      Grid upright;
      for (const uint32_t perspective : kAllPerspectives) {
        for (const uint32_t overlayPerspective : kAllPerspectives) {
          SCOPED_TRACE(testing::Message() << angle << ", horizontal " << horizontal << ", perspectives " << perspective
                                          << " and " << overlayPerspective);
          TestBitmap scene = coveredScene(40, 30, perspective, overlayPerspective);
          ASSERT_EQ(geoShearBitmap(scene.get(), angle, horizontal, 0), SUCCESS);
          const View view = viewOf(*scene);
          if (perspective == PERSP_TOP_LEFT) upright = view.pixels;
          EXPECT_EQ(strays(view.pixels, upright, 2), 0);
          EXPECT_EQ(view.region, view.pixels);
          EXPECT_EQ(strays(view.pixels, view.overlay, 1), 0);
        }
      }
    }
  }
}

// The table's tangent of 45 degrees is 1, so every row moves a whole number of pixels more than the last, and an
// overlay, slanted on its own, can cover its pixels exactly wherever it lies.
TEST(Shear, AtATangentOfOneTheRegionAndOverlayKeepToThePixelsInEveryPairOfPerspectives) {
  for (const auto& [width, height] : {std::pair(9, 6), std::pair(6, 9), std::pair(8, 6)}) {
    for (const int32_t angle : {4500, -4500}) {
      for (const BOOL horizontal : {TRUE, FALSE}) {
        for (const uint32_t perspective : kAllPerspectives) {
          for (const uint32_t overlayPerspective : kAllPerspectives) {
            SCOPED_TRACE(testing::Message()
                         << width << 'x' << height << ", angle " << angle << ", horizontal " << horizontal
                         << ", perspectives " << perspective << " and " << overlayPerspective);
            TestBitmap scene = coveredScene(width, height, perspective, overlayPerspective);
            ASSERT_EQ(geoShearBitmap(scene.get(), angle, horizontal, 0), SUCCESS);
            const View view = viewOf(*scene);
            EXPECT_EQ(view.region, view.pixels);
            EXPECT_EQ(view.overlay, view.pixels);
          }
        }
      }
    }
  }
}

TEST(Shear, ACarryWaitsUntilAWholePixelIsPassed) {
  // The table gives this angle a tangent of exactly 1.5, so the third row meets a whole pixel.
  TestBitmap bitmap = bitmapShowing(makeGrid(1, 3, [](int, int) { return 1; }), 8);
  ASSERT_EQ(geoShearBitmap(bitmap.get(), 5631, TRUE, COLOR_INDEX), SUCCESS);
  EXPECT_EQ(storedGrid(*bitmap), Grid({5, 3, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}}));
}

TEST(Shear, ProgressOfTheThreeStepsRisesToAHundred) {
  TestBitmap bitmap = blankBitmap(10, 10, 8);
  const StatusLog log;
  ASSERT_EQ(geoShearBitmap(bitmap.get(), -1000, FALSE, 0), SUCCESS);
  EXPECT_TRUE(std::ranges::is_sorted(log.percents()));
  EXPECT_THAT(log.percents(), testing::IsSupersetOf({0, 20, 50, 80, 100}));
}

TEST(Shear, RefusesRightAnglesLongRowsAndSignedSamples) {
  TestBitmap bitmap = noiseBitmap(2, 6, 8);
  EXPECT_EQ(geoShearBitmap(nullptr, 1, TRUE, 0), ERR_NOT_ALLOCATED);
  EXPECT_EQ(geoShearBitmap(bitmap.get(), 9000, TRUE, 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoShearBitmap(bitmap.get(), -9000, TRUE, 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoShearBitmap(bitmap.get(), 8999, TRUE, 0), ERR_INVALID_PARAMETER);
  bitmap->flags |= BMF_SIGNED;
  EXPECT_EQ(geoShearBitmap(bitmap.get(), 100, TRUE, 0), ERR_SIGNED_DATA);
  bitmap->flags &= ~BMF_SIGNED;
  EXPECT_EQ(storedGrid(*bitmap), storedGrid(*noiseBitmap(2, 6, 8)));
  ASSERT_EQ(geoShearBitmap(bitmap.get(), 8999, FALSE, 0), SUCCESS);
  constexpr int kCosineOfTheSteepestSlant = 3;  // in parts of kFixedOne, where the sine is all of it
  EXPECT_EQ(bitmap->height, 6 + 2 * kFixedOne / kCosineOfTheSteepestSlant);
}

}  // namespace
}  // namespace vexo::test
