// A resize that makes one target row at a time, on demand, and holds only a few rows whatever the picture's size.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// The colour order of the output, which is otherwise PIXORDER_RGB. Gray output is never dithered.
inline constexpr uint32_t RESIZE_OUT_BGR = 0x04;
inline constexpr uint32_t RESIZE_OUT_GRAY = 0x80;

// The filter, as for whole bitmaps. Without one the nearest pixel is taken.
inline constexpr uint32_t RESIZE_AVERAGE = 0x10;
inline constexpr uint32_t RESIZE_CUBIC = 0x20;

// The byte of the flags from this bit up is the dither method.
inline constexpr uint32_t RESIZE_DITHER_SHIFT = 16;

// Supplies `bytes` bytes of a stored row, from the byte in which `firstColumn` starts. Gives SUCCESS or a code.
using ResizeRowSource = int32_t(WINAPI*)(const BitmapDesc* source, uint8_t* buffer, int32_t row, int32_t firstColumn,
                                         uint32_t bytes, UserData userData);

// The default one, which reads the bitmap's own pixels.
int32_t WINAPI geoReadResizeSourceRow(const BitmapDesc* source, uint8_t* buffer, int32_t row, int32_t firstColumn,
                                      uint32_t bytes, UserData userData);

struct ResizeContext;

// One target side may be 0, and is completed from the aspect ratio; `outputBits` of 0 means the source's. The palette,
// or else the source's, is what output of up to 8 bits is dithered to. With a row source the descriptor needs no
// pixels. It must stay unchanged, and at its address, until the stop.
int32_t WINAPI geoStartResize(BitmapDesc* source, int32_t targetWidth, int32_t targetHeight, int32_t outputBits,
                              const RGBQUAD* palette, uint32_t colors, uint32_t flags, ResizeRowSource readRow,
                              UserData readData, ResizeContext** out);

// Writes, from the first bit of `out` on, the pixels from `firstColumn` that would fit in `bytes` bytes of the target
// row, up to its end. Neighbouring rows of one window are cheapest: they read each source row once, in order.
int32_t WINAPI geoGetResizedRow(ResizeContext* context, uint8_t* out, int32_t targetRow, int32_t firstColumn,
                                uint32_t bytes);

int32_t WINAPI geoStopResize(ResizeContext* context);

}  // namespace vexo
