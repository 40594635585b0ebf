/*
 * Finds a stretch of a stored row, by address where the rows lie in memory, and otherwise by
 * copying it into a buffer of one row.
 */
#include "display/painters/source_rows.h"

#include <algorithm>

#include "kernel/descriptor/dimensions.h"
#include "kernel/pixels/rows.h"

namespace vexo {

const uint8_t* dspBufferPixelAddress(const uint8_t* rows, uint32_t bytesPerLine, int32_t bits, int32_t rowIndex,
                                     int32_t column) {
  return rows + size_t{bytesPerLine} * rowIndex + imgBytesForPixels(bits, column);
}

SourceRows::SourceRows(const PaintJob& job)
    : bitmap_(job.bitmap),
      memory_(job.buffer.value_or(RowBufferSource{flatPixels(job.bitmap), 0, job.bitmap.height})),
      buffer_(memory_.rows ? 0 : job.bitmap.bytesPerLine) {}

const uint8_t* SourceRows::read(int32_t row, int32_t first, int32_t end) {
  const int32_t bits = bitmap_.bitsPerPixel;
  // With a first row of 100 and 50 rows held, row 97 is read at index 0 and row 160 at index 49.
  const auto index =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{row} - memory_.firstRow, 0, memory_.rowCount - 1));
  first -= phaseOf(first, bits);
  if (memory_.rows) return dspBufferPixelAddress(memory_.rows, bitmap_.bytesPerLine, bits, index, first);

  const uint32_t bytes = bytesHolding(bits, first, end - first);
  const int32_t result = imgGetBitmapRowPart(&bitmap_, buffer_.data(), index, first, bytes);
  // A short read counts as a failure too; having no code of its own, it is reported as
  // ERR_FILE_READ.
  if (result == static_cast<int32_t>(bytes)) return buffer_.data();
  error_ = result < 0 ? result : ERR_FILE_READ;
  return nullptr;
}

}  // namespace vexo
