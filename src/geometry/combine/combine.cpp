/*
 * Combines rectangles in two layers. The outer call takes shown coordinates and an operation,
 * decodes it to a plan, cuts the area to both pictures and converts it to stored coordinates,
 * turning a copy of the source first if its rows do not run along the destination's. The inner
 * call cuts the area again, to the bounds of the regions, and works row by row: it reads the
 * source, forms the result and copies back only the pixels that lie in both regions. An area with
 * nothing in it still reports its progress as started and finished.
 */
#include "geometry/combine/combine.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "geometry/combine/row_combiner.h"
#include "geometry/perspective.h"
#include "geometry/region/record.h"
#include "geometry/transform/perspective_change.h"
#include "kernel/base/progress.h"
#include "kernel/bitmap/clone.h"
#include "kernel/pixels/rows.h"
#include "platform/guard.h"

namespace vexo {
namespace {

using namespace geometry;

// A rectangle of the destination, and how far from it the source's lies. It is wide enough for any sum of arguments.
struct Area {
  // The sides are in destination coordinates and exclude right and bottom. As dx and dy stay
  // fixed, a cut by either bitmap shortens both rectangles: with left 10 and a source left of 0,
  // dx is -10, and a source that ends at 50 cuts the right side to 60.
  int64_t left, top, right, bottom;
  int64_t dx, dy;

  bool isEmpty() const { return left >= right || top >= bottom; }
  void cutToDestination(const RECT& bounds) { cut(bounds, 0, 0); }
  void cutToSource(const RECT& bounds) { cut(bounds, dx, dy); }

  // Only once it is cut and not empty.
  RECT inDestination() const { return moved(0, 0); }
  RECT inSource() const { return moved(dx, dy); }

 private:
  void cut(const RECT& bounds, int64_t x, int64_t y) {
    left = std::max(left, bounds.left - x);
    top = std::max(top, bounds.top - y);
    right = std::min(right, bounds.right - x);
    bottom = std::min(bottom, bounds.bottom - y);
  }

  // The narrowing loses nothing after the cuts, because the sides then lie within a RECT's own
  // coordinates.
  RECT moved(int64_t x, int64_t y) const {
    return {static_cast<LONG>(left + x), static_cast<LONG>(top + y), static_cast<LONG>(right + x),
            static_cast<LONG>(bottom + y)};
  }
};

// The sums are made in 64 bits, so extreme arguments do not wrap. A negative width or height gives
// an empty area.
Area areaOf(int64_t left, int64_t top, int64_t width, int64_t height, int64_t sourceLeft, int64_t sourceTop) {
  return {left, top, left + width, top + height, sourceLeft - left, sourceTop - top};
}

// The runs of a bitmap's region, or the whole row, one row at a time.
class RowRuns {
 public:
  // One buffer serves every row. The extra run keeps it from being empty when `most` is 0.
  explicit RowRuns(const BitmapDesc& bitmap) : bitmap_(bitmap) {
    uint32_t most = 0;
    imgGetMaxRowRunSize(&bitmap, &most);
    runs_.resize(most / kCoordinatesPerRun + 1);
  }

  int32_t load(int32_t row) {
    return imgGetRegionRowRuns(&bitmap_, row, reinterpret_cast<int32_t*>(runs_.data()), &coordinates_);
  }
  // Valid until the next load, which overwrites the same buffer.
  std::span<const RegionRun> get() const { return {runs_.data(), coordinates_ / kCoordinatesPerRun}; }

 private:
  const BitmapDesc& bitmap_;
  std::vector<RegionRun> runs_;
  uint32_t coordinates_ = 0;
};

// What is needed to read the source, kept together so that a plan without a source creates none of
// it. lastRow serves to count rows from the far end.
struct SourceRows {
  SourceRows(const BitmapDesc& bitmap, bool isReversed)
      : reader(bitmap), runs(bitmap), lastRow(bitmap.height - 1), reversed(isReversed) {}

  RowReader reader;
  RowRuns runs;
  int32_t lastRow;
  bool reversed;
};

// Works on an area that is already cut and not empty. Each row passes through combineRow, which
// stops the run by returning any code other than SUCCESS.
class AreaCombiner {
 public:
  // The source is null when the plan does not read it.
  AreaCombiner(BitmapDesc& destination, const BitmapDesc* source, const Area& area, CombinePlan plan,
               const SampleLayout& layout)
      : target_(area.inDestination()),
        from_(source ? area.inSource() : target_),
        bits_(destination.bitsPerPixel),
        writer_(destination),
        runs_(destination),
        combiner_(plan, layout, bits_, target_.right - target_.left) {
    if (source) source_ = std::make_unique<SourceRows>(*source, source->viewPerspective != destination.viewPerspective);
  }

  // The two may be one bitmap, so no row is written before it was read.
  int32_t run() {
    const uint32_t rows = target_.bottom - target_.top;
    // When rows 0 to 4 go to rows 2 to 6 of the same bitmap, starting at the top would overwrite
    // row 2 before it served as a source. Starting at the bottom writes row 6 from row 4 first.
    const bool upward = from_.top < target_.top;
    return Progress(rows).run([&](uint32_t done) { return combineRow(upward ? rows - 1 - done : done); });
  }

 private:
  int32_t combineRow(uint32_t line) {
    // Without a source, from_ equals target_, so this one run spans the area and leaves the
    // destination's region as the only limit.
    const RegionRun whole{from_.left, from_.right};
    std::span<const RegionRun> sourceRuns(&whole, 1);
    const uint8_t* sourcePixels = nullptr;
    if (source_) {
      const int32_t counted = from_.top + static_cast<int32_t>(line);
      // The region's runs and the pixels are both taken from this stored row, so the mask stays
      // with its picture when the order is reversed.
      const int32_t row = source_->reversed ? source_->lastRow - counted : counted;
      if (const int32_t code = source_->runs.load(row); code != SUCCESS) return code;
      sourceRuns = source_->runs.get();
      sourcePixels = source_->reader.read(row);
      if (!sourcePixels) return source_->reader.error();
    }
    const int32_t row = target_.top + static_cast<int32_t>(line);
    if (const int32_t code = runs_.load(row); code != SUCCESS) return code;
    uint8_t* pixels = writer_.edit(row);
    if (!pixels) return writer_.error();
    // The row's present pixels serve as the destination operand. Those outside the common runs are
    // not copied over and so keep their values.
    storeWithinBoth(pixels, combiner_.combine(sourcePixels, from_.left, pixels, target_.left), sourceRuns);
    return writer_.commit();
  }

  // The runs are compared as places in the result.
  void storeWithinBoth(uint8_t* pixels, const uint8_t* result, std::span<const RegionRun> theirs) const {
    // Walks two lists of runs in ascending order, with places counted from the area's left side.
    // Ours from 10 to 20 with a target left of 5 is 5 to 15, theirs from 100 to 108 with a source
    // left of 98 is 2 to 10, and 5 to 10 is copied.
    for (auto ours = runs_.get(); !ours.empty() && !theirs.empty();) {
      const LONG ourEnd = ours.front().end - target_.left;
      const LONG theirEnd = theirs.front().end - from_.left;
      const LONG start = std::max<LONG>({0, ours.front().start - target_.left, theirs.front().start - from_.left});
      const LONG end = std::min({target_.right - target_.left, ourEnd, theirEnd});
      if (start < end) copyPixels(pixels, target_.left + start, result, start, end - start, bits_);
      // The run that ends first cannot meet a later run of the other list. On a tie theirs goes
      // first, and ours then finds no further overlap.
      auto& behind = ourEnd < theirEnd ? ours : theirs;
      behind = behind.subspan(1);
    }
  }

  // The order of these members matters: from_ is initialized from target_, and combiner_ from
  // target_ and bits_.
  RECT target_;
  RECT from_;
  uint32_t bits_;
  RowWriter writer_;
  RowRuns runs_;
  RowCombiner combiner_;
  std::unique_ptr<SourceRows> source_;
};

int32_t reportNothingToDo() {
  const Progress progress(0);
  const int32_t code = progress.start();
  return code == SUCCESS ? progress.finish() : code;
}

// Depth and colour order must match, because one sample layout serves both operands and nothing is
// converted.
bool suits(const BitmapDesc* source, const BitmapDesc& destination) {
  return isAllocated(source) && source->bitsPerPixel == destination.bitsPerPixel &&
         source->colorOrder == destination.colorOrder;
}

// Only the enclosing rectangles are used here; the exact shape of each region is applied row by
// row.
int32_t cutToRegions(Area& area, const BitmapDesc& destination, const BitmapDesc* source) {
  RECT bounds{};
  if (const int32_t code = imgGetRegionBounds(&destination, nullptr, &bounds, TRUE); code != SUCCESS) return code;
  area.cutToDestination(bounds);
  if (!source) return SUCCESS;
  if (const int32_t code = imgGetRegionBounds(source, nullptr, &bounds, TRUE); code != SUCCESS) return code;
  // The area counts reversed source rows from the far end, so the bounds must too: in a height of
  // 100, rows 10 to 30 become 70 to 90.
  if (source->viewPerspective != destination.viewPerspective) {
    bounds = {bounds.left, source->height - bounds.bottom, bounds.right, source->height - bounds.top};
  }
  area.cutToSource(bounds);
  return SUCCESS;
}

// The source's rows run along the destination's.
int32_t combineShown(BitmapDesc& destination, BitmapDesc* source, const Area& area, CombinePlan plan) {
  RECT target = area.inDestination();
  RECT from = source ? area.inSource() : RECT{};
  // Each rectangle is converted with its own bitmap's perspective, since the two may store their
  // rows in opposite orders.
  int32_t code = geoRectFromPerspective(&destination, PERSP_TOP_LEFT, &target);
  if (code == SUCCESS && source) code = geoRectFromPerspective(source, PERSP_TOP_LEFT, &from);
  if (code != SUCCESS) return code;
  return imgCombineRect(&destination, target.left, target.top, target.right - target.left, target.bottom - target.top,
                        source, from.left, from.top, plan);
}

}  // namespace

int32_t WINAPI imgCombineRect(BitmapDesc* destination, int32_t left, int32_t top, int32_t width, int32_t height,
                              BitmapDesc* source, int32_t sourceLeft, int32_t sourceTop, CombinePlan plan) {
  if (const int32_t code = checkAllocated(destination); code != SUCCESS) return code;
  // A source that the plan does not read is dropped here, so its format and region have no
  // influence.
  if (!(plan & PLAN_READS_SOURCE)) source = nullptr;
  const auto layout = sampleLayoutOf(*destination);
  if (!layout || !isValidPlan(plan)) return ERR_INVALID_PARAMETER;
  if ((plan & PLAN_READS_SOURCE) && !suits(source, *destination)) return ERR_INVALID_PARAMETER;

  const bool reversed = source && source->viewPerspective != destination->viewPerspective;
  // With a source height of 100, a height of 20 and a sourceTop of 10, the reversed top is 70.
  // combineRow then starts at stored row 99 - 70 = 29 and ends at row 10.
  Area area = areaOf(left, top, width, height, sourceLeft,
                     reversed ? int64_t{source->height} - height - sourceTop : int64_t{sourceTop});
  if (const int32_t code = cutToRegions(area, *destination, source); code != SUCCESS) return code;
  if (area.isEmpty()) return reportNothingToDo();
  // The combiner allocates its buffers on construction, so it is built inside the guarded call.
  return guarded([&] { return AreaCombiner(*destination, source, area, plan, *layout).run(); });
}

int32_t WINAPI imgCombineBitmaps(BitmapDesc* destination, int32_t left, int32_t top, int32_t width, int32_t height,
                                 BitmapDesc* source, int32_t sourceLeft, int32_t sourceTop, uint32_t operation) {
  if (!isAllocated(destination) || !isValidOperation(operation)) return ERR_INVALID_PARAMETER;
  if (checkDescriptor(source, SUCCESS) != SUCCESS || checkDescriptor(destination) != SUCCESS) return ERR_STRUCT_SIZE;
  // The cast loses no bits, because isValidOperation has already refused anything above the four
  // fields.
  const CombinePlan plan = imgDecodeCombineOperation(static_cast<uint16_t>(operation), destination->bitsPerPixel == 1);
  if (changesNothing(plan)) return reportNothingToDo();
  if (!(plan & PLAN_READS_SOURCE)) source = nullptr;
  if ((plan & PLAN_READS_SOURCE) && !suits(source, *destination)) return ERR_INVALID_PARAMETER;

  Area area = areaOf(left, top, width, height, sourceLeft, sourceTop);
  // Cut while both rectangles are still in shown coordinates, so that the conversion to RECT that
  // follows stays in range.
  area.cutToDestination(shownBoundsOf(*destination));
  if (source) area.cutToSource(shownBoundsOf(*source));
  if (area.isEmpty()) return reportNothingToDo();
  // A mere difference in row order needs no copy, as imgCombineRect reads the source's rows in
  // reverse.
  if (!source || differOnlyInRowOrder(source->viewPerspective, destination->viewPerspective)) {
    return combineShown(*destination, source, area, plan);
  }

  constexpr uint32_t kOwnParts = CLONE_ALLOCATE | CLONE_REGION;
  // The caller's source stays as it is. The copy takes the destination's perspective and shows the
  // same picture, so the area already cut still applies to it, and its region is turned along with
  // it.
  OwnedBitmap turned(kOwnParts);
  const int32_t code =
      geoChangePerspective(turned.get(), source, sizeof(BitmapDesc), destination->viewPerspective, kOwnParts);
  return code == SUCCESS ? combineShown(*destination, turned.get(), area, plan) : code;
}

}  // namespace vexo
