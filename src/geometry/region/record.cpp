/*
 * Makes region records from a rectangle or another record, and moves, mirrors, clips or empties
 * them in place. A shape is held in the bounds, the row table and the runs, and the table is
 * indexed from bounds.top, so a change has to keep all three in step. Moves and mirrors edit the
 * runs once setBounds has accepted the new bounds, then drop the cached GDI objects, which still
 * show the old shape. Clipping builds new runs instead.
 */
#include "geometry/region/record.h"

#include <utility>

#include "geometry/arithmetic.h"
#include "geometry/region/builder.h"
#include "geometry/region/gdi_output.h"
#include "kernel/base/memory.h"
#include "kernel/descriptor/dimensions.h"

namespace vexo {
namespace {

using region::RegionBuilder;

std::span<RegionRow> rowsOf(const BitmapRegion& region) {
  return {region.rowTable, region.rowTableSize / sizeof(RegionRow)};
}

// False, and nothing changed, when a side does not fit.
bool setBounds(BitmapRegion& region, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // Two comparisons cover all four sides because the callers pass a non-empty rectangle, with left
  // below right and top below bottom.
  if (std::min(left, top) < INT32_MIN || std::max(right, bottom) > INT32_MAX) return false;
  region.bounds = {saturated(left), saturated(top), saturated(right), saturated(bottom)};
  return true;
}

}  // namespace

RECT enclosingRect(const RECT& a, const RECT& b) {
  if (isEmptyRect(b)) return a;
  if (isEmptyRect(a)) return b;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool regionContains(const BitmapRegion& region, int64_t row, int64_t column) {
  const auto runs = runsOf(region, row);
  // The runs are sorted, so the first one that ends after the column is the only one that can hold
  // it. With runs 2–5 and 8–10, column 5 skips the first and fails against start 8.
  const auto run = std::partition_point(runs.begin(), runs.end(), [&](RegionRun r) { return r.end <= column; });
  return run != runs.end() && run->start <= column;
}

int32_t WINAPI rgnDuplicate(BitmapRegion** out, const BitmapRegion* source) {
  if (!out) return ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!source) return SUCCESS;
  RegionPtr copy;
  // Row offsets count from the start of the run data, so the row table stays right beside a copy
  // of the runs.
  if (const int32_t code = region::makeRecord(copy, source->bounds, rowsOf(*source), allRunsOf(*source));
      code != SUCCESS) {
    return code;
  }
  if constexpr (kIsWindows) copy->hrgnCache = rgnCopyGdiRegion(source->hrgnCache);
  copy->hrgnTransform = source->hrgnTransform;
  copy->hrgnPerspective = source->hrgnPerspective;
  *out = copy.release();
  return SUCCESS;
}

int32_t WINAPI rgnCreateRectRegion(BitmapRegion** out, const RECT* rect) {
  if (!out || !rect) return ERR_INVALID_PARAMETER;
  const RECT area = isEmptyRect(*rect) ? RECT{} : *rect;
  RegionPtr built;
  const int32_t code = region::buildRegion(built, area.top, area.bottom, [&](RegionBuilder& builder, int32_t) {
    rgnBuilderAddRun(builder, area.left, area.right);
    return SUCCESS;
  });
  *out = built.release();
  return code;
}

int32_t WINAPI rgnClear(BitmapRegion* region) {
  if (!region) return ERR_INVALID_PARAMETER;
  // Has to come before the record is zeroed, which would lose the handles.
  rgnDropCaches(region);
  imgGlobalFree(region->rowTable);
  imgGlobalFree(region->runData);
  *region = {};
  return SUCCESS;
}

int32_t WINAPI rgnDropCaches(BitmapRegion* region) {
  rgnDeleteMaskCache(region);
  return rgnDeleteHrgnCache(region);
}

int32_t WINAPI rgnDeleteHrgnCache(BitmapRegion* region) {
  if (!region) return ERR_INVALID_PARAMETER;
  platform::deleteGdiObject(std::exchange(region->hrgnCache, nullptr));
  return SUCCESS;
}

int32_t WINAPI rgnDeleteMaskCache(BitmapRegion* region) {
  if (!region) return ERR_INVALID_PARAMETER;
  platform::deleteGdiObject(std::exchange(region->maskCache, nullptr));
  return SUCCESS;
}

int32_t WINAPI rgnOffset(BitmapRegion* region, int32_t dx, int32_t dy) {
  if (!region) return ERR_INVALID_PARAMETER;
  const RECT old = region->bounds;
  if ((dx == 0 && dy == 0) || isEmptyRect(old)) return SUCCESS;
  const int64_t x = dx;
  const int64_t y = dy;
  // Moving the top moves the rows, as the row table is indexed from it; only the columns need
  // shifting run by run.
  if (!setBounds(*region, old.left + x, old.top + y, old.right + x, old.bottom + y)) return ERR_INVALID_PARAMETER;
  for (RegionRun& run : allRunsOf(*region)) run = {run.start + dx, run.end + dx};
  return rgnDropCaches(region);
}

int32_t WINAPI rgnMirrorRecordTopBottom(BitmapRegion* region, int32_t height) {
  if (!region) return ERR_INVALID_PARAMETER;
  const RECT old = region->bounds;
  if (isEmptyRect(old)) return SUCCESS;
  const int64_t y = height;
  // Row r becomes height - 1 - r: with height 100, rows 10 up to 30 become 70 up to 90. Reversing
  // the row entries is enough, since each still points at its own runs.
  if (!setBounds(*region, old.left, y - old.bottom, old.right, y - old.top)) return ERR_INVALID_PARAMETER;
  std::ranges::reverse(rowsOf(*region));
  return rgnDropCaches(region);
}

int32_t mirrorRecordLeftRight(BitmapRegion& region, int32_t width) {
  const RECT old = region.bounds;
  if (isEmptyRect(old)) return SUCCESS;
  const int64_t x = width;
  if (!setBounds(region, x - old.right, old.top, x - old.left, old.bottom)) return ERR_INVALID_PARAMETER;
  // Start and end change places: in a width of 100, the run 10–30 becomes 70–90. This leaves the
  // runs of a row in falling order, hence the reversal that follows.
  for (RegionRun& run : allRunsOf(region)) run = {width - run.end, width - run.start};
  for (int32_t row = old.top; row < old.bottom; ++row) std::ranges::reverse(runsOf(region, row));
  return rgnDropCaches(&region);
}

int32_t WINAPI rgnClipToRect(BitmapRegion* region, const RECT* rect) {
  if (!region || !rect) return ERR_INVALID_PARAMETER;
  const RECT& old = region->bounds;
  RECT kept;
  if (!imgIntersectRect(&kept, &old, rect)) return rgnClear(region);
  if (kept.left == old.left && kept.top == old.top && kept.right == old.right && kept.bottom == old.bottom) {
    return SUCCESS;
  }
  return region::rebuildRegion(*region, kept.top, kept.bottom, [&](RegionBuilder& builder, int32_t row) {
    for (const RegionRun run : runsOf(*region, row)) {
      // A run outside the kept columns arrives with its start at or past its end: 0–5 with a kept
      // left of 10 gives 10–5, which has to count as nothing.
      rgnBuilderAddRun(builder, std::max<int32_t>(run.start, kept.left), std::min<int32_t>(run.end, kept.right));
    }
    return SUCCESS;
  });
}

}  // namespace vexo
