// Counting the ink, which is the black pixels, of a black-and-white bitmap under each destination pixel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "display/painters/line_frame.h"
#include "kernel/pixels/runs.h"

namespace vexo {

// Stored columns or rows: at least one, and all inside the bitmap.
struct PixelSpan {
  int32_t first;
  int32_t end;

  int32_t size() const { return end - first; }
};

// The value of a black pixel.
inline bool inkBitOf(PaintMethod method) {
  return method == PAINT_MONO_GRAY_INVERSE || method == PAINT_MONO_BILEVEL_INVERSE;
}

// What each painted column covers, and what one line does. An enlarged pixel covers the one under its start.
std::vector<PixelSpan> columnSpans(const LineFrame& frame, const BitmapDesc& bitmap);
PixelSpan rowSpan(const LineFrame& frame, const BitmapDesc& bitmap, int32_t line);

// Reads rows as runs, so a row costs as much as it has changes of colour.
class InkReader {
 public:
  InkReader(const PaintJob& job, PixelSpan columns);

  int32_t read(int32_t row);

  // Adds the ink that the row last read has in each span. Neither end of a span lies before that of the one before it.
  void addInk(std::span<const PixelSpan> spans, std::span<uint64_t> counts);

 private:
  const BitmapDesc& bitmap_;
  bool inkBit_;
  PixelSpan columns_;
  std::vector<uint8_t> workRow_;
  RunBuffer runs_;
};

}  // namespace vexo
