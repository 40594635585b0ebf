// Colours in one word: 0x00BBGGRR, a palette index, or a 16-bit gray level.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

inline constexpr uint32_t COLOR_FORM_MASK = 0xFF000000;
inline constexpr uint32_t COLOR_INDEX = 0x01000000;
inline constexpr uint32_t COLOR_LEVEL_12 = 0x02000000;  // a 16-bit level, for filling 12-bit rows only
inline constexpr uint32_t COLOR_GRAY_LEVEL = 0x04000000;
inline constexpr uint32_t COLOR_INVALID = 0x80000000;

inline constexpr uint32_t kMaxGrayLevel = 0xFFFF;

constexpr bool isIndexColor(uint32_t color) { return (color & COLOR_FORM_MASK) == COLOR_INDEX; }
constexpr bool isGrayLevelColor(uint32_t color) { return (color & COLOR_GRAY_LEVEL) != 0; }

constexpr RGBQUAD rgbQuad(uint32_t red, uint32_t green, uint32_t blue) {
  return {static_cast<uint8_t>(blue), static_cast<uint8_t>(green), static_cast<uint8_t>(red), 0};
}

constexpr RGBQUAD grayQuad(uint32_t level) { return rgbQuad(level, level, level); }
constexpr uint32_t colorValueOf(RGBQUAD color) { return color.rgbBlue << 16 | color.rgbGreen << 8 | color.rgbRed; }

// The colour of an RGB value or of a gray level.
constexpr RGBQUAD quadOf(uint32_t color) {
  return isGrayLevelColor(color) ? grayQuad(color >> 8) : rgbQuad(color, color >> 8, color >> 16);
}

// Ignores the fourth byte.
constexpr bool sameColor(RGBQUAD a, RGBQUAD b) { return colorValueOf(a) == colorValueOf(b); }

// The toolkit's gray, for channels of up to 16 bits.
constexpr uint32_t grayOf(uint32_t red, uint32_t green, uint32_t blue) { return (2 * red + 5 * green + blue + 4) >> 3; }
constexpr uint8_t grayOf(RGBQUAD color) {
  return static_cast<uint8_t>(grayOf(color.rgbRed, color.rgbGreen, color.rgbBlue));
}

// An 8-bit channel as a 16-bit one.
constexpr uint16_t widenByte(uint8_t channel) { return static_cast<uint16_t>(channel * 0x0101); }

// Expresses a colour of the source, which may be null, as the target would.
uint32_t WINAPI imgTranslateColor(const BitmapDesc* target, const BitmapDesc* source, uint32_t color);

// Copies the six colour fields and their two flags, translating the fourth and the fifth.
int32_t WINAPI imgCopyColorFields(BitmapDesc* destination, const BitmapDesc* source);

}  // namespace vexo
