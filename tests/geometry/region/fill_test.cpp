#include "geometry/region/fill.h"

#include <gmock/gmock.h>

#include "geometry/region/startup.h"
#include "kernel/palette/color_value.h"
#include "support/bitmaps.h"
#include "support/region_grids.h"

namespace vexo::test {
namespace {

void expectFilledAndCleared(TestBitmap bitmap) {
  const Grid grid = randomGrid(bitmap->width, bitmap->height, 3);
  std::vector<uint64_t> expected = valuesOf(*bitmap);
  const auto expectInside = [&](uint64_t value) {
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = grid.values[i] ? value : expected[i];
    EXPECT_EQ(valuesOf(*bitmap), expected) << bitmap->bitsPerPixel << " bits";
  };
  ASSERT_EQ(setGrid(*bitmap, grid), SUCCESS);
  const bool paletted = isPaletted(*bitmap);
  EXPECT_EQ(geoFillBitmap(bitmap.get(), paletted ? COLOR_INDEX | 1 : 0xFFFFFF), SUCCESS);
  expectInside(paletted ? 1 : (uint64_t{1} << bitmap->bitsPerPixel) - 1);
  EXPECT_EQ(geoClearBitmap(bitmap.get()), SUCCESS);
  expectInside(0);
}

TEST(Fill, ChangesOnlyTheRegionAtAnyDepthAndInAnyStorage) {
  imgInstallRegionHooks();
  for (const int bits : {1, 3, 4, 8, 12, 24, 48}) expectFilledAndCleared(noiseBitmap(21, 9, bits));
  for (const Store store : {Store::global, Store::disk, Store::fileTiles, Store::runs, Store::bands}) {
    expectFilledAndCleared(noiseBitmap(21, 9, 1, store));
  }
}

TEST(Fill, ReportsRowsOnlyOnDiskAndCanBeStopped) {
  for (const Store store : {Store::mapped, Store::disk}) {
    TestBitmap bitmap = noiseBitmap(5, 4, 8, store);
    const Bytes before = pixelsOf(*bitmap);
    {
      const StatusLog stopAtOnce(0);
      EXPECT_EQ(geoFillBitmap(bitmap.get(), 0), StatusLog::kStopped);
    }
    bitmap->flags |= BMF_SIGNED;
    EXPECT_EQ(geoFillBitmap(bitmap.get(), 0), ERR_SIGNED_DATA);
    EXPECT_EQ(pixelsOf(*bitmap), before);

    const StatusLog log;
    EXPECT_EQ(geoClearBitmap(bitmap.get()), SUCCESS);
    EXPECT_THAT(pixelsOf(*bitmap), testing::Each(0));
    EXPECT_EQ(log.percents().size(), store == Store::disk ? 5u : 2u);
  }
}

TEST(MaskBitmap, IsWhiteInsideTheRegion) {
  TestBitmap bitmap = blankBitmap(21, 6, 24);
  bitmap->viewPerspective = PERSP_LEFT_TOP;
  for (int withRegion = 0; withRegion < 2; ++withRegion) {
    OwnedBitmap mask;
    ASSERT_EQ(rgnCreateMaskBitmap(bitmap.get(), mask.get(), sizeof(BitmapDesc)), SUCCESS);
    const Grid grid = gridOf(*bitmap);
    EXPECT_EQ(valuesOf(*mask), grid.values);
    EXPECT_EQ(mask->viewPerspective, PERSP_LEFT_TOP);
    EXPECT_EQ(mask->region, nullptr);
    ASSERT_EQ(setGrid(*bitmap, randomGrid(21, 6, 4)), SUCCESS);
  }
}

}  // namespace
}  // namespace vexo::test
