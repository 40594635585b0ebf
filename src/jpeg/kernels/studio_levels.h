// The levels of packed YUV video, which the encoder stretches to the full range that JFIF codes.
//
// YUY2 and UYVY carry BT.601 studio levels unless they say otherwise, and their video-information block never does:
// luma from 16 (black) to 235 (white), chroma from 16 to 240 about 128. Levels beyond those ends are clipped.
#pragma once

#include <array>
#include <cstdint>

namespace vexo::jpeg {

struct StudioLevels {
  int32_t origin;  // the studio level of full level `target`
  int32_t target;
  int32_t span;  // the studio levels that 255 full ones cover

  // (level - origin) x 255 / span + target, rounded half up and limited to a byte.
  constexpr int32_t operator()(int32_t level) const {
    const int32_t twice = 2 * (level - origin) * kFullSpan + span;
    const int32_t floored = (twice >= 0 ? twice : twice - 2 * span + 1) / (2 * span);
    return limited(floored + target);
  }

  static constexpr int32_t limited(int32_t level) { return level < 0 ? 0 : level > kFullSpan ? kFullSpan : level; }

  static constexpr int32_t kFullSpan = 255;
};

inline constexpr StudioLevels kStudioLuma{16, 0, 219}, kStudioChroma{128, 128, 224};

// Every byte's full level, for the plain kernels.
constexpr std::array<uint8_t, 256> fullLevelTable(StudioLevels levels) {
  std::array<uint8_t, 256> table{};
  for (int32_t level = 0; level < 256; ++level) table[level] = static_cast<uint8_t>(levels(level));
  return table;
}

inline constexpr std::array<uint8_t, 256> kFullLuma = fullLevelTable(kStudioLuma),
                                          kFullChroma = fullLevelTable(kStudioChroma);

// The vector kernels take d = level - origin, add d x gain / 32768 rounded half up (what 16-bit lanes multiply), add
// the target and limit the sum. Of the gains about the exact one, this finds one with which every byte comes out at
// its full level; the build fails if none does.
constexpr int32_t laneGain(StudioLevels levels) {
  constexpr int32_t kOne = 32768;
  const int32_t nearest = ((StudioLevels::kFullSpan - levels.span) * kOne + levels.span / 2) / levels.span;
  for (const int32_t gain : {nearest, nearest - 1, nearest + 1}) {
    bool exact = true;
    for (int32_t level = 0; level < 256; ++level) {
      const int32_t d = level - levels.origin, product = d * gain + kOne / 2;
      const int32_t scaled = (product >= 0 ? product : product - kOne + 1) / kOne;
      exact = exact && StudioLevels::limited(d + scaled + levels.target) == levels(level);
    }
    if (exact) return gain;
  }
  __builtin_unreachable();
}

inline constexpr int32_t kLumaLaneGain = laneGain(kStudioLuma), kChromaLaneGain = laneGain(kStudioChroma);

}  // namespace vexo::jpeg
