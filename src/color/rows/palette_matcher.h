// The kernel's nearest-colour search with a memory of its recent answers.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kernel/palette/color_search.h"
#include "kernel/palette/color_value.h"

namespace vexo::color {

class PaletteMatcher {
 public:
  // The palette is borrowed.
  void setPalette(std::span<const RGBQUAD> palette) {
    palette_ = palette;
    // Black's answer is true in every slot, which saves a mark for the empty ones.
    answers_.fill(search({}));
  }

  uint8_t nearest(RGBQUAD color) {
    constexpr uint32_t kGoldenRatio = 0x9E3779B1;
    const uint32_t key = colorValueOf(color);
    uint32_t& answer = answers_[key * kGoldenRatio >> (32 - kSlotBits)];
    if (answer >> 8 != key) answer = key << 8 | search(color);
    return static_cast<uint8_t>(answer);
  }

 private:
  static constexpr int kSlotBits = 11;

  uint32_t search(RGBQUAD color) const {
    return findNearestColor(palette_.data(), static_cast<uint32_t>(palette_.size()), color);
  }

  std::span<const RGBQUAD> palette_;
  std::array<uint32_t, 1 << kSlotBits> answers_;  // a whole colour above its index; filled by setPalette
};

}  // namespace vexo::color
