#include "geometry/region/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/region/bitmap_region.h"
#include "support/bitmaps.h"
#include "support/region_grids.h"

namespace vexo::test {
namespace {

TEST(RegionMotion, MirrorsAndRightAnglesMoveEveryPixelExactly) {
  for (const uint32_t perspective : kAllPerspectives) {
    for (const int width : {8, 7}) {
      const Grid grid = randomGrid(width, 6, perspective);
      Grid shown = asShown(grid, perspective);
      for (const int angle : {9000, -18000, 63000}) {
        OwnedBitmap bitmap = carrying(grid, perspective);
        if (angle != -18000) std::swap(bitmap->width, bitmap->height);
        const BitmapRegion* record = bitmap->region;
        ASSERT_EQ(rgnRotate(bitmap.get(), width, 6, angle), SUCCESS);
        shown = turned(shown, 1);
        EXPECT_EQ(asShown(gridOf(*bitmap), perspective), shown) << perspective << " by " << angle;
        EXPECT_EQ(bitmap->region, record);
      }
    }
  }
  const Grid grid = randomGrid(13, 6, 9);
  OwnedBitmap bitmap = carrying(grid);
  EXPECT_EQ(rgnMirrorLeftRight(bitmap.get()), SUCCESS);
  EXPECT_EQ(gridOf(*bitmap), asShown(grid, PERSP_TOP_RIGHT));
  EXPECT_EQ(rgnMirrorTopBottom(bitmap.get()), SUCCESS);
  EXPECT_EQ(gridOf(*bitmap), asShown(grid, PERSP_BOTTOM_RIGHT));
  EXPECT_EQ(rgnTurnRecord(bitmap->region, 13, 6, 13, 6, 4500), ERR_INVALID_PARAMETER);
}

TEST(RegionMotion, OtherAnglesCarryADiscToWhereTrigonometryPutsIt) {
  const auto distance = [](double x, double y, double centreX, double centreY) {
    return std::hypot(x - centreX, y - centreY);
  };
  for (const int angle : {3000, 13500, -7000}) {
    for (const uint32_t perspective : {PERSP_TOP_LEFT, PERSP_BOTTOM_LEFT}) {
      OwnedBitmap bitmap =
          carrying(makeGrid(60, 40, [&](int x, int y) { return distance(x, y, 45, 20) < 8; }), perspective);
      bitmap->width = bitmap->height = 70;
      ASSERT_EQ(rgnRotate(bitmap.get(), 60, 40, angle), SUCCESS);
      const double turn = (perspective == PERSP_TOP_LEFT ? angle : -angle) * std::numbers::pi / 18000;
      const Grid moved = gridOf(*bitmap);
      const Grid expected = makeGrid(70, 70, [&](int x, int y) {
        const double fromCentre = distance(x, y, 35 + 15 * std::cos(turn), 35 + 15 * std::sin(turn));
        return std::abs(fromCentre - 8) < 1.5 ? moved.at(x, y) != 0 : fromCentre < 8;
      });
      EXPECT_EQ(moved, expected) << angle;
    }
  }
}

TEST(RegionMotion, AnUnclippedRegionKeepsWhatTurnsOutOfTheBitmap) {
  OwnedBitmap bitmap = carrying(makeGrid(20, 20, [](int, int) { return true; }));
  bitmap->flags |= BMF_REGION_NOCLIP;
  ASSERT_EQ(rgnRotate(bitmap.get(), 20, 20, 4500), SUCCESS);
  EXPECT_TRUE(rgnContainsPoint(bitmap.get(), 10, -2));
  EXPECT_TRUE(rgnContainsPoint(bitmap.get(), 22, 10));
  EXPECT_FALSE(rgnContainsPoint(bitmap.get(), 0, 0));
}

TEST(RegionMotion, ShearShiftsRowsFromTheBottomAsShown) {
  const int offsets[] = {0, 0, 0, 1, 1, 1, 2, 2};
  for (const uint32_t perspective : {PERSP_TOP_LEFT, PERSP_BOTTOM_LEFT}) {
    const Grid grid = randomGrid(9, 8, 5);
    OwnedBitmap bitmap = carrying(grid, perspective);
    ASSERT_EQ(rgnShear(bitmap.get(), perspective == PERSP_TOP_LEFT ? 2000 : -2000), SUCCESS);
    const auto sheared = [&](int x, int y) {
      return grid.at(x - offsets[perspective == PERSP_TOP_LEFT ? 7 - y : y], y);
    };
    EXPECT_EQ(gridOf(*bitmap), makeGrid(9, 8, sheared));
    EXPECT_EQ(rgnShear(bitmap.get(), 9000), ERR_INVALID_PARAMETER);
  }
}

TEST(RegionMotion, ACopyIsMovedClippedAndIndependent) {
  const Grid grid = randomGrid(12, 8, 6);
  OwnedBitmap source = carrying(grid);
  OwnedBitmap target;
  *target = {.width = 6, .height = 4, .region = source->region};
  ASSERT_EQ(rgnCopyToBitmap(target.get(), source.get(), -3, -2), SUCCESS);
  EXPECT_EQ(gridOf(*source), grid);
  rgnRemoveRegion(source.get());
  EXPECT_EQ(gridOf(*target), makeGrid(6, 4, [&](int x, int y) { return grid.at(x + 3, y + 2); }));
}

}  // namespace
}  // namespace vexo::test
