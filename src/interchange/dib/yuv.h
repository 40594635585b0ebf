// The YUV layouts in which video devices deliver frames.
#pragma once

#include <array>
#include <cstdint>

#include "interchange/dib/layout.h"

namespace vexo::interchange {

// A row is made of groups of pixels. These are the places, within a group's bytes, of each pixel's three samples.
struct YuvPacking {
  uint32_t pixels;
  uint32_t bytes;
  std::array<uint8_t, 8> y, u, v;
};

struct YuvFormat {
  enum class Range { studio, full };
  enum class Planes { none, uFirst, vFirst };

  uint32_t fourCC;
  uint32_t bitCount;
  Range range;
  const YuvPacking* packing = nullptr;
  bool mayBeTopDown = false;  // the others are bottom-up whatever the sign of the height
  Planes planes = Planes::none;
  uint32_t chromaStep = 1;  // one sample of a chroma plane serves so many pixels each way

  bool accepts(const Dib& dib) const;
  uint64_t frameBytes(const Dib& dib) const;

  // Writes one row of an accepted frame as blue, green and red bytes.
  void decodeRow(const Dib& dib, const uint8_t* frame, uint32_t row, uint8_t* out) const;
};

// Null for any other compression.
const YuvFormat* findYuvFormat(uint32_t compression);

}  // namespace vexo::interchange
