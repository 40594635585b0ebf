// The BI_RLE4 and BI_RLE8 encodings.
#pragma once

#include <cstdint>
#include <span>

#include "platform/bytes.h"

namespace vexo::interchange {

// No data is wrong to it: pixels past the end of a row are dropped, and those that the data never reach are 0.
class RunLengthDecoder {
 public:
  RunLengthDecoder(std::span<const uint8_t> data, uint32_t bits) : reader_(data), size_(data.size()), bits_(bits) {}

  // Writes the whole of the next row.
  void decodeRow(std::span<uint8_t> row);

 private:
  // Gives whether the row goes on.
  bool obeyEscape(std::span<uint8_t> row, uint8_t escape);

  // Writes `count` pixels that take turns among those of one byte.
  void repeat(std::span<uint8_t> row, uint8_t pixels, uint32_t count);

  ByteReader reader_;
  size_t size_;
  uint32_t bits_;
  uint64_t column_ = 0;
  uint32_t rowsToSkip_ = 0;
  bool finished_ = false;
};

}  // namespace vexo::interchange
