// YBR_FULL: luminance and two colour differences, each over the whole range of a byte (DICOM Part 3, C.7.6.3.1.2).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace vexo {

using SampleTriple = std::array<int32_t, 3>;

namespace ybr {

inline constexpr int32_t kShift = 16;
inline constexpr int32_t kNeutral = 128;

constexpr int32_t rounded(int32_t base, int32_t fixedPoint) {
  return std::clamp(base + ((fixedPoint + (1 << (kShift - 1))) >> kShift), 0, UINT8_MAX);
}

}  // namespace ybr

constexpr SampleTriple ybrToRgb(SampleTriple pixel) {
  const int32_t y = pixel[0], cb = pixel[1] - ybr::kNeutral, cr = pixel[2] - ybr::kNeutral;
  return {ybr::rounded(y, 91881 * cr), ybr::rounded(y, -22554 * cb - 46802 * cr), ybr::rounded(y, 116130 * cb)};
}

constexpr SampleTriple rgbToYbr(SampleTriple pixel) {
  const int32_t r = pixel[0], g = pixel[1], b = pixel[2];
  return {ybr::rounded(0, 19595 * r + 38470 * g + 7471 * b),
          ybr::rounded(ybr::kNeutral, -11059 * r - 21709 * g + 32768 * b),
          ybr::rounded(ybr::kNeutral, 32768 * r - 27439 * g - 5329 * b)};
}

}  // namespace vexo
