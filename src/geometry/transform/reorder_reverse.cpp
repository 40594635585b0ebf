/*
 * Reverses stored rows, their order, or both, together with the region. Plain and run-compressed
 * bitmaps share one in-place algorithm, which takes its row operations from a template parameter
 * and counts finished steps so that they can be undone. Where banded rows have to change their
 * order, a reversed copy is built and replaces the bitmap at the end. In both ways the region is
 * changed after the pixels, so a failure in the rows never reaches it.
 */
#include <algorithm>
#include <vector>

#include "geometry/transform/buffers.h"
#include "geometry/transform/reorder.h"
#include "kernel/base/progress.h"
#include "kernel/descriptor/region.h"
#include "kernel/pixels/rows.h"
#include "kernel/pixels/runs.h"

namespace vexo::geometry {
namespace {

// Each change of rows is whole or none, as far as the storage takes a row back after a later one failed.
class PlainRows {
 public:
  explicit PlainRows(BitmapDesc& bitmap)
      : bitmap_(bitmap), upper_(bitmap), lower_(bitmap), held_(bitmap.bytesPerLine) {}

  int32_t mirror(uint32_t row) {
    uint8_t* pixels = upper_.edit(row);
    if (!pixels) return upper_.error();
    geoMirrorRow(pixels, bitmap_.width, bitmap_.bitsPerPixel);
    return upper_.commit();
  }

  // Two writers are needed because both rows are open for editing at once. Both rows are complete
  // in memory before the first commit, so only a failing commit can leave one of them changed.
  int32_t exchange(uint32_t row, uint32_t otherRow, bool mirrored) {
    uint8_t* one = upper_.edit(row);
    if (!one) return upper_.error();
    uint8_t* other = lower_.edit(otherRow);
    if (!other) return lower_.error();
    std::copy_n(one, held_.size(), held_.data());
    std::copy_n(other, held_.size(), one);
    std::ranges::copy(held_, other);
    if (mirrored) {
      for (uint8_t* pixels : {one, other}) geoMirrorRow(pixels, bitmap_.width, bitmap_.bitsPerPixel);
    }
    int32_t code = upper_.commit();
    if (code != SUCCESS) return code;
    code = lower_.commit();
    // `held_` still has the upper row as it was before the exchange and the mirroring, so writing
    // it back undoes the first commit. The first error is the one that is returned.
    if (code != SUCCESS) static_cast<void>(upper_.write(row, held_.data()));
    return code;
  }

 private:
  const BitmapDesc& bitmap_;
  RowWriter upper_;
  RowWriter lower_;
  std::vector<uint8_t> held_;
};

// Runs are never expanded, and they change rows without moving.
class RunRows {
 public:
  explicit RunRows(BitmapDesc& bitmap) : bitmap_(bitmap) {}

  int32_t mirror(uint32_t row) { return imgReverseCompressedRow(&bitmap_, row); }

  // The runs are swapped first and then mirrored in their new places. If the second mirroring
  // fails, the first is taken back by mirroring again, and the swap is then undone in either case.
  int32_t exchange(uint32_t row, uint32_t otherRow, bool mirrored) {
    swapStoredRuns(bitmap_, row, otherRow);
    int32_t code = mirrored ? mirror(row) : SUCCESS;
    if (code == SUCCESS && mirrored) {
      code = mirror(otherRow);
      if (code != SUCCESS) static_cast<void>(mirror(row));
    }
    if (code != SUCCESS) swapStoredRuns(bitmap_, row, otherRow);
    return code;
  }

 private:
  BitmapDesc& bitmap_;
};

// Every step reverses rows that no other step touches, and undoes itself when it is taken again.
template <class Rows>
class InPlaceReversal {
 public:
  InPlaceReversal(BitmapDesc& bitmap, Reversal reversal) : rows_(bitmap), height_(bitmap.height), reversal_(reversal) {}

  int32_t run(Percents percents) {
    // With 5 rows, reversing the order takes 2 steps, rows 0 and 4 and rows 1 and 3, and the
    // middle row stays. Reversing both takes a third step, in which row 2 meets itself and is only
    // mirrored.
    const uint32_t pairs = (reversal_ == Reversal::both ? height_ + 1 : height_) / 2;
    const uint32_t steps = reversal_ == Reversal::eachRow ? height_ : pairs;
    return Progress(steps, percents.first, percents.last).run([&](uint32_t step) {
      const int32_t code = reverse(step);
      // A failed step is not counted, since the row classes have already taken it back; undoing it
      // again would reverse it.
      if (code == SUCCESS) ++done_;
      return code;
    });
  }

  // The steps that were done, last first. Nothing is reported.
  void undo() {
    while (done_ > 0) static_cast<void>(reverse(--done_));
  }

 private:
  // Serves both the work and its undoing. This holds only as long as a repeated step restores its
  // rows.
  int32_t reverse(uint32_t step) {
    if (reversal_ == Reversal::eachRow) return rows_.mirror(step);
    const uint32_t opposite = height_ - 1 - step;
    return step == opposite ? rows_.mirror(step) : rows_.exchange(step, opposite, reversal_ == Reversal::both);
  }

  Rows rows_;
  uint32_t height_;
  Reversal reversal_;
  uint32_t done_ = 0;
};

template <class Rows>
int32_t reverseInPlace(BitmapDesc& bitmap, Reversal reversal, Percents percents) {
  InPlaceReversal<Rows> rows(bitmap, reversal);
  int32_t code = rows.run(percents);
  // The region comes last, so that its failure can still be answered by undoing the rows, while a
  // failure in the rows needs no change to the region.
  if (code == SUCCESS) code = reverseRegion(bitmap, reversal);
  if (code != SUCCESS) rows.undo();
  return code;
}

int32_t copyReversed(const BitmapDesc& source, BitmapDesc& target, bool mirrorRows, Percents percents) {
  RowReader reader(source);
  RowWriter writer(target);
  return Progress(source.height, percents.first, percents.last).run([&](uint32_t row) {
    // With 10 rows, target row 0 is read from source row 9. The target is written from row 0 on,
    // whatever the order of reading.
    const uint8_t* pixels = reader.read(source.height - 1 - row);
    if (!pixels) return reader.error();
    uint8_t* copy = writer.start(row);
    std::copy_n(pixels, source.bytesPerLine, copy);
    if (mirrorRows) geoMirrorRow(copy, source.width, source.bitsPerPixel);
    return writer.commit();
  });
}

}  // namespace

int32_t reverseRegion(BitmapDesc& bitmap, Reversal reversal) {
  const RegionHooks& hooks = regionHooks();
  const bool flips = reversal != Reversal::eachRow;
  int32_t code = flips ? callHook(hooks.mirrorTopBottom, &bitmap) : SUCCESS;
  if (code != SUCCESS || reversal == Reversal::rowOrder) return code;
  code = callHook(hooks.mirrorLeftRight, &bitmap);
  // The second hook failed after the first had worked, so the first is called again to put the
  // region back. Its own result is dropped in favour of the error that caused this.
  if (code != SUCCESS && flips) static_cast<void>(callHook(hooks.mirrorTopBottom, &bitmap));
  return code;
}

int32_t reverseIntoNewStorage(BitmapDesc& bitmap, bool mirrorRows, Percents percents) {
  OwnedBitmap result(CLONE_ALLOCATE);
  int32_t code = geoCloneBitmapDesc(result.get(), &bitmap, sizeof bitmap, bitmap.width, bitmap.height,
                                    bitmap.bitsPerPixel, CLONE_ALLOCATE);
  if (code == SUCCESS) code = copyReversed(bitmap, *result, mirrorRows, percents);
  // The clone shares its region with the bitmap, so this changes the original's region too. It
  // therefore has to be the last step that can fail before the replacement.
  if (code == SUCCESS) code = reverseRegion(*result, mirrorRows ? Reversal::both : Reversal::rowOrder);
  if (code == SUCCESS) result.replace(bitmap);
  return code;
}

int32_t reverseStored(BitmapDesc& bitmap, Reversal reversal, Percents percents) {
  // Only one band is held decompressed, so each exchange of two rows would recompress two bands.
  if ((bitmap.flags & BMF_SUPER_COMPRESSED) && reversal != Reversal::eachRow) {
    return reverseIntoNewStorage(bitmap, reversal == Reversal::both, percents);
  }
  // A banded bitmap gets here only when each row is reversed by itself, which needs one band at a
  // time.
  const auto reverse = bitmap.flags & BMF_COMPRESSED ? reverseInPlace<RunRows> : reverseInPlace<PlainRows>;
  return reverse(bitmap, reversal, percents);
}

}  // namespace vexo::geometry
