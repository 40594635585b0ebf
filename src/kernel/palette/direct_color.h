// Pixels that hold their own red, green and blue: 5-5-5 words, and three or four channels of 8 or 16 bits.
#pragma once

#include <cstdint>
#include <span>

#include "platform/windows_types.h"

namespace vexo {

// Repeats the top bits below, so that 31 becomes 255.
constexpr uint8_t widenFiveBits(uint32_t field) { return static_cast<uint8_t>((field & 31) << 3 | (field & 31) >> 2); }

// The top five bits of each 8-bit channel, red highest.
constexpr uint16_t packFiveBits(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint16_t>((red >> 3) << 10 | (green >> 3) << 5 | blue >> 3);
}

// At 24 and 48 bits every order but RGB and BGR is taken as wide; at the other depths every order but BGR as RGB.
void readDirectColors(const uint8_t* pixels, int32_t bits, uint32_t order, std::span<RGBQUAD> colors);

// Leaves a fourth channel as it is.
void writeDirectColor(uint8_t* pixel, int32_t bits, uint32_t order, RGBQUAD color);

}  // namespace vexo
