#include <gmock/gmock.h>

#include "geometry/region/bitmap_region.h"
#include "geometry/region/gdi_output.h"
#include "geometry/region/motion.h"
#include "geometry/region/shapes.h"
#include "support/bitmaps.h"
#include "support/region_grids.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

Grid gridIn(HRGN region, int width, int height) {
  return makeGrid(width, height, [&](int x, int y) { return PtInRegion(region, x, y); });
}

HRGN cachedHrgn(BitmapDesc& bitmap, const RegionTransform* transform) {
  HRGN region = nullptr;
  uint32_t mustDelete = TRUE;
  EXPECT_EQ(rgnGetHrgn(&bitmap, transform, &region, &mustDelete), SUCCESS);
  EXPECT_FALSE(mustDelete);
  return region;
}

Bytes regionData(const BitmapDesc& bitmap) {
  const int32_t size = rgnGetRegionData(&bitmap, nullptr, 0, nullptr);
  Bytes data(std::max(size, 0));
  EXPECT_EQ(rgnGetRegionData(&bitmap, nullptr, size, reinterpret_cast<RGNDATA*>(data.data())), size);
  return data;
}

TEST(GdiRegions, ThousandsOfRectanglesSurviveTheTripThroughRegionData) {
  TestBitmap bitmap = blankBitmap(120, 80, 1);
  EXPECT_EQ(rgnGetRegionData(bitmap.get(), nullptr, 0, nullptr), 0);
  const Grid checkerboard = makeGrid(120, 80, [](int x, int y) { return (x + y) % 2 == 0 && y != 7; });
  ASSERT_EQ(setGrid(*bitmap, checkerboard), SUCCESS);
  const Bytes bytes = regionData(*bitmap);
  const auto* data = reinterpret_cast<const RGNDATA*>(bytes.data());
  EXPECT_EQ(data->rdh.nCount, 60u * 79);

  TestBitmap other = blankBitmap(120, 80, 1);
  const auto size = static_cast<int32_t>(bytes.size());
  ASSERT_EQ(rgnSetFromRegionData(other.get(), nullptr, size, data, RGNMODE_SET), SUCCESS);
  EXPECT_EQ(rgnSetFromRegionData(other.get(), nullptr, size - 1, data, RGNMODE_SET), ERR_INVALID_PARAMETER);
  EXPECT_EQ(gridOf(*other), checkerboard);
  EXPECT_EQ(rgnSetFromRegionData(other.get(), nullptr, 0, nullptr, RGNMODE_SET), SUCCESS);
  EXPECT_FALSE(rgnHasRegion(other.get()));
}

TEST(GdiRegions, AnEmptyRegionStaysEmptyBothWays) {
  TestBitmap bitmap = blankBitmap(5, 5, 1);
  const OwnedHrgn empty(CreateRectRgn(0, 0, 0, 0));
  ASSERT_EQ(rgnSetFromHrgn(bitmap.get(), nullptr, empty.get(), RGNMODE_SET), SUCCESS);
  EXPECT_THAT(boundsOf(*bitmap), ElementsAre(0, 0, 0, 0));
  EXPECT_EQ(regionData(*bitmap).size(), sizeof(RGNDATAHEADER));

  const RegionTransform invalid{.xDen = 0};
  HRGN copy = nullptr;
  EXPECT_EQ(rgnCopyHrgn(bitmap.get(), &invalid, &copy), ERR_INVALID_PARAMETER);
  EXPECT_EQ(rgnGetRegionData(bitmap.get(), &invalid, 0, nullptr), ERR_INVALID_PARAMETER);
}

TEST(GdiRegions, TheCachedOneIsMovedForOffsetsAndRebuiltForAllElse) {
  TestBitmap bitmap = blankBitmap(9, 6, 8);
  const Grid grid = randomGrid(9, 6, 2);
  ASSERT_EQ(setGrid(*bitmap, grid), SUCCESS);
  RegionTransform view{.xNum = 2, .yNum = 3};
  for (const uint32_t perspective : kAllPerspectives) {
    bitmap->viewPerspective = perspective;
    const Grid shown = asShown(grid, perspective);
    const HRGN first = cachedHrgn(*bitmap, &view);
    view.xOffset = static_cast<int32_t>(perspective);
    EXPECT_EQ(cachedHrgn(*bitmap, &view), first);
    const auto zoomed = [&](int x, int y) { return x >= view.xOffset && shown.at((x - view.xOffset) / 2, y / 3); };
    EXPECT_EQ(gridIn(first, 30, 30), makeGrid(30, 30, zoomed)) << perspective;
  }
  EXPECT_EQ(gridIn(cachedHrgn(*bitmap, nullptr), 9, 6), grid);
  ASSERT_EQ(rgnMirrorLeftRight(bitmap.get()), SUCCESS);
  HRGN copy = nullptr;
  ASSERT_EQ(rgnCopyHrgn(bitmap.get(), nullptr, &copy), SUCCESS);
  const OwnedHrgn owner(copy);
  rgnRemoveRegion(bitmap.get());
  EXPECT_EQ(gridIn(copy, 9, 6), asShown(grid, PERSP_TOP_RIGHT));
}

TEST(GdiRegions, ACopyIntoAShorterBitmapDoesNotKeepTheSourcesMapping) {
  TestBitmap source = blankBitmap(4, 8, 8);
  TestBitmap target = blankBitmap(4, 3, 8);
  const RECT firstRow{0, 0, 4, 1};
  const RegionTransform flipped{.viewPerspective = PERSP_BOTTOM_LEFT};
  ASSERT_EQ(rgnSetRectRegion(source.get(), nullptr, &firstRow, RGNMODE_SET), SUCCESS);
  EXPECT_TRUE(PtInRegion(cachedHrgn(*source, &flipped), 0, 7));
  ASSERT_EQ(rgnCopyToBitmap(target.get(), source.get(), 0, 0), SUCCESS);
  EXPECT_TRUE(PtInRegion(cachedHrgn(*target, &flipped), 0, 2));
}

TEST(GdiRegions, TheMaskIsWhiteInsideTheMappedRegion) {
  TestBitmap bitmap = blankBitmap(11, 6, 8);
  const Grid grid = randomGrid(11, 6, 3);
  ASSERT_EQ(setGrid(*bitmap, grid), SUCCESS);
  RegionTransform view{.viewPerspective = PERSP_BOTTOM_LEFT, .xNum = 3, .xOffset = 5};
  EXPECT_FALSE(rgnIsMaskCacheValid(bitmap->region, bitmap.get(), &view));
  ASSERT_EQ(rgnBuildMaskCache(bitmap.get(), &view), SUCCESS);
  view.xOffset = 0;
  EXPECT_TRUE(rgnIsMaskCacheValid(bitmap->region, bitmap.get(), &view));
  EXPECT_FALSE(rgnIsMaskCacheValid(bitmap->region, bitmap.get(), nullptr));

  const Owned<HDC, DeleteDC> dc(CreateCompatibleDC(nullptr));
  SelectObject(dc.get(), bitmap->region->maskCache);
  const std::vector<int> box = boundsOf(*bitmap, &view);
  const Grid white =
      makeGrid(33, 6, [&](int x, int y) { return GetPixel(dc.get(), x - box[0], y - box[1]) == 0xFFFFFF; });
  EXPECT_EQ(white, makeGrid(33, 6, [&](int x, int y) { return grid.at(x / 3, 5 - y); }));
}

TEST(Shapes, CoverWhatGdiCovers) {
  TestBitmap bitmap = blankBitmap(40, 30, 8);
  const auto expectCovers = [&](int32_t code, HRGN shape) {
    const OwnedHrgn owner(shape);
    EXPECT_EQ(code, SUCCESS);
    EXPECT_EQ(gridOf(*bitmap), gridIn(shape, 40, 30));
  };
  const RECT box{-4, 3, 33, 28};
  expectCovers(rgnSetEllipseRegion(bitmap.get(), nullptr, &box, RGNMODE_SET), CreateEllipticRgnIndirect(&box));
  expectCovers(rgnSetRoundRectRegion(bitmap.get(), nullptr, &box, 16, 8, RGNMODE_SET),
               CreateRoundRectRgn(-4, 3, 33, 28, 16, 8));
  const POINT star[] = {{20, 0}, {30, 29}, {2, 10}, {38, 10}, {10, 29}};
  expectCovers(rgnSetPolygonRegion(bitmap.get(), nullptr, star, 5, FILL_WINDING, RGNMODE_SET),
               CreatePolygonRgn(star, 5, WINDING));
  expectCovers(rgnSetPolygonRegion(bitmap.get(), nullptr, star, 5, FILL_ALTERNATE, RGNMODE_SET),
               CreatePolygonRgn(star, 5, ALTERNATE));
  EXPECT_EQ(rgnSetPolygonRegion(bitmap.get(), nullptr, star, 5, 2, RGNMODE_SET), ERR_INVALID_PARAMETER);
}

TEST(Shapes, CurvesEncloseTheirAreaAndNeedEnoughPoints) {
  TestBitmap bitmap = blankBitmap(40, 40, 8);
  const POINT points[] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {0, 0}};
  const auto set = [&](uint32_t type, int32_t count, double tension, uint32_t closure) {
    const CurveRecord curve{.type = type, .count = count, .points = points, .tension = tension, .closure = closure};
    return rgnSetCurveRegion(bitmap.get(), nullptr, &curve, RGNMODE_SET);
  };
  ASSERT_EQ(set(CURVE_BEZIER, 4, 0, CURVE_OPEN), SUCCESS);
  EXPECT_TRUE(gridOf(*bitmap).at(15, 20));
  EXPECT_FALSE(gridOf(*bitmap).at(28, 20));
  ASSERT_EQ(set(CURVE_CARDINAL, 4, 1, CURVE_CLOSED), SUCCESS);
  EXPECT_TRUE(gridOf(*bitmap).at(32, 20));
  EXPECT_FALSE(gridOf(*bitmap).at(34, 34));

  EXPECT_EQ(set(CURVE_BEZIER, 5, 0, CURVE_OPEN), ERR_INVALID_PARAMETER);
  EXPECT_EQ(set(CURVE_CARDINAL, 4, 1.5, CURVE_CLOSED), ERR_INVALID_PARAMETER);
  EXPECT_EQ(set(CURVE_CARDINAL, 2, 0.5, CURVE_OPEN), ERR_INVALID_PARAMETER);
  EXPECT_EQ(set(CURVE_NATURAL, 4, 0.5, CURVE_OPEN), ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vexo::test
