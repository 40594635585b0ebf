/*
 * Moves, mirrors, turns and shears a region so that it follows the pixels of its bitmap. Mirroring
 * goes straight to the record, while copying, rotating and shearing change a duplicate, clip it
 * and put it in place when everything has succeeded. Turns by quarters are put together from
 * mirrors and a transposition, and other angles are traced in fixed point. The new rows are
 * collected by rebuildRegion from callbacks that still read the old runs and that count on rows
 * coming in ascending order.
 */
#include "geometry/region/motion.h"

#include <utility>
#include <vector>

#include "geometry/angles.h"
#include "geometry/arithmetic.h"
#include "geometry/perspective.h"
#include "geometry/region/bitmap_region.h"
#include "geometry/region/builder.h"

namespace vexo {
namespace {

using region::RegionBuilder;

// Lets `change` work on a copy, which is then clipped to the bitmap. A failure leaves `out` alone.
template <class Change>
int32_t changedCopy(RegionPtr& out, const BitmapRegion& source, const BitmapDesc& bitmap, Change&& change) {
  BitmapRegion* duplicate = nullptr;
  int32_t code = rgnDuplicate(&duplicate, &source);
  // Owned from here on, so a failure in any later step frees the duplicate.
  RegionPtr copy(duplicate);
  // Even a region that stays in place maps differently in a bitmap of another size.
  if (code == SUCCESS) code = rgnDropCaches(copy.get());
  if (code == SUCCESS) code = guarded([&] { return change(*copy); });
  // Clipping follows the change, which may have pushed runs past the bitmap's edges.
  if (code == SUCCESS) code = clipToBitmap(*copy, bitmap);
  if (code == SUCCESS) out = std::move(copy);
  return code;
}

template <class Change>
int32_t changeRegion(BitmapDesc& bitmap, Change&& change) {
  RegionPtr changed;
  const int32_t code = changedCopy(changed, *bitmap.region, bitmap, change);
  // The contents are swapped and not the pointers, so the record keeps its address. rgnTurnRecord
  // depends on this, as its caller holds that very record. The old contents go away with
  // `changed`.
  if (code == SUCCESS) std::swap(*bitmap.region, *changed);
  return code;
}

// A column's runs start and end where two neighbouring rows differ, so the work goes with the outline, not the area.
int32_t transpose(BitmapRegion& region) {
  const RECT old = region.bounds;
  // The old columns become rows, so the width is held to the limit on rows before any work is
  // done.
  if (int64_t{old.right} - old.left > region::kMostRows) return ERR_NO_MEMORY;
  std::vector<std::pair<int32_t, int32_t>> edges;  // column, row
  // Runs one row past the end, so that the last row is compared with the emptiness below it. The
  // counter has 64 bits because `old.bottom` may be the largest 32-bit value.
  for (int64_t row = old.top; row <= old.bottom; ++row) {
    const auto noteEdges = [&](int32_t start, int32_t end, bool above, bool below) {
      if (above == below) return;
      // A column that is covered from row 3 to row 6 gets the edges 3 and 7, the second being
      // exclusive.
      for (int32_t x = start; x < end; ++x) edges.emplace_back(x, saturated(row));
    };
    region::forEachPiece(runsOf(region, row - 1), runsOf(region, row), noteEdges);
  }
  // Sorted by column and then row, the edges of a column stand in pairs of start and end.
  std::ranges::sort(edges);
  auto edge = edges.begin();
  return region::rebuildRegion(region, old.left, old.right, [&](RegionBuilder& builder, int32_t column) {
    // A column is left as often as it is entered, so its edges are even in number and `edge[1]`
    // belongs to the same column.
    for (; edge != edges.end() && edge->first == column; edge += kCoordinatesPerRun) {
      rgnBuilderAddRun(builder, edge[0].second, edge[1].second);
    }
    return SUCCESS;
  });
}

// Exact, pixel for pixel. A target that is not the turned size shares its centre with it, as the pixels do.
int32_t turnClockwise(BitmapRegion& region, const BitmapDesc& target, int32_t width, int32_t height, int32_t angle) {
  // A quarter turn is a flip and then a transposition. In a bitmap 4 wide and 3 high, the pixel at
  // column 0, row 0 flips to row 2 and lands at column 2, row 0, the top right corner. A half turn
  // is both mirrors, and three quarters are the left-right mirror and the transposition.
  int32_t code = angle == kQuarterTurn || angle == kHalfTurn ? rgnMirrorRecordTopBottom(&region, height) : SUCCESS;
  if (code == SUCCESS && angle >= kHalfTurn) code = mirrorRecordLeftRight(region, width);
  if (code == SUCCESS && angle % kHalfTurn != 0) {
    code = transpose(region);
    // The region now has the turned size, and the offset must be worked out from that.
    std::swap(width, height);
  }
  if (code != SUCCESS) return code;
  const POINT offset = centredTurnOffset(width, height, target.width, target.height, angle);
  return rgnOffset(&region, offset.x, offset.y);
}

// Both are fixed-point numbers in which kFixedOne stands for 1.
struct Rotation {
  int64_t sine;
  int64_t cosine;
};

// A source coordinate, with a fraction of either sign.
struct Position {
  // Division cuts towards zero, so -1.5 about a centre of 10 gives pixel 9 and a fraction of minus
  // a half.
  Position(int64_t fixed, int32_t centre) : pixel(fixed / kFixedOne + centre), fraction(fixed % kFixedOne) {}

  // The fraction is carried along, so cutting to whole pixels adds no error from step to step. Two
  // steps of 0.75 from zero give pixel 1 and fraction 0.5.
  void advance(int64_t step) {
    fraction += step;
    pixel += fraction / kFixedOne;
    fraction %= kFixedOne;
  }

  int64_t pixel;
  int64_t fraction;
};

// Rows count downwards, so a positive sine turns clockwise: at a quarter turn the point (1, 0)
// becomes (0, 1).
POINT rgnRotatePoint(int64_t x, int64_t y, Rotation by) {
  return {saturated((x * by.cosine - y * by.sine) / kFixedOne), saturated((x * by.sine + y * by.cosine) / kFixedOne)};
}

// The bounds of a rectangle that is turned about one centre and then moved to another.
RECT rgnRotateRect(const RECT& rect, Rotation by, POINT from, POINT to) {
  // Starts inside out, so that the first corner sets all four sides. Any of the corners can turn
  // out to be the extreme one.
  RECT bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const int64_t x : {rect.left, rect.right}) {
    for (const int64_t y : {rect.top, rect.bottom}) {
      const POINT turned = rgnRotatePoint(x - from.x, y - from.y, by);
      const LONG cornerX = saturated(int64_t{turned.x} + to.x);
      const LONG cornerY = saturated(int64_t{turned.y} + to.y);
      bounds = {std::min(bounds.left, cornerX), std::min(bounds.top, cornerY), std::max(bounds.right, cornerX),
                std::max(bounds.bottom, cornerY)};
    }
  }
  return bounds;
}

// `x` and `y` are copies that walk along this row, while the caller keeps the start of the row for
// its own step down.
void rgnRotateRow(RegionBuilder& builder, const RECT& area, const BitmapRegion& source, Position x, Position y,
                  Rotation back) {
  // Each call moves the position on by one column, so this has to be called once per column, from
  // left to right. The test comes before the step.
  const auto comesFromInside = [&](int32_t) {
    const bool inside = regionContains(source, y.pixel, x.pixel);
    x.advance(back.cosine);
    y.advance(back.sine);
    return inside;
  };
  region::forEachPassingRun(area.left, area.right, comesFromInside,
                            [&](int32_t start, int32_t end) { rgnBuilderAddRun(builder, start, end); });
}

// Each target pixel is traced back to the source.
int32_t rotateClockwise(BitmapRegion& region, const BitmapDesc& target, int32_t width, int32_t height, int32_t angle) {
  // The turn that undoes `angle`, since the walk goes from target to source.
  const Rotation back{geoSine(kFullTurn - angle), geoCosine(kFullTurn - angle)};
  const POINT sourceCentre{width / 2, height / 2};
  const POINT centre{target.width / 2, target.height / 2};
  RECT area = storedBoundsOf(target);
  if (target.flags & BMF_REGION_NOCLIP) {
    // Without clipping the region may reach outside the target, so the scan is widened to the
    // turned bounds. Negating the sine of the backward turn gives the forward one.
    area = enclosingRect(area, rgnRotateRect(region.bounds, {-back.sine, back.cosine}, sourceCentre, centre));
  }
  const int64_t dx = int64_t{area.left} - centre.x;
  const int64_t dy = int64_t{area.top} - centre.y;
  // The corner of the area, turned back about the target's centre and placed around the source's.
  Position x(dx * back.cosine - dy * back.sine, sourceCentre.x);
  Position y(dx * back.sine + dy * back.cosine, sourceCentre.y);
  return region::rebuildRegion(region, area.top, area.bottom, [&](RegionBuilder& builder, int32_t) {
    rgnRotateRow(builder, area, region, x, y, back);
    // One row down adds 1 to dy, which changes the formulas above by exactly these amounts.
    x.advance(-back.sine);
    y.advance(back.cosine);
    return SUCCESS;
  });
}

}  // namespace

int32_t WINAPI rgnMirrorLeftRight(BitmapDesc* bitmap) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  return bitmap->region ? mirrorRecordLeftRight(*bitmap->region, bitmap->width) : SUCCESS;
}

int32_t WINAPI rgnMirrorTopBottom(BitmapDesc* bitmap) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  return bitmap->region ? rgnMirrorRecordTopBottom(bitmap->region, bitmap->height) : SUCCESS;
}

int32_t WINAPI rgnCopyToBitmap(BitmapDesc* target, const BitmapDesc* source, int32_t dx, int32_t dy) {
  if (!target || !source) return ERR_INVALID_PARAMETER;
  RegionPtr copy;
  const auto move = [&](BitmapRegion& region) { return rgnOffset(&region, dx, dy); };
  const int32_t code = source->region ? changedCopy(copy, *source->region, *target, move) : SUCCESS;
  // The target ends up without a region both when the source has none and when the copy failed.
  // The returned code tells these apart.
  target->region = copy.release();
  return code;
}

int32_t WINAPI rgnRotate(BitmapDesc* target, int32_t sourceWidth, int32_t sourceHeight, int32_t angle) {
  if (const int32_t code = checkDescriptor(target, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  // In a mirrored perspective the same turn runs the other way through the stored rows. The
  // negation is done in 64 bits, as the smallest 32-bit value has no positive counterpart.
  const int32_t clockwise = reducedAngle(isMirrored(target->viewPerspective) ? -int64_t{angle} : angle);
  // An angle of 0 still goes on when the sizes differ, because the region then has to be centred
  // anew.
  const bool stays = clockwise == 0 && target->width == sourceWidth && target->height == sourceHeight;
  if (!target->region || stays) return SUCCESS;
  const auto rotate = clockwise % kQuarterTurn == 0 ? turnClockwise : rotateClockwise;
  return changeRegion(
      *target, [&](BitmapRegion& region) { return rotate(region, *target, sourceWidth, sourceHeight, clockwise); });
}

int32_t WINAPI rgnTurnRecord(BitmapRegion* region, int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                             int32_t targetHeight, int32_t angle) {
  if (!region || angle % kQuarterTurn != 0) return ERR_INVALID_PARAMETER;
  if (angle % kFullTurn == 0) return SUCCESS;
  // A bare record is wrapped in a descriptor so that rgnRotate can work on it. This perspective is
  // not mirrored, so the angle keeps its direction.
  BitmapDesc holder{.width = targetWidth, .height = targetHeight, .viewPerspective = PERSP_TOP_LEFT, .region = region};
  return rgnRotate(&holder, sourceWidth, sourceHeight, angle);
}

int32_t WINAPI rgnShear(BitmapDesc* bitmap, int32_t angle) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  if (!bitmap->region) return SUCCESS;
  // At a quarter turn the slant would have no finite shift, so both limits are excluded.
  if (angle <= -kQuarterTurn || angle >= kQuarterTurn) return ERR_INVALID_PARAMETER;
  const bool fromFirstRow = isMirrored(bitmap->viewPerspective);
  return changeRegion(*bitmap, [&](BitmapRegion& region) {
    const RECT old = region.bounds;
    return region::rebuildRegion(region, old.top, old.bottom, [&](RegionBuilder& builder, int32_t row) {
      // The shift grows with the distance from the first row if mirrored, else from the last. In a
      // bitmap 100 high that is not mirrored, row 99 has distance 0 and row 0 has 99.
      const int64_t shift = slantShift(fromFirstRow ? row : int64_t{bitmap->height} - 1 - row, angle);
      for (const RegionRun run : runsOf(region, row)) {
        // Runs that slide past the bitmap's edge are cut afterwards by the clipping in
        // changedCopy.
        rgnBuilderAddRun(builder, saturated(run.start + shift), saturated(run.end + shift));
      }
      return SUCCESS;
    });
  });
}

}  // namespace vexo
