// The kernel's nearest-colour search with a memory of its recent answers, and a short way to the gray ramp.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kernel/palette/color_search.h"
#include "kernel/palette/color_value.h"

namespace vexo::color {

// The level of the 256-level gray ramp nearest to a colour, whatever the order of its channels. The squared distance is
// least at the level nearest to their mean, which is never half-way between two levels.
constexpr uint8_t nearestRampLevel(uint32_t first, uint32_t second, uint32_t third) {
  return static_cast<uint8_t>((first + second + third + 1) / 3);
}

class PaletteMatcher {
 public:
  // The palette is borrowed.
  void setPalette(std::span<const RGBQUAD> palette) {
    palette_ = palette;
    isGrayRamp_ = palette.size() == kLevels;
    for (uint32_t level = 0; isGrayRamp_ && level < kLevels; ++level) isGrayRamp_ = isLevel(palette[level], level);
    // Black's answer is true in every slot, which saves a mark for the empty ones.
    if (!isGrayRamp_) answers_.fill(search({}));
  }

  bool isGrayRamp() const { return isGrayRamp_; }

  uint8_t nearest(RGBQUAD color) {
    if (isGrayRamp_) return nearestRampLevel(color.rgbRed, color.rgbGreen, color.rgbBlue);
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

  static constexpr uint32_t kLevels = 256;

  static bool isLevel(RGBQUAD entry, uint32_t level) {
    return entry.rgbRed == level && entry.rgbGreen == level && entry.rgbBlue == level;
  }

  std::span<const RGBQUAD> palette_;
  bool isGrayRamp_ = false;
  std::array<uint32_t, 1 << kSlotBits> answers_;  // a whole colour above its index; filled by setPalette
};

}  // namespace vexo::color
