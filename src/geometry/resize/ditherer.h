// Reduces the working rows of a resample to palette indices.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "geometry/resize/row_scaler.h"
#include "kernel/descriptor/descriptor.h"
#include "kernel/palette/palette.h"

namespace vexo::resize {

class Ditherer {
 public:
  // Colours are blue first. The palette is copied, and an empty one is the built-in one of that many bits.
  Ditherer(WorkingFormat format, uint32_t method, std::span<const RGBQUAD> palette, int32_t bits);
  Ditherer(const Ditherer&) = delete;
  Ditherer& operator=(const Ditherer&) = delete;
  ~Ditherer();

  // Starts afresh, unless the width is the present one.
  int32_t setWidth(int32_t width);
  int32_t dither(const uint8_t* row, uint8_t* indices);

 private:
  BitmapDesc rows_;
  std::array<RGBQUAD, kMaxPaletteColors> grays_{};
  std::array<RGBQUAD, kMaxPaletteColors> palette_{};
  uint32_t colors_;
  int32_t bits_;
};

}  // namespace vexo::resize
