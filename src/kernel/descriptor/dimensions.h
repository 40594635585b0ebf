// Arithmetic on the sizes, columns and rectangles of bitmaps.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

// value * numerator / denominator, rounded half away from zero. -1 for a zero denominator or a result past 32 bits.
int32_t mulDiv(int32_t value, int32_t numerator, int32_t denominator);

// The offset in its row of the byte in which pixel number `pixels` starts.
uint32_t WINAPI imgBytesForPixels(int32_t bitsPerPixel, uint32_t pixels);

// The number of bytes that the pixels from `column` on have bits in.
constexpr uint32_t bytesHolding(int32_t bitsPerPixel, uint32_t column, uint32_t pixels = 1) {
  const uint64_t firstBit = uint64_t{column} * bitsPerPixel;
  return static_cast<uint32_t>((firstBit % 8 + uint64_t{pixels} * bitsPerPixel + 7) / 8);
}

// The bytes of an image of padded rows; 0 when they pass 32 bits.
uint32_t WINAPI imgCalcImageSize(uint32_t width, uint32_t height, uint32_t bits);

// Describes a DIB of 1, 4, 8 or 24 bits, whichever suits `bits`. Gives its image size.
uint32_t WINAPI imgFillBitmapInfoHeader(BITMAPINFOHEADER* header, uint32_t width, uint32_t height, int32_t bits);

// True when the intersection, which `out` receives either way, is not empty. `out` may be `a` or `b`.
BOOL WINAPI imgIntersectRect(RECT* out, const RECT* a, const RECT* b);

}  // namespace vexo
