// Regions of the pixels that have certain colours. Ranges are inclusive, and a failure keeps the bitmap's region.
#pragma once

#include <cstdint>

#include "kernel/descriptor/region.h"

namespace vexo {

// The colour is an RGB value or, up to 8 bits, a palette index. HSV values are packed as clrRgbToHsv packs them, and a
// low hue above the high one means a range that wraps around red.
int32_t WINAPI rgnSetColorRegion(BitmapDesc* bitmap, uint32_t color, uint32_t mode);
int32_t WINAPI rgnSetRgbRangeRegion(BitmapDesc* bitmap, COLORREF low, COLORREF high, uint32_t mode);
int32_t WINAPI rgnSetHsvRangeRegion(BitmapDesc* bitmap, uint32_t lowHsv, uint32_t highHsv, uint32_t mode);

// The same, except that these do not refuse signed samples.
int32_t WINAPI rgnSetFromColor(BitmapDesc* bitmap, uint32_t color, uint32_t mode);
int32_t WINAPI rgnSetFromRgbRange(BitmapDesc* bitmap, COLORREF low, COLORREF high, uint32_t mode);
int32_t WINAPI rgnSetFromHsvRange(BitmapDesc* bitmap, uint32_t lowHsv, uint32_t highHsv, uint32_t mode);

// The white pixels of a mask, which lies in the caller's coordinates. Any other picture is first made black and white.
int32_t WINAPI rgnSetFromMask(BitmapDesc* bitmap, const RegionTransform* transform, const BitmapDesc* mask,
                              uint32_t mode);

}  // namespace vexo
