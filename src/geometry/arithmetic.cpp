/*
 * Completes a size from an aspect ratio, takes integer roots and supplies bit counts. The
 * threshold for scaled black-and-white pixels is the root of the block's area, lowered by one for
 * small blocks.
 */
#include "geometry/arithmetic.h"

#include <array>
#include <bit>
#include <cmath>

#include "kernel/descriptor/dimensions.h"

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
  // With a reference of 640 by 480, a width of 320 and a height of 0 become 320 by 240.
  if (*width == 0) {
    *width = mulDiv(*height, refWidth, refHeight);
  } else if (*height == 0) {
    *height = mulDiv(*width, refHeight, refWidth);
  }
  return *width > 0 && *height > 0;
}

// A double's root is correctly rounded, and has digits enough to tell every 32-bit square from its neighbours.
uint32_t WINAPI geoIntSqrt(uint32_t n) { return static_cast<uint32_t>(std::sqrt(static_cast<double>(n))); }

uint32_t blackThreshold(int32_t across, int32_t down) {
  constexpr uint32_t kLargestSmallSide = 4;
  // Sides below 1 count as 1, and the 64-bit product is capped to fit the root's argument.
  const uint64_t area = static_cast<uint64_t>(std::max(across, 1)) * static_cast<uint64_t>(std::max(down, 1));
  const uint32_t side = geoIntSqrt(static_cast<uint32_t>(std::min<uint64_t>(area, UINT32_MAX)));
  // A 4 by 4 block gives 3, a 5 by 5 block gives 5, and a single pixel gives 1.
  return side > kLargestSmallSide ? side : std::max(side - 1, 1u);
}

const uint8_t* WINAPI geoGetBitCountTable() { return kBitCounts.data(); }

}  // namespace vexo
