// A region record by itself: its rows of runs, and the changes that need no bitmap. Every change drops the caches.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/descriptor/region.h"
#include "platform/guard.h"

namespace vexo {

using RegionPtr = Owned<BitmapRegion*, imgFreeBitmapRegion>;

// The columns from `start` up to, but without, `end`.
struct RegionRun {
  int32_t start;
  int32_t end;

  bool operator==(const RegionRun&) const = default;
};

inline constexpr uint32_t kCoordinatesPerRun = 2;

// Sorted and apart. A row outside the bounds has none.
inline std::span<RegionRun> runsOf(BitmapRegion& region, int64_t row) {
  if (row < region.bounds.top || row >= region.bounds.bottom) return {};
  const RegionRow entry = region.rowTable[row - region.bounds.top];
  return {reinterpret_cast<RegionRun*>(region.runData) + entry.offset / sizeof(RegionRun),
          entry.count / kCoordinatesPerRun};
}

inline std::span<const RegionRun> runsOf(const BitmapRegion& region, int64_t row) {
  return runsOf(const_cast<BitmapRegion&>(region), row);
}

// The runs of every row, in no order.
inline std::span<RegionRun> allRunsOf(BitmapRegion& region) {
  return {reinterpret_cast<RegionRun*>(region.runData), region.runDataSize / sizeof(RegionRun)};
}

inline std::span<const RegionRun> allRunsOf(const BitmapRegion& region) {
  return allRunsOf(const_cast<BitmapRegion&>(region));
}

inline bool isEmptyRect(const RECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

// The smallest rectangle around both. An empty one does not count.
RECT enclosingRect(const RECT& a, const RECT& b);

bool regionContains(const BitmapRegion& region, int64_t row, int64_t column);

// The copy shares nothing; null for a null source.
int32_t WINAPI rgnDuplicate(BitmapRegion** out, const BitmapRegion* source);

int32_t WINAPI rgnCreateRectRegion(BitmapRegion** out, const RECT* rect);
int32_t WINAPI rgnClear(BitmapRegion* region);

int32_t WINAPI rgnDropCaches(BitmapRegion* region);
int32_t WINAPI rgnDeleteHrgnCache(BitmapRegion* region);
int32_t WINAPI rgnDeleteMaskCache(BitmapRegion* region);

// These refuse, and change nothing, when a coordinate would pass 32 bits.
int32_t WINAPI rgnOffset(BitmapRegion* region, int32_t dx, int32_t dy);
int32_t WINAPI rgnMirrorRecordTopBottom(BitmapRegion* region, int32_t height);
int32_t mirrorRecordLeftRight(BitmapRegion& region, int32_t width);

// A failure leaves the region as it was.
int32_t WINAPI rgnClipToRect(BitmapRegion* region, const RECT* rect);

}  // namespace vexo
