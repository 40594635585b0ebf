// The logical palette to select before painting a bitmap. For Windows only.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// The caller deletes these. They are null when no palette applies, or none can be made.
HPALETTE WINAPI dspCreatePaintPalette(HDC dc, const BitmapDesc* bitmap);

// A gray ramp of so many bits (0 means 8), and the bitmap's own colours, both through the paint LUT.
HPALETTE WINAPI dspCreateLutGrayPalette(const BitmapDesc* bitmap, int32_t bits);
HPALETTE WINAPI dspCreateBitmapPaintPalette(const BitmapDesc* bitmap);

}  // namespace vexo
