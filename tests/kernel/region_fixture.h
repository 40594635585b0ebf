// Regions that are just their bounds, in place of the geometry folder's.
#pragma once

#include "kernel/base/memory.h"
#include "kernel/descriptor/region.h"

namespace vexo::test {

// Returns null when the allocation fails, which copy turns into ERR_NO_MEMORY.
inline BitmapRegion* rectangleRegion(const RECT& bounds) {
  auto* region = static_cast<BitmapRegion*>(imgGlobalAllocLocked(sizeof(BitmapRegion), TRUE));
  if (region) region->bounds = bounds;
  return region;
}

// Installed while it lives. Its hooks are only for bitmaps that have a region.
struct RectangleRegionHooks {
  // Both offsets are ignored, so the destination gets a region of its own with the same bounds as
  // the source.
  static int32_t WINAPI copy(BitmapDesc* destination, const BitmapDesc* source, int32_t, int32_t) {
    destination->region = rectangleRegion(source->region->bounds);
    return destination->region ? SUCCESS : ERR_NO_MEMORY;
  }

  // Gives the same single run for any row, even one above or below the bounds. The count is of
  // coordinates, not runs, hence 2.
  static int32_t WINAPI rowRuns(const BitmapDesc* bitmap, int32_t, int32_t* coordinates, uint32_t* count) {
    coordinates[0] = bitmap->region->bounds.left;
    coordinates[1] = bitmap->region->bounds.right;
    *count = 2;
    return SUCCESS;
  }

  static int32_t WINAPI bounds(const BitmapDesc* bitmap, const RegionTransform*, RECT* out) {
    *out = bitmap->region->bounds;
    return SUCCESS;
  }

  // The right and bottom edges are exclusive, so {2, 0, 4, 1} contains columns 2 and 3 of row 0.
  static BOOL WINAPI contains(const BitmapDesc* bitmap, int32_t row, int32_t column) {
    const RECT& area = bitmap->region->bounds;
    return row >= area.top && row < area.bottom && column >= area.left && column < area.right;
  }

  static void install(const RegionHooks& hooks) { imgSetRegionHooks(&hooks); }

  RectangleRegionHooks() {
    install({.copyToBitmap = copy, .getRegionRowRuns = rowRuns, .getRegionBounds = bounds, .containsPoint = contains});
  }
  // Puts an empty table in place rather than the previous one, so two of these must not overlap.
  ~RectangleRegionHooks() { install({}); }
};

}  // namespace vexo::test
