// The paint method's work on each line: from the bitmap's own pixels to those of a band.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/painters/job.h"
#include "display/rows/dither_rows.h"
#include "display/rows/unpackers.h"

namespace vexo {

// The depth that the job's method gives a band.
int32_t bandBitsOf(const PaintJob& job);

// For the lines of one paint, in the order in which errors are to be passed on.
class LineConverter {
 public:
  LineConverter(const PaintJob& job, int32_t width);

  // Converts the pixels from `first` on. The first of them has this position in the matrix of ordered dithering.
  void convert(uint8_t* line, const uint8_t* pixels, int32_t first, POINT matrixPosition);

 private:
  const uint8_t* narrowed(const uint8_t* pixels);

  const BitmapDesc& bitmap_;
  int32_t width_;
  UnpackRow unpack_ = nullptr;
  DitherRowConverter dither_ = nullptr;
  std::array<RGBQUAD, kMaxPaletteColors> palette_{};
  std::vector<int32_t> errors_;
  bool errorsSeeded_ = false;
  std::vector<uint16_t> narrowed_;  // empty unless the pixels have wide primaries
};

}  // namespace vexo
