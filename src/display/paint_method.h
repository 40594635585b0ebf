// What a paint does to a bitmap's rows before a device gets them, and the colours that go with them.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// The last four are for 1-bit bitmaps that are black and white, or (inverse) white and black.
enum PaintMethod : uint32_t {
  PAINT_AS_IS = 0,
  PAINT_UNPACK = 1,  // to a depth that Windows shows
  PAINT_DITHER = 2,  // to the device's fixed palette
  PAINT_MONO_GRAY = 3,
  PAINT_MONO_GRAY_INVERSE = 4,
  PAINT_MONO_BILEVEL = 5,
  PAINT_MONO_BILEVEL_INVERSE = 6,
};

// The class of a device of so many bits a pixel: 1, 4, 8 or 24.
constexpr int32_t deviceClassOf(int32_t depth) { return depth < 4 ? 1 : depth < 8 ? 4 : depth < 16 ? 8 : 24; }

// `mode` holds DisplayMode flags.
PaintMethod choosePaintMethod(const BitmapDesc& bitmap, int32_t deviceClass, uint32_t mode);

// The palette that dithered pixels of 1, 4 or 8 bits index.
std::span<const RGBQUAD> ditherPalette(int32_t bits, bool cube);

// The bitmap's palette through its paint LUT. Gives the number of entries copied.
uint32_t WINAPI dspGetPaintColors(const BitmapDesc* bitmap, uint32_t start, uint32_t count, RGBQUAD* out);

// Writes the 256 grays, and gives that number.
uint32_t WINAPI dspFillGrayColors(RGBQUAD* table);

// The colour table, of 256 entries at most, for pixels of `bits` bits that the method has made. The gray ramp of a
// bitmap without a palette does not go through the paint LUT.
void WINAPI dspChooseUnscaledColors(const BitmapDesc* bitmap, uint32_t method, uint32_t bits, uint32_t* colorsUsed,
                                    RGBQUAD* table, BOOL cube);

}  // namespace vexo
