// Mirrors and right-angle turns of packed pixels in a caller's buffer. Rows are padded to four bytes.
#pragma once

#include <cstdint>

#include "platform/cpu.h"
#include "platform/windows_types.h"

namespace vexo {

// Reverses the pixels in place. A depth that no bitmap has leaves the row alone.
int32_t WINAPI geoMirrorRow(uint8_t* row, uint32_t width, int32_t bitsPerPixel);

namespace geometry {

// The same with the kernels of one level, which tests choose.
void mirrorRow(uint8_t* row, uint32_t width, int32_t bitsPerPixel, platform::SimdLevel simd);

}  // namespace geometry

// Makes `width` rows of `height` pixels in another buffer. Top-down rows turn clockwise with `bottomUp`, and
// counter-clockwise without.
int32_t WINAPI geoPutRowsAsColumns(const uint8_t* rows, uint8_t* out, BOOL bottomUp, uint32_t width, uint32_t height,
                                   int32_t bitsPerPixel);

// Into another buffer of the same layout.
int32_t WINAPI geoRotateBuffer180(const uint8_t* source, uint8_t* target, uint32_t width, uint32_t height,
                                  int32_t bitsPerPixel);

}  // namespace vexo
