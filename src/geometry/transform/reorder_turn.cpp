/*
 * Turns stored data by a quarter, optionally flipped first, into a new clone whose sides are
 * exchanged. The way of turning depends on the clone's storage: groups of source rows for flat
 * memory, runs for compressed data, and strips of source columns for the rest. All three follow
 * the same two orders given by the turn, one for taking source rows and one for filling target
 * rows. The region is turned only after the pixels, and the clone replaces the bitmap last.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "geometry/angles.h"
#include "geometry/transform/reorder.h"
#include "geometry/transform/transpose.h"
#include "kernel/base/progress.h"
#include "kernel/descriptor/dimensions.h"
#include "kernel/descriptor/region.h"
#include "kernel/pixels/rows.h"
#include "kernel/pixels/runs.h"
#include "kernel/storage/bands.h"
#include "platform/row_layout.h"

namespace vexo::geometry {
namespace {

// Compared with the source's bytes per line times its rows. A compressed source of 3000 bytes per
// line and 6000 rows comes to exactly this and still gets a plain clone; one row more keeps the
// compression.
constexpr uint64_t kMostBytesTurnedPlain = 18'000'000;

// A multiple of eight, so that the columns that a group becomes start with a byte at every depth.
constexpr uint32_t kGroupRows = 64;

// What a strip of a bitmap on disk or in tiles may take. Every strip costs a read of every row.
constexpr uint32_t kStripBytes = 1 << 20;

// With 10 rows taken last first, index 0 gives row 9. Clockwise, the rows abc and def become da,
// eb and fc: the last source row is taken first and fills the first column, from the top down.
uint32_t rowInOrder(uint32_t index, uint32_t count, bool lastFirst) { return lastFirst ? count - 1 - index : index; }

// Reads the columns from `left` on, of `count` rows in the order in which the turn takes them.
int32_t readRows(const BitmapDesc& source, QuarterTurn turn, uint32_t first, uint32_t count, uint32_t left,
                 RowRange<uint8_t> out) {
  // The stride is also the number of bytes asked for from each row, so `out` must be packed and
  // must not run backwards.
  const auto bytes = static_cast<uint32_t>(out.stride);
  int32_t code = SUCCESS;
  for (uint32_t i = 0; i < count && code == SUCCESS; ++i) {
    const uint32_t row = rowInOrder(first + i, source.height, turn.takesLastRowFirst());
    code = transferCode(imgGetBitmapRowPart(&source, out[i], row, left, bytes), bytes);
  }
  return code;
}

// For a target in flat memory: every source row is read once.
int32_t turnByGroups(const BitmapDesc& source, BitmapDesc& target, QuarterTurn turn, Percents percents) {
  const StorageLock lock(source);
  const uint32_t height = source.height;
  const uint8_t* flat = flatPixels(source);
  std::vector<uint8_t> group(flat ? 0 : source.bytesPerLine * std::min(kGroupRows, height));

  return Progress(height, percents.first, percents.last).run([&](uint32_t first) {
    // Progress counts single rows, but the work is done at the first row of each group. With 150
    // rows, steps 0, 64 and 128 turn 64, 64 and 22 rows, and the other steps return at once.
    if (first % kGroupRows != 0) return SUCCESS;
    const uint32_t count = std::min(kGroupRows, height - first);
    auto rows = rowsAt<const uint8_t>(group.data(), source.bytesPerLine);
    if (flat) {
      rows = rowsAt(flat, source.bytesPerLine).inOrder(height, turn.takesLastRowFirst());
      // Moves the start to this group's first row and keeps the stride, which runs backwards if
      // the last row is taken first. With 150 rows in that order, the group at 64 starts with row
      // 85.
      rows.first = rows[first];
    } else if (const int32_t code = readRows(source, turn, first, count, 0, rowsAt(group.data(), source.bytesPerLine));
               code != SUCCESS) {
      return code;
    }
    // Source rows become target columns, so this group starts `first` pixels into each target row:
    // at 1 bit per pixel, group 64 starts at byte 8.
    const auto columns =
        rowsAt(flatPixels(target) + imgBytesForPixels(target.bitsPerPixel, first), target.bytesPerLine);
    transpose(rows, columns.inOrder(target.height, turn.fillsLastRowFirst()), source.width, count, source.bitsPerPixel);
    return SUCCESS;
  });
}

int32_t turnPixels(const BitmapDesc& source, BitmapDesc& target, QuarterTurn turn, Percents percents) {
  if (flatPixels(target)) return turnByGroups(source, target, turn, percents);
  // The target has its flags from the source, so a target in runs means that the source's rows can
  // be read as runs too.
  if (target.flags & BMF_COMPRESSED) return turnRuns(source, target, turn, percents);
  // Source columns become target rows, so the strip width is a whole number of target bands. With
  // target rows of 4096 bytes, 1 << 20 bytes hold 256 rows, rounded down to whole bands; very long
  // rows still get one band.
  const uint32_t bands = target.flags & BMF_SUPER_COMPRESSED ? 1 : kStripBytes / kBandRows / target.bytesPerLine;
  return turnByStrips(source, target, turn, std::max(bands, 1u) * kBandRows, percents);
}

}  // namespace

int32_t turnRuns(const BitmapDesc& source, BitmapDesc& target, QuarterTurn turn, Percents percents) {
  imgReserveRunPool(&target, source.dataSize);  // only saves growing it bit by bit
  std::vector<RunAccumulator> accumulators(target.height);
  for (uint32_t i = 0; i < accumulators.size(); ++i) {
    // Accumulator i collects source column i, which becomes target row i in a clockwise turn and
    // is counted from the last row otherwise.
    accumulators[i].row = rowInOrder(i, target.height, turn.fillsLastRowFirst());
  }
  int32_t code = Progress(source.height, percents.first, percents.last).run([&](uint32_t index) {
    const RunSpan runs = storedRuns(source, rowInOrder(index, source.height, turn.takesLastRowFirst()));
    return imgAccumulateColumnRuns(&target, accumulators.data(), runs.data(), runs.size());
  });
  // Has to wait for the last source row, as each source row adds to the columns. The pool is
  // compacted only once the flush has succeeded.
  if (code == SUCCESS) code = imgFlushColumnRuns(&target, accumulators.data());
  if (code == SUCCESS) imgCompactRunPool(&target);
  return code;
}

int32_t turnByStrips(const BitmapDesc& source, BitmapDesc& target, QuarterTurn turn, uint32_t stripWidth,
                     Percents percents) {
  const StorageLock sourceLock(source);
  const StorageLock targetLock(target);
  const uint32_t width = source.width;
  const uint32_t widest = std::min(stripWidth, width);
  const uint32_t strips = ceilDivide(width, stripWidth);
  std::vector<uint8_t> strip(bytesHolding(source.bitsPerPixel, 0, widest) * source.height);
  std::vector<uint8_t> turned(target.bytesPerLine * widest);

  // The strips come in the order that fills the target from row 0 on, so that none of its bands is compressed twice.
  return Progress(strips, percents.first, percents.last).run([&](uint32_t index) {
    const uint32_t left = rowInOrder(index, strips, turn.fillsLastRowFirst()) * stripWidth;
    const uint32_t columns = std::min(stripWidth, width - left);
    // The strip at the right edge may be narrower than the others. Its rows are packed at their
    // own width, because readRows takes the stride for the byte count.
    const auto rows = rowsAt(strip.data(), bytesHolding(source.bitsPerPixel, 0, columns));
    if (const int32_t code = readRows(source, turn, 0, source.height, left, rows); code != SUCCESS) return code;
    // readRows has already put the rows in the order of the turn, so only the target's order is
    // left to apply. It is reversed within this strip's rows, so that `turned` begins with the
    // lowest target row.
    transpose({rows.first, rows.stride},
              rowsAt(turned.data(), target.bytesPerLine).inOrder(columns, turn.fillsLastRowFirst()), columns,
              source.height, source.bitsPerPixel);
    // With 1000 columns in strips of 256 and a turn that is not clockwise, the first strip has
    // left 768 and 232 columns and goes to row 0; the next has left 512 and goes to row 232.
    const uint32_t top = turn.fillsLastRowFirst() ? width - left - columns : left;
    const uint32_t bytes = columns * target.bytesPerLine;
    return transferCode(imgPutBitmapRow(&target, turned.data(), top, bytes), bytes);
  });
}

int32_t cloneTurned(BitmapDesc& clone, const BitmapDesc& source, QuarterTurn turn, Percents percents) {
  // A clone takes its kind of storage from its source's flags.
  BitmapDesc model = source;
  if (uint64_t{source.bytesPerLine} * source.height <= kMostBytesTurnedPlain) {
    model.flags &= ~(BMF_COMPRESSED | BMF_SUPER_COMPRESSED);
  }
  // The axes change places, so their resolutions do too, like the width and height passed below.
  std::swap(model.xResolution, model.yResolution);
  const int32_t code =
      geoCloneBitmapDesc(&clone, &model, sizeof model, model.height, model.width, model.bitsPerPixel, CLONE_ALLOCATE);
  return code == SUCCESS ? turnPixels(source, clone, turn, percents) : code;
}

int32_t turnRegion(BitmapDesc bitmap, QuarterTurn turn) {
  const auto flip = [&] { return turn.flipFirst ? reverseRegion(bitmap, Reversal::rowOrder) : SUCCESS; };
  if (const int32_t code = flip(); code != SUCCESS) return code;
  BitmapDesc turned = bitmap;
  std::swap(turned.width, turned.height);
  // The turn is meant for stored data with row 0 at the top. The real perspective would describe
  // the picture as shown, so the hook gets this one in a local copy.
  turned.viewPerspective = PERSP_TOP_LEFT;
  const int32_t angle = turn.clockwise ? kQuarterTurn : -kQuarterTurn;
  const int32_t code = callHook(regionHooks().rotate, &turned, bitmap.width, bitmap.height, angle);
  // Flipping twice restores the region, so this takes back the flip made before the hook failed.
  // Without flipFirst it does nothing.
  if (code != SUCCESS) flip();
  return code;
}

int32_t turnStored(BitmapDesc& bitmap, QuarterTurn turn, Percents percents) {
  OwnedBitmap result(CLONE_ALLOCATE);
  int32_t code = cloneTurned(*result, bitmap, turn, percents);
  // Until the replacement below, `bitmap` keeps its old size, which turnRegion needs.
  if (code == SUCCESS) code = turnRegion(bitmap, turn);
  if (code == SUCCESS) result.replace(bitmap);
  return code;
}

}  // namespace vexo::geometry
