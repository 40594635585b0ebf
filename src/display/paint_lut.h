// A bitmap's gamma, contrast and intensity, which change how it is painted and never its pixels, and their table.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

inline constexpr int32_t kMaxPaintAdjustment = 1000;

// Intensity and contrast reach kMaxPaintAdjustment either side of 0. Gamma is in hundredths, and not 0.
int32_t WINAPI dspSetPaintIntensity(BitmapDesc* bitmap, int32_t intensity);
int32_t WINAPI dspSetPaintContrast(BitmapDesc* bitmap, int32_t contrast);
int32_t WINAPI dspSetPaintGamma(BitmapDesc* bitmap, uint32_t gamma);

// These give the value or an error code, which a caller cannot always tell apart. A wrong size gives a gamma of 0.
int32_t WINAPI dspGetPaintIntensity(const BitmapDesc* bitmap);
int32_t WINAPI dspGetPaintContrast(const BitmapDesc* bitmap);
uint32_t WINAPI dspGetPaintGamma(const BitmapDesc* bitmap);

// The 256 levels. A bitmap without storage has no table of its own, and gets the identity.
const uint8_t* paintLutOf(const BitmapDesc& bitmap);

inline bool hasPaintLut(const BitmapDesc& bitmap) { return bitmap.paintLut && (bitmap.flags & BMF_PAINT_LUT); }

void WINAPI dspApplyByteLut(const uint8_t* lut, uint8_t* bytes, int32_t count);
void WINAPI dspApplyPaintLutToColors(const BitmapDesc* bitmap, RGBQUAD* colors, uint32_t count);

}  // namespace vexo
