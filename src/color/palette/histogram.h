// A histogram of 5-5-5 colours, and the cutting of it into the boxes whose means make a palette.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/windows_types.h"

namespace vexo::color {

// A run of the histogram's keys. The arrays are red, green and blue, in 5-bit units.
struct ColorBox {
  std::span<uint16_t> keys;
  std::array<uint32_t, 3> mean{};
  std::array<uint32_t, 3> variance{};

  uint32_t totalVariance() const { return variance[0] + variance[1] + variance[2]; }
  RGBQUAD meanColor() const;
};

class ColorHistogram {
 public:
  ColorHistogram();

  // Counts a row of 24-bit pixels, blue first.
  void add(const uint8_t* pixels, uint32_t width);

  // At most `colorCount` boxes, none of them empty, which share out the keys and are valid while the histogram is left
  // alone. Colours that dominate the picture get a box each, in palettes under 64 colours only with `dominantOption`.
  std::vector<ColorBox> cut(uint32_t colorCount, bool dominantOption);

 private:
  ColorBox boxOf(std::span<uint16_t> keys) const;
  bool raiseDominantKey(std::span<uint16_t> keys) const;

  std::vector<uint32_t> bins_;
  std::vector<uint16_t> keys_;  // of the bins that are not 0
};

}  // namespace vexo::color
