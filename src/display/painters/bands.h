// The one way from a painter to a device: lines are gathered into bands, turned upright and drawn pixel for pixel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "display/painters/line_frame.h"

namespace vexo {

// The most that the lines of one band take, unless a single line is longer.
inline constexpr uint32_t kMaxBandBytes = 0x40000;

// The pixels of a DIB, and what they stand for.
struct DibFormat {
  int32_t bits;
  bool paletteIndices = false;
  uint32_t colorCount = 0;
  std::array<RGBQUAD, kMaxPaletteColors> colors{};
};

// For pixels that the job's method has made: indices where the display mode asks for them, else the method's colours.
DibFormat dibFormatFor(const PaintJob& job, int32_t bits);

// The thread's working header, filled for one paint.
class WorkingDib {
 public:
  WorkingDib(const PaintDevice& device, const DibFormat& format);
  WorkingDib(const WorkingDib&) = delete;
  WorkingDib& operator=(const WorkingDib&) = delete;

  // All of a DIB of this size. A negative height means rows from the top down.
  DibPiece piece(const uint8_t* bits, int32_t width, int32_t height, const RECT& target);

 private:
  DibInfo spare_;  // for a thread that has no record
  DibInfo& info_;
  bool paletteIndices_;
};

// Writes the painted pixels of a line, and may spoil a few bytes after them. Gives SUCCESS or a code that ends the
// paint.
using LineMaker = std::function<int32_t(int32_t line, uint8_t* pixels)>;

// Paints all the frame's lines, which are not none. 24-bit pixels go through the paint LUT on their way. The lines of a
// band are asked for in rising order.
int32_t paintBands(const PaintJob& job, const LineFrame& frame, const DibFormat& format, const LineMaker& makeLine);

}  // namespace vexo
