/*
 * Turns grids into regions and regions back into grids, so that tests can compare plain values.
 * setGrid passes a grid to the product as a mask, and gridOf reads the runs back after checking
 * the region's structure.
 */
#include "support/region_grids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "geometry/region/bitmap_region.h"
#include "geometry/region/record.h"
#include "geometry/region/selection.h"
#include "support/bitmaps.h"

namespace vexo::test {
namespace {

// Runs must be non-empty, ascending and apart: 2 to 5 followed by 5 to 8 fails, as they should be
// one run. The bounds must fit the runs exactly, and the two sizes must match the rows and runs
// counted.
void expectWellFormed(const BitmapRegion& region) {
  RECT tight{};
  size_t runCount = 0;
  for (int y = region.bounds.top; y < region.bounds.bottom; ++y) {
    // Lower than any start, so the first run of a row passes.
    int64_t lastEnd = INT64_MIN;
    for (const RegionRun run : runsOf(region, y)) {
      EXPECT_TRUE(lastEnd < run.start && run.start < run.end) << "row " << y;
      lastEnd = run.end;
      tight = enclosingRect(tight, {run.start, y, run.end, y + 1});
      ++runCount;
    }
  }
  EXPECT_EQ(sidesOf(region.bounds), sidesOf(tight));
  EXPECT_EQ(region.rowTableSize, (tight.bottom - tight.top) * sizeof(RegionRow));
  EXPECT_EQ(region.runDataSize, runCount * sizeof(RegionRun));
  EXPECT_EQ(region.rowTable == nullptr, runCount == 0);
}

}  // namespace

Grid randomGrid(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  bool emptyRow = false;
  bool inside = false;
  // The lambda keeps state between calls and relies on makeGrid going row by row from the left.
  // About one row in five is empty, and a run may carry on from the end of one row into the next.
  return makeGrid(width, height, [&](int x, int) {
    if (x == 0) emptyRow = random() % 5 == 0;
    if (random() % 3 == 0) inside = !inside;
    return inside && !emptyRow;
  });
}

OwnedBitmap carrying(const Grid& grid, uint32_t perspective) {
  OwnedBitmap bitmap;
  imgInitBitmapDesc(bitmap.get(), sizeof(BitmapDesc), grid.width, grid.height, 8);
  bitmap->viewPerspective = perspective;
  EXPECT_EQ(setGrid(*bitmap, grid), SUCCESS);
  return bitmap;
}

int32_t setGrid(BitmapDesc& bitmap, const Grid& grid, uint32_t mode, const RegionTransform* transform) {
  const TestBitmap mask = bitmapShowing(grid, 1);
  return rgnSetFromMask(&bitmap, transform, mask.get(), mode);
}

Grid gridOf(const BitmapDesc& bitmap) {
  // A bitmap without a region counts as wholly selected.
  if (!bitmap.region) return makeGrid(bitmap.width, bitmap.height, [](int, int) { return true; });
  expectWellFormed(*bitmap.region);
  return makeGrid(bitmap.width, bitmap.height, [&](int x, int y) {
    return std::ranges::any_of(runsOf(*bitmap.region, y), [&](RegionRun run) { return run.start <= x && x < run.end; });
  });
}

std::vector<int> sidesOf(const RECT& rect) {
  // RECT has no comparison of its own; a vector has one, and a failed test prints its values.
  return {static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
          static_cast<int>(rect.bottom)};
}

std::vector<int> boundsOf(const BitmapDesc& bitmap, const RegionTransform* transform) {
  RECT bounds{};
  EXPECT_EQ(rgnGetRegionBounds(&bitmap, transform, &bounds), SUCCESS);
  return sidesOf(bounds);
}

}  // namespace vexo::test
