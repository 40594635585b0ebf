/*
 * Gives a bitmap a region, combines, moves and measures it. New regions, from rectangles too, go
 * through rgnSetRegion: it maps them to stored coordinates, combines them by mode, clips them and
 * puts them into the descriptor last, so that a failure leaves the old one in place. The queries
 * read the descriptor's region and fall back to the stored width and height when there is none.
 * BMF_REGION_NOCLIP in the flags lets a region reach outside the bitmap.
 */
#include "geometry/region/bitmap_region.h"

#include <cstring>
#include <utility>

#include "geometry/arithmetic.h"
#include "geometry/perspective.h"
#include "geometry/region/mapping.h"
#include "geometry/region/record.h"
#include "geometry/region/set_operations.h"
#include "kernel/descriptor/dimensions.h"

namespace vexo {
namespace {

// The first region of a subtraction loses what the second covers. RGNMODE_NOT_NEW can share its
// line with RGNMODE_OLD_AND_NOT_NEW because combineWithOld then passes the whole rectangle as
// `old`, which gives the complement of `given`.
int32_t combineByMode(BitmapRegion** out, const BitmapRegion* given, const BitmapRegion* old, uint32_t mode) {
  switch (mode) {
    case RGNMODE_AND: return rgnIntersect(out, given, old);
    case RGNMODE_NEW_AND_NOT_OLD: return rgnSubtract(out, given, old);
    case RGNMODE_OLD_AND_NOT_NEW:
    case RGNMODE_NOT_NEW: return rgnSubtract(out, old, given);
    case RGNMODE_OR: return rgnUnion(out, given, old);
    case RGNMODE_XOR: return rgnXor(out, given, old);
    default: return ERR_INVALID_PARAMETER;
  }
}

// Replaces `given` by its combination with the bitmap's region.
int32_t combineWithOld(const BitmapDesc& bitmap, RegionPtr& given, uint32_t mode) {
  if (mode == RGNMODE_SET) return SUCCESS;
  // A missing region counts as full coverage, so a rectangle stands in for it.
  const bool againstWhole = !bitmap.region || mode == RGNMODE_NOT_NEW;
  BitmapRegion* whole = nullptr;
  if (againstWhole) {
    const RECT stored = storedBoundsOf(bitmap);
    // Without clipping the rectangle grows to hold `given`. A 10 by 10 bitmap and bounds from 5, 5
    // to 15, 12 give an area from 0, 0 to 15, 12, so RGNMODE_AND loses nothing of `given`.
    const RECT area = bitmap.flags & BMF_REGION_NOCLIP ? enclosingRect(stored, given->bounds) : stored;
    if (const int32_t code = rgnCreateRectRegion(&whole, &area); code != SUCCESS) return code;
  }
  const RegionPtr wholeOwner(whole);
  BitmapRegion* result = nullptr;
  const int32_t code = combineByMode(&result, given.get(), againstWhole ? whole : bitmap.region, mode);
  given.reset(result);
  return code;
}

}  // namespace

int32_t WINAPI rgnSetRegion(BitmapDesc* bitmap, const RegionTransform* transform, BitmapRegion* region, uint32_t mode) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  if (!region) return rgnRemoveRegion(bitmap);
  // Owns the region from here on, so a failure below frees it. A refused descriptor has already
  // returned, with the region still the caller's.
  RegionPtr result(region);
  int32_t code = rgnMapFromTransform(bitmap, transform, region);
  if (code == SUCCESS) code = combineWithOld(*bitmap, result, mode);
  if (code == SUCCESS) code = clipToBitmap(*result, *bitmap);
  // Comes after the last step that can fail. The former region must live until here, since
  // combineWithOld may read it.
  if (code == SUCCESS) imgFreeBitmapRegion(std::exchange(bitmap->region, result.release()));
  return code;
}

int32_t WINAPI rgnSetRectRegion(BitmapDesc* bitmap, const RegionTransform* transform, const RECT* rect, uint32_t mode) {
  const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP);
  return code == SUCCESS ? rgnSetFromRect(bitmap, transform, rect, mode) : code;
}

int32_t WINAPI rgnSetFromRect(BitmapDesc* bitmap, const RegionTransform* transform, const RECT* rect, uint32_t mode) {
  if (!rect) return ERR_INVALID_PARAMETER;
  // Checked before the region is made, because rgnSetRegion does not take over a region when it
  // refuses the descriptor, and the record would leak.
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  BitmapRegion* region = nullptr;
  const int32_t code = rgnCreateRectRegion(&region, rect);
  return code == SUCCESS ? rgnSetRegion(bitmap, transform, region, mode) : code;
}

// Tests the pointer and not the coverage, so an empty region counts as one.
BOOL WINAPI rgnHasRegion(const BitmapDesc* bitmap) { return checkDescriptor(bitmap) == SUCCESS && bitmap->region; }

int32_t WINAPI rgnRemoveRegion(BitmapDesc* bitmap) {
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  imgFreeBitmapRegion(std::exchange(bitmap->region, nullptr));
  return SUCCESS;
}

int32_t WINAPI rgnOffsetBitmapRegion(BitmapDesc* bitmap, int32_t dx, int32_t dy) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  // With no record to move, the full rectangle is shifted and becomes a region. The transform
  // names the bitmap's own perspective, so that nothing is turned.
  if (!bitmap->region) {
    const RegionTransform shift{
        .viewPerspective = static_cast<int32_t>(bitmap->viewPerspective), .xOffset = dx, .yOffset = dy};
    const RECT whole = storedBoundsOf(*bitmap);
    return rgnSetFromRect(bitmap, &shift, &whole, RGNMODE_SET);
  }
  const int32_t code = rgnOffset(bitmap->region, dx, dy);
  return code == SUCCESS ? clipToBitmap(*bitmap->region, *bitmap) : code;
}

int32_t WINAPI rgnSetClipToBitmap(BitmapDesc* bitmap, BOOL clip) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  bitmap->flags = clip ? bitmap->flags & ~BMF_REGION_NOCLIP : bitmap->flags | BMF_REGION_NOCLIP;
  return SUCCESS;
}

int32_t WINAPI rgnGetClipToBitmap(const BitmapDesc* bitmap, uint32_t* clip) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  if (!clip) return ERR_INVALID_PARAMETER;
  *clip = (bitmap->flags & BMF_REGION_NOCLIP) == 0;
  return SUCCESS;
}

int32_t clipToBitmap(BitmapRegion& region, const BitmapDesc& bitmap) {
  const RECT whole = storedBoundsOf(bitmap);
  return bitmap.flags & BMF_REGION_NOCLIP ? SUCCESS : rgnClipToRect(&region, &whole);
}

int32_t WINAPI rgnGetMaxRowRunSize(const BitmapDesc* bitmap, uint32_t* size) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  if (!size) return ERR_INVALID_PARAMETER;
  // Runs in a row are at least one column apart, so 5 columns hold at most 3 runs, or 6
  // coordinates. The 1 for a missing region yields the single run of a full row. Bounds may span
  // more than INT32_MAX, hence 64 bits.
  const int64_t width = bitmap->region ? int64_t{bitmap->region->bounds.right} - bitmap->region->bounds.left : 1;
  *size = static_cast<uint32_t>(saturated((width + 1) / 2)) * kCoordinatesPerRun;
  return SUCCESS;
}

int32_t WINAPI rgnGetRegionRowRuns(const BitmapDesc* bitmap, int32_t row, int32_t* coordinates, uint32_t* count) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  if (!coordinates || !count) return ERR_INVALID_PARAMETER;
  const RegionRun wholeRow{0, bitmap->width};
  std::span<const RegionRun> runs;
  if (!bitmap->region) {
    runs = {&wholeRow, 1};
  } else if (row >= 0 && row < bitmap->height) {
    // Other rows keep the empty span and give a count of 0.
    runs = runsOf(*bitmap->region, row);
  }
  *count = static_cast<uint32_t>(runs.size() * kCoordinatesPerRun);
  // A run is a start and an end, so runs copy as plain coordinates. Clipping follows the copy, so
  // the buffer needs room for the unclipped row.
  if (!runs.empty()) std::memcpy(coordinates, runs.data(), runs.size_bytes());
  // Not only with BMF_REGION_NOCLIP: the region may date from a time when that was set.
  if (bitmap->region) rgnClipRowRuns(count, coordinates, bitmap->width);
  return SUCCESS;
}

// Works in place: `kept` never overtakes `i`, so no pair is overwritten before it is read. With a
// width of 10, the runs -4 to 2, 8 to 15 and 20 to 30 become 0 to 2 and 8 to 10, and the count
// falls from 6 to 4.
void WINAPI rgnClipRowRuns(uint32_t* count, int32_t* coordinates, int32_t width) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i + 1 < *count; i += kCoordinatesPerRun) {
    const int32_t start = std::max(coordinates[i], 0);
    const int32_t end = std::min(coordinates[i + 1], width);
    if (start >= end) continue;
    coordinates[kept++] = start;
    coordinates[kept++] = end;
  }
  *count = kept;
}

BOOL WINAPI rgnContainsPoint(const BitmapDesc* bitmap, int32_t row, int32_t column) {
  if (checkDescriptor(bitmap) != SUCCESS) return FALSE;
  if (bitmap->region) return regionContains(*bitmap->region, row, column);
  return row >= 0 && row < bitmap->height && column >= 0 && column < bitmap->width;
}

int32_t WINAPI rgnGetArea(const BitmapDesc* bitmap, uint32_t* area) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  if (!area) return ERR_INVALID_PARAMETER;
  // Summed in 64 bits and limited at the end: 70000 by 70000 pixels are 4900000000, reported as
  // UINT32_MAX.
  int64_t pixels = 0;
  if (bitmap->region) {
    for (const RegionRun run : allRunsOf(*bitmap->region)) pixels += int64_t{run.end} - run.start;
  } else {
    pixels = int64_t{bitmap->width} * bitmap->height;
  }
  *area = static_cast<uint32_t>(std::min<int64_t>(pixels, UINT32_MAX));
  return SUCCESS;
}

int32_t WINAPI rgnGetRegionBounds(const BitmapDesc* bitmap, const RegionTransform* transform, RECT* out) {
  if (!out) return ERR_NOT_ALLOCATED;
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  *out = bitmap->region ? bitmap->region->bounds : storedBoundsOf(*bitmap);
  return rgnMapRectToTransform(bitmap, transform, out);
}

int32_t WINAPI rgnGetClippedBounds(const BitmapDesc* bitmap, const RegionTransform* transform, RECT* out) {
  // Tested first, as rgnGetRegionBounds has another code for a null bitmap.
  if (!bitmap) return ERR_NULL_BITMAP;
  if (const int32_t code = rgnGetRegionBounds(bitmap, transform, out); code != SUCCESS) return code;
  const RECT whole = storedBoundsOf(*bitmap);
  // No overlap is still a success, with a rectangle of zeros.
  if (!imgIntersectRect(out, out, &whole)) *out = {};
  return SUCCESS;
}

}  // namespace vexo
