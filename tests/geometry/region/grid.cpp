#include "grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "geometry/region/bitmap_region.h"
#include "geometry/region/record.h"
#include "geometry/region/selection.h"
#include "support/bitmaps.h"

namespace vexo::test {
namespace {

void expectWellFormed(const BitmapRegion& region) {
  RECT tight{};
  size_t runCount = 0;
  for (int y = region.bounds.top; y < region.bounds.bottom; ++y) {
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

Grid::Grid(int gridWidth, int gridHeight, const std::function<bool(int, int)>& isSet)
    : width(gridWidth), height(gridHeight) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) cells.push_back(isSet(x, y) ? 1 : 0);
  }
}

std::ostream& operator<<(std::ostream& stream, const Grid& grid) {
  for (int y = 0; y < grid.height; ++y) {
    stream << '\n';
    for (int x = 0; x < grid.width; ++x) stream << (grid(x, y) ? '#' : '.');
  }
  return stream;
}

Grid randomGrid(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  bool emptyRow = false;
  bool inside = false;
  return {width, height, [&](int x, int) {
            if (x == 0) emptyRow = random() % 5 == 0;
            if (random() % 3 == 0) inside = !inside;
            return inside && !emptyRow;
          }};
}

int32_t setGrid(BitmapDesc& bitmap, const Grid& grid, uint32_t mode, const RegionTransform* transform) {
  TestBitmap mask = blankBitmap(grid.width, grid.height, 1);
  setValues(*mask, {grid.cells.begin(), grid.cells.end()});
  return rgnSetFromMask(&bitmap, transform, mask.get(), mode);
}

Grid gridOf(const BitmapDesc& bitmap) {
  if (!bitmap.region) return {bitmap.width, bitmap.height, [](int, int) { return true; }};
  expectWellFormed(*bitmap.region);
  return {bitmap.width, bitmap.height, [&](int x, int y) {
            return std::ranges::any_of(runsOf(*bitmap.region, y),
                                       [&](RegionRun run) { return run.start <= x && x < run.end; });
          }};
}

Grid asShown(const Grid& stored, uint32_t perspective) {
  const bool transposed = perspective >= 5;
  const bool fromRight = perspective == 2 || perspective == 3 || perspective == 6 || perspective == 7;
  const bool fromBottom = perspective == 3 || perspective == 4 || perspective == 7 || perspective == 8;
  const int width = transposed ? stored.height : stored.width;
  const int height = transposed ? stored.width : stored.height;
  return {width, height, [&](int x, int y) {
            const int across = fromRight ? width - 1 - x : x;
            const int down = fromBottom ? height - 1 - y : y;
            return transposed ? stored(down, across) : stored(across, down);
          }};
}

std::vector<int> sidesOf(const RECT& rect) {
  return {static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
          static_cast<int>(rect.bottom)};
}

std::vector<int> boundsOf(const BitmapDesc& bitmap, const RegionTransform* transform) {
  RECT bounds{};
  EXPECT_EQ(rgnGetRegionBounds(&bitmap, transform, &bounds), SUCCESS);
  return sidesOf(bounds);
}

}  // namespace vexo::test
