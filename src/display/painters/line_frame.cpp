/*
 * Works out which destination pixels are painted and how they map to stored columns and rows. The
 * constructor brings both clips into one frame of columns and lines, scales the source clip and
 * intersects the two on each axis. placeOf() goes the opposite way, so it applies flip and
 * perspective in the opposite order.
 */
#include "display/painters/line_frame.h"

#include <algorithm>

#include "display/rectangles.h"
#include "geometry/perspective.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

struct Interval {
  int32_t first;
  int32_t end;
};

// From 3 pixels to 5, source clips 0-2 and 2-3 give destination pixels 0-4 and 4-5 under
// `starting`, with ends exclusive. Under `touching` the second begins at 3, which spans 1.8 to
// 2.4. Clips that do not meet leave a count of zero or less, which isEmpty() reports.
ScaleAxis axisOf(int64_t source, int64_t target, Interval sourceClip, Interval targetClip, ClipRule rule) {
  const int64_t start = sourceClip.first * target;
  const int64_t first = rule == ClipRule::starting ? ceilDivide(start, source) : start / source;
  const int64_t end = ceilDivide(sourceClip.end * target, source);
  return {static_cast<int32_t>(source), static_cast<int32_t>(target),
          std::max(static_cast<int32_t>(first), targetClip.first), std::min(static_cast<int32_t>(end), targetClip.end)};
}

RECT relativeTo(const RECT& rect, const RECT& outer) {
  return movedBy(rect, -int64_t{outer.left}, -int64_t{outer.top});
}

}  // namespace

LineFrame::LineFrame(const PaintJob& job, ClipRule rule)
    : src_(job.rects.src), dst_(job.rects.dst), perspective_(job.bitmap.viewPerspective) {
  uint32_t flip = 0;
  uint32_t angle = 0;
  // Flip and turn come first, since linesAreColumns() and flipped() read them below.
  geoGetPerspectiveChange(perspective_, PERSP_BOTTOM_LEFT, &flip, &angle);
  flip_ = flip != 0;
  turn_ = static_cast<Turn>(angle);

  const auto width = static_cast<int32_t>(widthOf(dst_));
  const auto height = static_cast<int32_t>(heightOf(dst_));
  const int32_t lineCount = linesAreColumns() ? width : height;
  const RECT source = flipped(relativeTo(job.rects.srcClip, src_), static_cast<int32_t>(heightOf(src_)));
  RECT target = relativeTo(job.rects.dstClip, dst_);
  geoMapPerspectiveRect(PERSP_TOP_LEFT, width, height, perspective_, &target);
  target = flipped(target, lineCount);

  columns_ = axisOf(widthOf(src_), linesAreColumns() ? height : width, {source.left, source.right},
                    {target.left, target.right}, rule);
  lines_ = axisOf(heightOf(src_), lineCount, {source.top, source.bottom}, {target.top, target.bottom}, rule);
}

RECT LineFrame::flipped(const RECT& rect, int32_t height) const {
  // In a height of 10, rows 2 to 5 become 5 to 8.
  return flip_ ? RECT{rect.left, height - rect.bottom, rect.right, height - rect.top} : rect;
}

RECT LineFrame::placeOf(int32_t firstLine, int32_t endLine) const {
  RECT place = flipped({columns_.first, firstLine, columns_.end, endLine}, lines_.target);
  geoMapPerspectiveRect(perspective_, columns_.target, lines_.target, PERSP_TOP_LEFT, &place);
  return movedBy(place, dst_.left, dst_.top);
}

}  // namespace vexo
