// The exact rearrangements of stored data, whatever the perspective. They leave overlays alone, and may throw
// std::bad_alloc before they change anything. Private to the folder.
#pragma once

#include <cstdint>

#include "geometry/perspective.h"
#include "kernel/bitmap/clone.h"

namespace vexo::geometry {

// An operation's share of the progress that is reported.
struct Percents {
  uint32_t first = 0;
  uint32_t last = 100;
};

// The step of an empty region hook is skipped.
template <class Hook, class... Arguments>
int32_t callHook(Hook hook, Arguments... arguments) {
  return hook ? hook(arguments...) : SUCCESS;
}

enum class Reversal {
  eachRow,
  rowOrder,
  both,
};

// What mirrors the picture left to right as shown.
inline Reversal shownMirror(const BitmapDesc& bitmap) {
  return isTransposed(bitmap.viewPerspective) ? Reversal::rowOrder : Reversal::eachRow;
}

// Whole or not at all.
int32_t reverseRegion(BitmapDesc& bitmap, Reversal reversal);

// The pixels and the region; a stop or a failure leaves the bitmap as it was. The first works in place, unless it is
// to reverse the order of banded rows, and then takes back the rows that it did, as far as the storage lets it write
// them. The second keeps every band of the source until the copy is whole.
int32_t reverseStored(BitmapDesc& bitmap, Reversal reversal, Percents percents = {});
int32_t reverseIntoNewStorage(BitmapDesc& bitmap, bool mirrorRows, Percents percents);

// Of stored data, as seen with row 0 at the top.
struct QuarterTurn {
  bool clockwise;
  bool flipFirst = false;

  bool takesLastRowFirst() const { return clockwise != flipFirst; }
  bool fillsLastRowFirst() const { return !clockwise; }
};

// What turns the picture clockwise, or not, as shown.
inline QuarterTurn shownTurn(const BitmapDesc& bitmap, bool clockwise) {
  return {clockwise != isMirrored(bitmap.viewPerspective)};
}

// The pixels alone, into an allocated bitmap of the exchanged size.
int32_t turnRuns(const BitmapDesc& source, BitmapDesc& target, QuarterTurn turn, Percents percents);
int32_t turnByStrips(const BitmapDesc& source, BitmapDesc& target, QuarterTurn turn, uint32_t stripWidth,
                     Percents percents);

// The same into a new clone, which shares the source's parts.
int32_t cloneTurned(BitmapDesc& clone, const BitmapDesc& source, QuarterTurn turn, Percents percents);

// The descriptor has the size from before the turn. Both leave all as it was when they fail.
int32_t turnRegion(BitmapDesc bitmap, QuarterTurn turn);
int32_t turnStored(BitmapDesc& bitmap, QuarterTurn turn, Percents percents = {});

}  // namespace vexo::geometry
