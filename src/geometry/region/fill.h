// Setting the pixels inside a bitmap's region, or all of them when it has none. A stop keeps the rows that were done.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// The colour is an RGB value, a palette index or a gray level. Signed samples can only be cleared.
int32_t WINAPI geoFillBitmap(BitmapDesc* bitmap, uint32_t color);
int32_t WINAPI geoClearBitmap(BitmapDesc* bitmap);

// A new 1-bit bitmap of the same size and perspective, white inside the region and black outside.
int32_t WINAPI rgnCreateMaskBitmap(const BitmapDesc* bitmap, BitmapDesc* out, uint32_t structSize);

}  // namespace vexo
