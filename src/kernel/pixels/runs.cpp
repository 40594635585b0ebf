/*
 * Exchanges pixels of 1-bit bitmaps with run records, whatever the storage, and offers row
 * operations for bitmaps that are stored as runs. In a run list the lengths alternate between 0
 * bits and 1 bits, beginning with 0 bits. RunAccess carries the transfers: it cuts or splices the
 * stored runs directly, or goes through a packed row for other storage. To build rows out of
 * columns, a caller accumulates one column after another and then flushes. The last calls tidy or
 * enlarge the pool behind the stored runs.
 */
#include "kernel/pixels/runs.h"

#include <algorithm>

#include "kernel/descriptor/dimensions.h"
#include "kernel/pixels/rows.h"
#include "kernel/storage/run_rows.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

using storage::RunTable;
using storage::tableOf;

bool isRunStored(const BitmapDesc& bitmap) { return (bitmap.flags & BMF_COMPRESSED) != 0; }

// `records` is only tested for null, so a caller may pass any pointer that it needs to be present.
int32_t checkBilevel(const BitmapDesc* bitmap, const void* records) {
  if (!records) return ERR_INVALID_PARAMETER;
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  if (!isAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  return bitmap->bitsPerPixel == 1 ? SUCCESS : ERR_INVALID_BITS;
}

// Must come before any use of tableOf<RunTable> on a caller's bitmap, as storedRuns and the pool
// calls do not look at the flag themselves.
int32_t checkRunStored(const BitmapDesc* bitmap) {
  const int32_t code = checkAllocated(bitmap, ERR_INVALID_PARAMETER);
  return code == SUCCESS && !isRunStored(*bitmap) ? ERR_INVALID_PARAMETER : code;
}

bool holdsPixels(const BitmapDesc& bitmap, uint32_t row, uint32_t column, uint32_t count) {
  // Compared by subtraction, so that a huge count cannot wrap column + count around. It relies on
  // holdsBytes having turned down a column past the width.
  return storage::holdsBytes(bitmap, row, column, 0) && count <= bitmap.width - column;
}

// Moves stretches of rows between run lists and a 1-bit bitmap in any storage.
class RunAccess {
 public:
  // One object can serve many rows, with a single lock and a single buffer. packed_ takes its
  // address from ownRow_, so ownRow_ has to be declared before it. Bitmaps stored as runs need no
  // packed row.
  RunAccess(const BitmapDesc& bitmap, uint8_t* workRow)
      : lock_(bitmap),
        ownRow_(workRow || isRunStored(bitmap) ? 0 : bitmap.bytesPerLine),
        packed_(workRow ? workRow : ownRow_.data()) {}

  int32_t append(RunList& list, const BitmapDesc& bitmap, uint32_t row, uint32_t column, uint32_t count) {
    if (isRunStored(bitmap)) {
      appendRuns(list, storedRuns(bitmap, row), column, count);
      return SUCCESS;
    }
    const int32_t code = readPacked(bitmap, row, column, count);
    // The bytes read start at the one that holds the column, hence the bit offset: for column 10
    // and count 10 two bytes are read, and the stretch starts at bit 2.
    if (code == SUCCESS) appendBits(list, packed_, column % 8, count);
    return code;
  }

  int32_t get(RunRecord& record, const BitmapDesc& bitmap, uint32_t row, uint32_t column, uint32_t count) {
    // The list is reused from row to row and must start empty.
    list_.clear();
    if (const int32_t code = append(list_, bitmap, row, column, count); code != SUCCESS) return code;
    // The count is set before runs() is asked for, so that the record describes the new runs and
    // next() leads past them.
    record.count = list_.size();
    std::ranges::copy(list_, record.runs().begin());
    return SUCCESS;
  }

  // Replaces `count` pixels from `column` on and keeps the rest of the row. In packed storage the
  // bytes are read first, because the first and last may hold pixels outside the stretch.
  int32_t put(BitmapDesc& bitmap, RunSpan runs, uint32_t row, uint32_t column, uint32_t count) {
    if (isRunStored(bitmap)) {
      return storage::spliceRuns(bitmap, row, column, count, [&](RunList& list) { appendRuns(list, runs, 0, count); });
    }
    if (const int32_t code = readPacked(bitmap, row, column, count); code != SUCCESS) return code;
    expandRuns(runs, 0, count, packed_, column % 8);
    const uint32_t bytes = bytesHolding(1, column, count);
    return transferCode(imgPutBitmapRowPart(&bitmap, packed_, row, column, bytes), bytes);
  }

 private:
  int32_t readPacked(const BitmapDesc& bitmap, uint32_t row, uint32_t column, uint32_t count) {
    const uint32_t bytes = bytesHolding(1, column, count);
    return transferCode(imgGetBitmapRowPart(&bitmap, packed_, row, column, bytes), bytes);
  }

  StorageLock lock_;
  std::vector<uint8_t> ownRow_;
  uint8_t* packed_;
  RunList list_;
};

// Keeps dataSize in step with the pool. A result of 0, as distinct from SUCCESS, tells that the
// pool did not change.
int32_t afterPoolChange(BitmapDesc& bitmap, bool changed) {
  bitmap.dataSize = tableOf<RunTable>(bitmap).pool.size();
  return changed ? SUCCESS : 0;
}

}  // namespace

RunSpan storedRuns(const BitmapDesc& bitmap, uint32_t row) { return tableOf<RunTable>(bitmap).runsOf(row); }

// Exchanges the two table entries; the runs themselves are not copied. Neither the storage nor the
// row numbers are checked here.
void swapStoredRuns(BitmapDesc& bitmap, uint32_t row, uint32_t otherRow) {
  auto& rows = tableOf<RunTable>(bitmap).rows;
  std::swap(rows[row], rows[otherRow]);
}

int32_t WINAPI imgGetRowRuns(const BitmapDesc* bitmap, uint8_t* workRow, RunRecord* out, uint32_t row, uint32_t column,
                             uint32_t count) {
  if (const int32_t code = checkBilevel(bitmap, out); code != SUCCESS) return code;
  if (!holdsPixels(*bitmap, row, column, count)) return ERR_INVALID_PARAMETER;
  const int32_t code = guarded([&] { return RunAccess(*bitmap, workRow).get(*out, *bitmap, row, column, count); });
  // Success is reported as the number of pixels covered, not the number of runs.
  return code == SUCCESS ? static_cast<int32_t>(count) : code;
}

int32_t WINAPI imgPutRowRuns(BitmapDesc* bitmap, uint8_t* workRow, const RunRecord* record, uint32_t row,
                             uint32_t column, uint32_t count) {
  if (const int32_t code = checkBilevel(bitmap, record); code != SUCCESS) return code;
  if (!holdsPixels(*bitmap, row, column, count)) return ERR_INVALID_PARAMETER;
  return guarded([&] { return RunAccess(*bitmap, workRow).put(*bitmap, record->runs(), row, column, count); });
}

int32_t WINAPI imgGetRowsAsRuns(const BitmapDesc* bitmap, uint8_t* workRow, RunRecord* out, uint32_t firstRow,
                                uint32_t rowCount) {
  if (const int32_t code = checkBilevel(bitmap, out); code != SUCCESS) return code;
  // Rows past the bottom are left out: with height 100, 20 rows from row 90 give 10 records. The
  // sum is made in 64 bits so that it cannot wrap.
  const int64_t end = std::min<int64_t>(int64_t{firstRow} + rowCount, bitmap->height);
  return guarded([&] {
    RunAccess access(*bitmap, workRow);
    // Records differ in length, so the next one can be found only once this one has been filled.
    for (uint32_t row = firstRow; row < end; ++row, out = out->next()) {
      if (const int32_t code = access.get(*out, *bitmap, row, 0, bitmap->width); code != SUCCESS) return code;
    }
    return SUCCESS;
  });
}

int32_t WINAPI imgPutRowsFromRuns(BitmapDesc* bitmap, uint8_t* workRow, const RunRecord* records, uint32_t firstRow,
                                  uint32_t rowCount) {
  if (const int32_t code = checkBilevel(bitmap, records); code != SUCCESS) return code;
  const int64_t end = int64_t{firstRow} + rowCount;
  // Unlike the reading call, this one refuses a range that runs past the bottom, before any row is
  // changed.
  if (end > bitmap->height) return ERR_INVALID_PARAMETER;
  return guarded([&] {
    RunAccess access(*bitmap, workRow);
    for (uint32_t row = firstRow; row < end; ++row, records = records->next()) {
      if (const int32_t code = access.put(*bitmap, records->runs(), row, 0, bitmap->width); code != SUCCESS) {
        // Rows stored before the failure stay as they are.
        return code;
      }
    }
    return SUCCESS;
  });
}

int32_t WINAPI imgDecodeRuns(const RunRecord* record, uint8_t* row, uint32_t column, uint32_t count) {
  if (!record || !row) return ERR_INVALID_PARAMETER;
  // Bits that expandRuns does not write stay 0, such as those after the last pixel: 10 pixels take
  // 2 bytes and leave 6 bits over. `column` counts within the record, while the output starts at
  // the first bit of `row`.
  std::fill_n(row, packedBytes(count, 1), 0);
  expandRuns(record->runs(), column, count, row, 0);
  return SUCCESS;
}

int32_t WINAPI imgDecodeRunRows(const RunRecord* records, uint8_t* rows, uint32_t width, uint32_t rowCount) {
  if (!records || !rows) return ERR_INVALID_PARAMETER;
  // The output rows are padded, so the buffer needs rowCount times this stride.
  const auto stride = static_cast<size_t>(paddedRowBytes(width, 1));
  for (uint32_t row = 0; row < rowCount; ++row, records = records->next(), rows += stride) {
    std::fill_n(rows, stride, 0);
    expandRuns(records->runs(), 0, width, rows, 0);
  }
  return SUCCESS;
}

int32_t WINAPI imgReverseCompressedRow(BitmapDesc* bitmap, uint32_t row) {
  if (const int32_t code = checkRunStored(bitmap); code != SUCCESS) return code;
  if (!holdsPixels(*bitmap, row, 0, 0)) return ERR_INVALID_PARAMETER;
  // The stored runs cover the whole width, or there are none and the row is its own mirror image.
  const RunSpan runs = storedRuns(*bitmap, row);
  if (runs.empty()) return SUCCESS;
  return guarded([&] {
    return storage::spliceRuns(*bitmap, row, 0, bitmap->width, [&](RunList& list) {
      // Runs 3, 5, 2 become 2, 5, 3. The bit is passed along with each length because, with an
      // even number of runs, the mirrored row begins with 1 bits.
      for (size_t i = runs.size(); i-- > 0;) appendRun(list, i % 2 == 1, runs[i]);
    });
  });
}

// Builds the target row as fill, source pixels, fill. The source may be in any storage, but the
// target must be stored as runs.
int32_t WINAPI imgCopyCompressedRowShifted(BitmapDesc* target, const BitmapDesc* source, uint32_t row, int32_t offset,
                                           uint32_t fillBit) {
  if (const int32_t code = checkRunStored(target); code != SUCCESS) return code;
  if (const int32_t code = checkBilevel(source, target); code != SUCCESS) return code;
  if (!holdsPixels(*target, row, 0, 0) || !holdsPixels(*source, row, 0, 0)) return ERR_INVALID_PARAMETER;
  const int32_t start = std::clamp(offset, 0, target->width);
  // `end` is never below `start`, so the three parts always add up to the target's width. With
  // width 100, a source of 80 and offset -30, they are 0, 50 and 50, and the source is read from
  // column 30. A source that lies wholly outside leaves only fill.
  const auto end = static_cast<int32_t>(std::clamp<int64_t>(int64_t{offset} + source->width, start, target->width));
  return guarded([&] {
    RunList list;
    appendRun(list, fillBit != 0, start);
    if (start < end) {
      const int32_t code = RunAccess(*source, nullptr).append(list, *source, row, start - offset, end - start);
      if (code != SUCCESS) return code;
    }
    appendRun(list, fillBit != 0, target->width - end);
    // The row is complete in the list before the target is changed, so a failed read leaves the
    // target as it was.
    return storage::storeRuns(*target, row, list);
  });
}

// Takes one column as runs and adds one pixel to each accumulator, so there must be as many
// accumulators as the target has rows. A column of runs 2, 3 gives accumulators 0 and 1 a 0 bit,
// and 2 to 4 a 1 bit.
int32_t WINAPI imgAccumulateColumnRuns(BitmapDesc* target, RunAccumulator* accumulators, const uint16_t* runs,
                                       uint32_t count) {
  if (const int32_t code = checkRunStored(target); code != SUCCESS) return code;
  if (!accumulators || (!runs && count > 0)) return ERR_INVALID_PARAMETER;
  return guarded([&] {
    forEachRun({runs, count}, 0, target->height, [&](bool bit, uint32_t length) {
      for (; length > 0; --length, ++accumulators) appendRun(accumulators->runs, bit, 1);
    });
    return SUCCESS;
  });
}

// Stores each accumulator's runs in the row it names. Each row is put at full width, so a column
// should have been accumulated for every pixel of that width.
int32_t WINAPI imgFlushColumnRuns(BitmapDesc* target, RunAccumulator* accumulators) {
  if (const int32_t code = checkRunStored(target); code != SUCCESS) return code;
  if (!accumulators) return ERR_INVALID_PARAMETER;
  return guarded([&] {
    RunAccess access(*target, nullptr);
    for (RunAccumulator& each : std::span(accumulators, target->height)) {
      if (!holdsPixels(*target, each.row, 0, 0)) return ERR_INVALID_PARAMETER;
      if (const int32_t code = access.put(*target, each.runs, each.row, 0, target->width); code != SUCCESS) return code;
      // Emptied once stored, ready for a new set of columns. After a failure the accumulators not
      // yet reached still hold their runs.
      each.runs = RunList();
    }
    return SUCCESS;
  });
}

int32_t WINAPI imgCompactRunPool(BitmapDesc* bitmap) {
  if (const int32_t code = checkRunStored(bitmap); code != SUCCESS) return code;
  // The function argument is evaluated first, so afterPoolChange reads the size that the pool has
  // after compacting.
  return afterPoolChange(*bitmap, tableOf<RunTable>(*bitmap).pool.compact());
}

int32_t WINAPI imgReserveRunPool(BitmapDesc* bitmap, uint32_t bytes) {
  if (const int32_t code = checkRunStored(bitmap); code != SUCCESS) return code;
  return afterPoolChange(*bitmap, tableOf<RunTable>(*bitmap).pool.reserve(bytes));
}

}  // namespace vexo
