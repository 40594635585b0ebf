// Rows of 1-bit bitmaps as runs. Bitmaps that are stored so are never expanded on the way.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kernel/descriptor/descriptor.h"
#include "kernel/storage/run_list.h"

namespace vexo {

// The head of a record: its runs follow it, and the next row's record may follow them.
#pragma pack(push, 2)
struct RunRecord {
  uint32_t count;

  std::span<uint16_t> runs() { return {reinterpret_cast<uint16_t*>(this + 1), count}; }
  RunSpan runs() const { return {reinterpret_cast<const uint16_t*>(this + 1), count}; }
  RunRecord* next() { return reinterpret_cast<RunRecord*>(runs().data() + count); }
  const RunRecord* next() const { return reinterpret_cast<const RunRecord*>(runs().data() + count); }
};
#pragma pack(pop)

// Room for the records of any `rows` rows of `width` pixels.
class RunBuffer {
 public:
  explicit RunBuffer(uint32_t width, uint32_t rows = 1) : words_((size_t{width} + kWordsBesidePixels) * rows) {}

  RunRecord* get() { return reinterpret_cast<RunRecord*>(words_.data()); }
  RunRecord* operator->() { return get(); }

 private:
  static constexpr size_t kWordsBesidePixels = 3;  // the count, and an empty first run
  std::vector<uint16_t> words_;
};

// For any storage. `workRow` is null or has (width + 7) / 8 bytes. The first function gives `count`.
int32_t WINAPI imgGetRowRuns(const BitmapDesc* bitmap, uint8_t* workRow, RunRecord* out, uint32_t row, uint32_t column,
                             uint32_t count);
int32_t WINAPI imgPutRowRuns(BitmapDesc* bitmap, uint8_t* workRow, const RunRecord* record, uint32_t row,
                             uint32_t column, uint32_t count);

// The first stops at the last row; the second refuses to go past it.
int32_t WINAPI imgGetRowsAsRuns(const BitmapDesc* bitmap, uint8_t* workRow, RunRecord* out, uint32_t firstRow,
                                uint32_t rowCount);
int32_t WINAPI imgPutRowsFromRuns(BitmapDesc* bitmap, uint8_t* workRow, const RunRecord* records, uint32_t firstRow,
                                  uint32_t rowCount);

// Expand into (count + 7) / 8 bytes, and into padded rows.
int32_t WINAPI imgDecodeRuns(const RunRecord* record, uint8_t* row, uint32_t column, uint32_t count);
int32_t WINAPI imgDecodeRunRows(const RunRecord* records, uint8_t* rows, uint32_t width, uint32_t rowCount);

// The rest is for bitmaps that are stored as runs.

// Valid until the next write. A row that was never written has no runs. Neither function checks its arguments.
RunSpan storedRuns(const BitmapDesc& bitmap, uint32_t row);
void swapStoredRuns(BitmapDesc& bitmap, uint32_t row, uint32_t otherRow);

int32_t WINAPI imgReverseCompressedRow(BitmapDesc* bitmap, uint32_t row);

// Copies a row of any 1-bit source into the same row of the target, `offset` columns in, with `fillBit` around it.
int32_t WINAPI imgCopyCompressedRowShifted(BitmapDesc* target, const BitmapDesc* source, uint32_t row, int32_t offset,
                                           uint32_t fillBit);

// Builds one target row from left to right. A quarter turn has one for each target row, in the order of its choice.
struct RunAccumulator {
  uint32_t row = 0;
  RunList runs;
};

// Appends pixel i of the runs to accumulator i; the flush stores each accumulator's row.
int32_t WINAPI imgAccumulateColumnRuns(BitmapDesc* target, RunAccumulator* accumulators, const uint16_t* runs,
                                       uint32_t count);
int32_t WINAPI imgFlushColumnRuns(BitmapDesc* target, RunAccumulator* accumulators);

// Trim and grow the pool that holds the runs. They give 1, 0 when that cannot be done, or an error code.
int32_t WINAPI imgCompactRunPool(BitmapDesc* bitmap);
int32_t WINAPI imgReserveRunPool(BitmapDesc* bitmap, uint32_t bytes);

}  // namespace vexo
