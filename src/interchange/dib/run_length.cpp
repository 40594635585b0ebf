/*
 * Expands run-length coded data one row per call of decodeRow, which clears the row and then
 * follows byte pairs until one ends it. The column, the rows still to skip and the finished flag
 * last from call to call, so rows must be asked for in stored order.
 */
#include "interchange/dib/run_length.h"

#include <algorithm>
#include <bit>

#include "platform/row_layout.h"

namespace vexo::interchange {
namespace {

// What follows a count of 0. Any other value is the number of literal pixels.
enum Escape : uint8_t { kEndOfRow = 0, kEndOfBitmap = 1, kDelta = 2 };

}  // namespace

void RunLengthDecoder::repeat(std::span<uint8_t> row, uint8_t pixels, uint32_t count) {
  const uint64_t end = std::min(column_ + count, uint64_t{row.size()} * 8 / bits_);
  for (uint64_t x = column_; x < end; ++x) {
    // The high half goes first: 0xA5 is turned to 0x5A, whose low four bits give A, and the next
    // turn gives 5.
    if (bits_ == 4) pixels = std::rotl(pixels, 4);
    setSample(row.data(), static_cast<size_t>(x), bits_, pixels);
  }
  column_ += count;
}

bool RunLengthDecoder::obeyEscape(std::span<uint8_t> row, uint8_t escape) {
  switch (escape) {
    case kEndOfRow: column_ = 0; return false;
    case kEndOfBitmap: finished_ = true; return false;
    case kDelta: {
      column_ += reader_.byte();
      const uint32_t rows = reader_.byte();
      // A delta of 3 rows ends this row and leaves the next two at 0. The column is kept for the
      // row after them.
      if (rows > 0) rowsToSkip_ = rows - 1;
      return rows == 0;
    }
    default: {
      const uint32_t perByte = 8 / bits_;
      for (uint32_t done = 0; done < escape; done += perByte) {
        repeat(row, reader_.byte(), std::min(perByte, escape - done));
      }
      // Pairs start at even offsets: a pair and three literal bytes make 5, so one more is
      // skipped.
      reader_.skip((size_ - reader_.remaining()) % 2);
      return true;
    }
  }
}

void RunLengthDecoder::decodeRow(std::span<uint8_t> row) {
  std::ranges::fill(row, 0);
  if (finished_) return;
  if (rowsToSkip_ > 0) {
    --rowsToSkip_;
    return;
  }
  // Past the end the reader gives zeros, which end the row.
  for (bool goesOn = true; goesOn;) {
    const uint8_t count = reader_.byte();
    const uint8_t value = reader_.byte();
    if (count > 0) {
      repeat(row, value, count);
    } else {
      goesOn = obeyEscape(row, value);
    }
  }
}

}  // namespace vexo::interchange
