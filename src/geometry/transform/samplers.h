// The pixels of a rotation: what lies in the source along a straight walk. Private to the folder.
#pragma once

#include <array>
#include <cstdint>

#include "geometry/angles.h"
#include "kernel/descriptor/descriptor.h"
#include "kernel/pixels/held_pixel.h"

namespace vexo::geometry {

// One coordinate of a sampling point, in fixed point from the centre of pixel 0.
struct Coordinate {
  int64_t value;

  // The nearest pixel, the lower one of two.
  int64_t pixel() const { return (value + kFixedOne / 2 - 1) >> kFixedBits; }
  int32_t fractionFromPixel() const { return static_cast<int32_t>(value - pixel() * kFixedOne); }
};

// A sampling point, and its step from one pixel of the result to the next.
struct Walk {
  Coordinate x;
  Coordinate y;
  int32_t cosine;
  int32_t sine;

  Walk after(int64_t columns, int64_t rows = 0) const {
    return {{x.value + columns * cosine - rows * sine}, {y.value + columns * sine + rows * cosine}, cosine, sine};
  }
};

// How far from the nearest pixel any sampler reads.
inline constexpr int32_t kSamplerReach = 2;

// The source, or the part of it from (left, top) on that holds every pixel of it within reach of a walk.
struct SourceWindow {
  const BitmapDesc* bitmap;
  const uint8_t* pixels = nullptr;
  uint32_t stride = 0;
  int32_t left = 0;
  int32_t top = 0;
  std::array<uint8_t, kLongestPixel> fill{};  // the pixel that surrounds the source, as a row of one
};

// Makes the pixels of a row from `first` up to `end`. The walk is at the first.
using RowSampler = void (*)(const SourceWindow& source, Walk walk, uint8_t* row, uint32_t first, uint32_t end);

// For the ROTATE_ flags. Pixels that are indices into a table are never interpolated.
RowSampler samplerFor(const BitmapDesc& source, uint32_t flags);

}  // namespace vexo::geometry
