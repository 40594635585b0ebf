// Dithering rows, through the paint LUT, to the fixed palette of a device of 1, 4 or 8 bits.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

inline constexpr int32_t kErrorsPerPixel = 3;

// Converts pixels `x0` to `x1` - 1 of `src`, and writes them from the first pixel of `dst` on. The matrix position is
// that of the first pixel, for ordered dithering. The error row is for diffusion: red, green and blue of each converted
// pixel in sixteenths, zero at first and kept from line to line. The palette is the source's, with an entry for every
// value; pixels of more than 8 bits need none.
using DitherRowConverter = void (*)(uint8_t* dst, const uint8_t* src, const BitmapDesc* bitmap, int32_t x0, int32_t x1,
                                    int32_t matrixX, int32_t matrixY, int32_t* errorRow, const RGBQUAD* palette);

// Ordered or diffusing, as the thread's display mode says. Null for other depths, and from 1 bit to fewer than 8.
DitherRowConverter WINAPI dspSelectDitherRow(int32_t sourceBits, int32_t targetBits);

}  // namespace vexo
