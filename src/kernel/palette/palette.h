// The built-in palettes, and the palettes of bitmaps. New tables are global blocks.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

inline constexpr uint32_t kMaxPaletteColors = 256;

inline std::span<const RGBQUAD> paletteOf(const BitmapDesc& bitmap) {
  return {bitmap.palette, bitmap.palette ? bitmap.colors : 0};
}

// The built-in palette of 1 to 8 bits. For 0 bits the second gives 256 grays, and the third the 1-bit palette.
const RGBQUAD* WINAPI imgGetFixedPalette(int32_t bits);
int32_t WINAPI imgGetFixedPaletteColors(RGBQUAD* out, uint32_t bits);
RGBQUAD* WINAPI imgCopyFixedPalette(uint32_t bits);

// 0 bits mean 8.
RGBQUAD* WINAPI imgCreateGrayPalette(int32_t bits);
RGBQUAD* WINAPI imgCopyColorTable(const RGBQUAD* colors, uint32_t count);

// These do not free an earlier palette. The second gives 0 when `colors` is not the size of a built-in one.
int32_t WINAPI imgSetGrayPalette(BitmapDesc* bitmap);
int32_t WINAPI imgSetFixedPalette(BitmapDesc* bitmap);

// These do, but they keep it and give 0 when the copy cannot be made.
BOOL WINAPI imgReplaceBitmapPalette(BitmapDesc* bitmap, const RGBQUAD* colors, uint32_t count);
int32_t WINAPI imgCopyBitmapPalette(BitmapDesc* destination, const BitmapDesc* source);

// The first gives the number of entries that there were to copy; the others want them all.
uint32_t WINAPI imgGetBitmapColors(const BitmapDesc* bitmap, uint32_t start, uint32_t count, RGBQUAD* out);
int32_t WINAPI imgGetBitmapPalette(const BitmapDesc* bitmap, uint32_t start, uint32_t count, RGBQUAD* out);
int32_t WINAPI imgSetBitmapPalette(BitmapDesc* bitmap, int32_t start, uint32_t count, const RGBQUAD* colors);

// Whether the entries that both have are the same colours.
BOOL WINAPI imgIsBitmapPalette(const BitmapDesc* bitmap, const RGBQUAD* colors, uint32_t count);

enum GrayKind : int32_t {
  GRAY_NONE = 0,
  GRAY_RISING = 1,   // a ramp from black
  GRAY_FALLING = 2,  // a ramp from white
  GRAY_UNORDERED = 3,
};

// These give a GrayKind or an error code.
int32_t WINAPI imgClassifyGrayTable(const RGBQUAD* colors, uint32_t count);
int32_t WINAPI imgGetGrayKind(const BitmapDesc* bitmap);

}  // namespace vexo
