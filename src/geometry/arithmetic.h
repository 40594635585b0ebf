// Small sums that the geometric operations share.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

constexpr int32_t saturated(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// It ends where coordinates do, if not before.
constexpr RECT rectAt(int32_t left, int32_t top, int32_t width, int32_t height) {
  return {left, top, saturated(int64_t{left} + width), saturated(int64_t{top} + height)};
}

// Completes a width or a height of 0 with the reference's aspect ratio. True when both are then positive.
BOOL WINAPI geoDeriveSize(int32_t* width, int32_t* height, int32_t refWidth, int32_t refHeight);

// Rounded down.
uint32_t WINAPI geoIntSqrt(uint32_t n);

// How many black pixels of a black-and-white source keep a scaled pixel black, when it stands for a block of `across`
// by `down` source pixels: about as many as a line one pixel thick leaves in it, and in small blocks a little less.
uint32_t blackThreshold(int32_t across, int32_t down);

// The number of 1 bits in each of the 256 bytes.
const uint8_t* WINAPI geoGetBitCountTable();

}  // namespace vexo
