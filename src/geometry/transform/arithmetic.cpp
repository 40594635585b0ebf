#include "geometry/transform/arithmetic.h"

#include <array>
#include <bit>
#include <cmath>

#include "kernel/bitmap/dimensions.h"

namespace vexo {
namespace {

constexpr auto kBitCounts = [] {
  std::array<uint8_t, UINT8_MAX + 1> counts{};
  for (uint32_t byte = 0; byte < counts.size(); ++byte) counts[byte] = static_cast<uint8_t>(std::popcount(byte));
  return counts;
}();

}  // namespace

BOOL WINAPI geoDeriveSize(int32_t* width, int32_t* height, int32_t refWidth, int32_t refHeight) {
  if (!width || !height || *width < 0 || *height < 0 || (*width == 0 && *height == 0)) return FALSE;
  if (*width == 0) {
    *width = mulDiv(*height, refWidth, refHeight);
  } else if (*height == 0) {
    *height = mulDiv(*width, refHeight, refWidth);
  }
  return *width > 0 && *height > 0;
}

// A double's root is correctly rounded, and has digits enough to tell every 32-bit square from its neighbours.
uint32_t WINAPI geoIntSqrt(uint32_t n) { return static_cast<uint32_t>(std::sqrt(static_cast<double>(n))); }

const uint8_t* WINAPI geoGetBitCountTable() { return kBitCounts.data(); }

}  // namespace vexo
