// The rows of a 1-bit bitmap as runs in a pool.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/storage/run_list.h"
#include "kernel/storage/run_pool.h"
#include "kernel/storage/storage.h"

namespace vexo::storage {

struct RunTable {
  struct Row {
    RunPool::Offset block = RunPool::kNoBlock;
    uint32_t count = 0;
  };

  RunPool pool;
  std::vector<Row> rows;
  RunList scratch;  // where a row's new runs are built

  RunSpan runsOf(uint32_t row) const {
    return rows[row].count > 0 ? RunSpan(pool.runsIn(rows[row].block), rows[row].count) : RunSpan();
  }
};

int32_t allocateRunRows(BitmapDesc& bitmap);

// The runs must not lie in the pool. A failure leaves the row as it was.
int32_t storeRuns(BitmapDesc& bitmap, uint32_t row, RunSpan runs);

// Replaces `count` pixels from `column` on by those that `append` adds to a run list.
template <class Append>
int32_t spliceRuns(BitmapDesc& bitmap, uint32_t row, uint32_t column, uint32_t count, Append&& append) {
  auto& table = tableOf<RunTable>(bitmap);
  table.scratch.clear();
  appendRuns(table.scratch, table.runsOf(row), 0, column);
  append(table.scratch);
  appendRuns(table.scratch, table.runsOf(row), column + count, bitmap.width - column - count);
  return storeRuns(bitmap, row, table.scratch);
}

}  // namespace vexo::storage
