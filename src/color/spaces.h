// Colour spaces: single colours between RGB and HSV, and buffers of pixels between any two spaces of one group.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

// In the signed spaces 16384 stands for full intensity. A hue of 256, or of 257 x 256 in 16 bits, is a full turn.
enum ColorSpace : uint32_t {
  // The 8-bit group
  CSPACE_BGR = 0,
  CSPACE_YCD = 1,  // signed words: Y, B-Y, R-Y
  CSPACE_CMYK = 2,
  CSPACE_HSV = 3,
  CSPACE_HSL = 4,  // hue, lightness, saturation
  CSPACE_YIQ = 5,  // signed words
  CSPACE_CMY = 6,

  // The 16-bit group
  CSPACE_BGR48 = 0x10,
  CSPACE_YCD48 = 0x20,
  CSPACE_YIQ48 = 0x30,
  CSPACE_HSV48 = 0x40,
  CSPACE_HSL48 = 0x50,
  CSPACE_CMY48 = 0x60,
  CSPACE_CMYK64 = 0x70,
};

// A packed HSV value has the hue in its low byte, then the saturation, then the value. Channels run from 0 to 255.
uint32_t WINAPI clrRgbToHsv(int32_t red, int32_t green, int32_t blue);
COLORREF WINAPI clrHsvToRgb(uint32_t hue, uint32_t saturation, uint32_t value);
uint32_t WINAPI clrColorRefToHsv(COLORREF color);  // keeps the top byte
COLORREF WINAPI clrHsvToColorRef(uint32_t hsv);

// Both spaces must be of one group. The buffers may overlap.
int32_t WINAPI clrConvertColorSpace(const void* source, void* destination, int32_t count, uint32_t sourceSpace,
                                    uint32_t destinationSpace);

}  // namespace vexo
