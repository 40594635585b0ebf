// Moving gray levels between the sizes and places that they have in samples.
#pragma once

#include <cstdint>

#include "kernel/descriptor/bit_range.h"

namespace vexo::color {

constexpr uint32_t fullScale(uint32_t bits) { return (1u << bits) - 1; }

// Brings a value from 0 to `mask` up to 0 to `full`. One that has enough bits already stays as it is.
constexpr uint32_t stretched(uint32_t value, uint32_t mask, uint32_t full) {
  return mask < full ? value * full / mask : value;
}

// The value in a range, stretched likewise.
inline uint32_t levelIn(BitRange range, uint32_t sample, uint32_t full) {
  return stretched(range.valueOf(sample), range.mask, full);
}

// The sample whose range holds the top bits of a value that has `bits`, no fewer than the range.
inline uint32_t placeTopBits(BitRange range, uint32_t value, uint32_t bits) {
  return value >> (bits - range.count) << range.shift;
}

// The sample whose range holds an 8-bit level, scaled to fill it.
inline uint32_t placeScaled(BitRange range, uint32_t level) { return level * range.mask / UINT8_MAX << range.shift; }

// The same, except that a narrower range takes the level's top bits.
inline uint32_t placeLevel(BitRange range, uint32_t level) {
  return range.count > 8 ? placeScaled(range, level) : placeTopBits(range, level, 8);
}

}  // namespace vexo::color
