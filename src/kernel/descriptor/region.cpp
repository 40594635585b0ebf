/*
 * Keeps the process-wide table of region functions and answers region queries through it. When a
 * query's slot is empty, the bitmap counts as one region covering all of it, with a single run in
 * a row. The table is copied in and out whole, so the caller's record need not outlive the call.
 */
#include "kernel/descriptor/region.h"

#include <utility>

#include "kernel/base/memory.h"
#include "kernel/descriptor/dimensions.h"
#include "platform/gdi.h"

namespace vexo {
namespace {

constexpr uint32_t kCoordinatesOfOneRun = 2;

constinit RegionHooks table{};
constinit bool installed = false;

}  // namespace

const RegionHooks& regionHooks() { return table; }

int32_t WINAPI imgGetRegionHooks(RegionHooks* out) {
  if (!out) return ERR_INVALID_PARAMETER;
  // This one slot stands for the whole table: while it is empty the table counts as not set, even
  // if other slots are filled.
  if (!table.mirrorLeftRight) return ERR_HOOK_NOT_SET;
  *out = table;
  return SUCCESS;
}

void WINAPI imgSetRegionHooks(const RegionHooks* hooks) {
  if (!hooks) return;
  table = *hooks;
  installed = true;
}

BOOL WINAPI imgResetRegionHooks() {
  // A table that was set earlier survives, because setting it also marked it as installed. The
  // first call on an unmarked table returns FALSE, later ones TRUE.
  if (!installed) table = {};
  return std::exchange(installed, true);
}

int32_t WINAPI imgGetRegionBounds(const BitmapDesc* bitmap, const RegionTransform* transform, RECT* out, BOOL clip) {
  // The hook receives the arguments before they are checked here, so it has to deal with null
  // itself. Without `clip` its bounds are returned as they are and may reach outside the bitmap.
  if (table.getRegionBounds) {
    const int32_t code = table.getRegionBounds(bitmap, transform, out);
    if (code != SUCCESS || !clip) return code;
  }
  if (!bitmap) return ERR_NOT_ALLOCATED;
  if (!out) return ERR_INVALID_PARAMETER;
  const RECT whole{0, 0, bitmap->width, bitmap->height};
  // Bounds wholly outside the bitmap become an empty rectangle at zero instead of the crossed
  // edges that the intersection leaves.
  if (!table.getRegionBounds) {
    *out = whole;
  } else if (!imgIntersectRect(out, out, &whole)) {
    *out = {};
  }
  return SUCCESS;
}

int32_t WINAPI imgGetMaxRowRunSize(const BitmapDesc* bitmap, uint32_t* size) {
  if (table.getMaxRowRunSize) return table.getMaxRowRunSize(bitmap, size);
  if (!bitmap) return ERR_NOT_ALLOCATED;
  if (!size) return ERR_INVALID_PARAMETER;
  *size = kCoordinatesOfOneRun;
  return SUCCESS;
}

int32_t WINAPI imgGetRegionRowRuns(const BitmapDesc* bitmap, int32_t row, int32_t* coordinates, uint32_t* count) {
  if (table.getRegionRowRuns) return table.getRegionRowRuns(bitmap, row, coordinates, count);
  if (!bitmap) return ERR_NOT_ALLOCATED;
  if (!coordinates || !count) return ERR_INVALID_PARAMETER;
  // The end is exclusive: a width of 100 gives the run 0 to 100. The row number is not looked at.
  coordinates[0] = 0;
  coordinates[1] = bitmap->width;
  *count = kCoordinatesOfOneRun;
  return SUCCESS;
}

int32_t WINAPI imgFreeBitmapRegion(BitmapRegion* region) {
  if (!region) return ERR_INVALID_PARAMETER;
  // The record goes last because its fields are read until then. A bitmap that still points to it
  // must have that pointer cleared by the caller.
  imgGlobalFree(region->runData);
  imgGlobalFree(region->rowTable);
  platform::deleteGdiObject(region->maskCache);
  platform::deleteGdiObject(region->hrgnCache);
  imgGlobalFree(region);
  return SUCCESS;
}

}  // namespace vexo
