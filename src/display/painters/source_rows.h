// Stretches of the rows that a paint reads: in place where they lie in memory, through a buffer otherwise.
#pragma once

#include <cstdint>
#include <numeric>
#include <vector>

#include "display/painters/job.h"

namespace vexo {

// The pixels before `column` that share its group of whole bytes.
inline int32_t phaseOf(int32_t column, int32_t bitsPerPixel) { return column % (8 / std::gcd(bitsPerPixel, 8)); }

// The byte in which a pixel starts.
const uint8_t* dspBufferPixelAddress(const uint8_t* rows, uint32_t bytesPerLine, int32_t bits, int32_t rowIndex,
                                     int32_t column);

class SourceRows {
 public:
  explicit SourceRows(const PaintJob& job);

  // The stretch starts phaseOf(first) pixels before column `first`, and is valid until the next call. A row that is not
  // there is read as the nearest that is. Null on failure, and error() then tells why.
  const uint8_t* read(int32_t row, int32_t first, int32_t end);
  int32_t error() const { return error_; }

 private:
  const BitmapDesc& bitmap_;
  RowBufferSource memory_;  // without rows for storage that is not flat
  std::vector<uint8_t> buffer_;
  int32_t error_ = SUCCESS;
};

}  // namespace vexo
