#include "geometry/region/mapping.h"

#include <gmock/gmock.h>

#include "support/region_grids.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

TEST(RegionMapping, ShowsTheSamePictureInEveryPairOfPerspectives) {
  const Grid given = randomGrid(8, 5, 7);
  for (const uint32_t callers : kAllPerspectives) {
    for (const uint32_t own : kAllPerspectives) {
      const bool exchanged = isSideways(callers) != isSideways(own);
      OwnedBitmap bitmap = carrying(randomGrid(exchanged ? 5 : 8, exchanged ? 8 : 5, 1), own);
      const RegionTransform transform{.viewPerspective = static_cast<int32_t>(callers)};
      ASSERT_EQ(setGrid(*bitmap, given, RGNMODE_SET, &transform), SUCCESS);
      EXPECT_EQ(asShown(gridOf(*bitmap), own), asShown(given, callers)) << callers << " to " << own;
      EXPECT_EQ(boundsOf(*bitmap, &transform), boundsOf(*carrying(given)));

      ASSERT_EQ(rgnMapToTransform(bitmap.get(), &transform, bitmap->region), SUCCESS);
      EXPECT_EQ(gridOf({.width = 8, .height = 5, .region = bitmap->region}), given);
    }
  }
}

TEST(RegionMapping, ScalingCoversThePixelsThatANearestResizeTakesFromTheRegion) {
  const Grid grid = randomGrid(14, 9, 8);
  for (const auto& size : {POINT{7, 4}, POINT{42, 27}, POINT{17, 5}, POINT{1, 1}}) {
    OwnedBitmap bitmap = carrying(grid);
    ASSERT_EQ(rgnScaleToSize(bitmap.get(), size.x, size.y), SUCCESS);
    bitmap->width = size.x;
    bitmap->height = size.y;
    EXPECT_EQ(gridOf(*bitmap),
              makeGrid(size.x, size.y, [&](int x, int y) { return grid.at(x * 14 / size.x, y * 9 / size.y); }));
  }
}

TEST(RegionMapping, OffsetsComeFirstInwardAndLastOutward) {
  const Grid square = makeGrid(5, 5, [](int, int) { return true; });
  OwnedBitmap bitmap = carrying(square);
  const RegionTransform halvedAndMoved{1, 1, 2, 1, 2, 10, 20};
  EXPECT_THAT(boundsOf(*bitmap, &halvedAndMoved), ElementsAre(10, 20, 13, 22));
  bitmap->viewPerspective = PERSP_BOTTOM_LEFT;
  const RegionTransform halved{4, 1, 2, 1, 2, 0, 0};
  EXPECT_THAT(boundsOf(*bitmap, &halved), ElementsAre(0, 0, 3, 3));

  bitmap->width = bitmap->height = 100;
  const RegionTransform doubled{4, 2'000'000'000, 1'000'000'000, 2, 1, 10, 20};
  ASSERT_EQ(setGrid(*bitmap, square, RGNMODE_SET, &doubled), SUCCESS);
  EXPECT_THAT(boundsOf(*bitmap), ElementsAre(20, 40, 30, 50));
}

TEST(RegionMapping, WithoutATransformTheBitmapsOwnCoordinatesStandInEveryPerspective) {
  const Grid grid = randomGrid(8, 5, 11);
  for (const uint32_t perspective : kAllPerspectives) {
    OwnedBitmap bitmap = carrying(grid, perspective);
    const RegionTransform identity = rgnTransformOrIdentity(*bitmap, nullptr);
    ASSERT_EQ(rgnMapToTransform(bitmap.get(), &identity, bitmap->region), SUCCESS);
    EXPECT_EQ(gridOf(*bitmap), grid) << perspective;
    ASSERT_EQ(rgnMapFromTransform(bitmap.get(), &identity, bitmap->region), SUCCESS);
    EXPECT_EQ(gridOf(*bitmap), grid) << perspective;
    EXPECT_EQ(boundsOf(*bitmap, &identity), boundsOf(*bitmap)) << perspective;
  }
  const RegionTransform given{.viewPerspective = PERSP_RIGHT_BOTTOM, .xNum = 3, .yDen = 2, .xOffset = -4};
  EXPECT_EQ(rgnTransformOrIdentity(*carrying(grid), &given), given);
}

}  // namespace
}  // namespace vexo::test
