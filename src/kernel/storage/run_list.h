// 1-bit pixels as the lengths of alternating runs, starting with a run of 0 bits that may be empty. A run longer than
// 65535 goes on after an empty run of the other value. Pixels past the last run are 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace vexo {

using RunList = std::vector<uint16_t>;
using RunSpan = std::span<const uint16_t>;

// Calls visit(bit, length) for the runs of `count` pixels from `column` on, leaving out the empty ones.
template <class Visit>
void forEachRun(RunSpan runs, uint32_t column, uint32_t count, Visit&& visit) {
  for (size_t i = 0; i < runs.size() && count > 0; ++i) {
    const uint32_t skipped = std::min<uint32_t>(runs[i], column);
    const uint32_t length = std::min(runs[i] - skipped, count);
    column -= skipped;
    count -= length;
    if (length > 0) visit(i % 2 == 1, length);
  }
  if (count > 0) visit(false, count);
}

// These lengthen a list by one run, by a stretch of other runs, and by a stretch of packed pixels.
void appendRun(RunList& list, bool bit, uint32_t length);
void appendRuns(RunList& list, RunSpan runs, uint32_t column, uint32_t count);
void appendBits(RunList& list, const uint8_t* row, uint32_t column, uint32_t count);

// Writes `count` pixels from `column` on into a row from `rowColumn` on. The row's other bits stay.
void expandRuns(RunSpan runs, uint32_t column, uint32_t count, uint8_t* row, uint32_t rowColumn);

}  // namespace vexo
