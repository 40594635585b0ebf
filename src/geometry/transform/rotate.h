// Rotation by any angle.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

inline constexpr uint32_t ROTATE_FIT_IMAGE = 0x1;     // the bitmap grows to hold the whole turned picture
inline constexpr uint32_t ROTATE_LINEAR = 0x2;        // for pixels that are levels, not indices
inline constexpr uint32_t ROTATE_CUBIC = 0x4;         // likewise, and it goes before ROTATE_LINEAR
inline constexpr uint32_t ROTATE_GIVEN_CENTRE = 0x8;  // also fits the image, and resamples even at right angles

// Turns the picture clockwise as shown, by hundredths of a degree, and gives uncovered pixels the fill colour. The
// region and the overlays follow. The bitmap comes back top-left or bottom-left. A failure leaves it unchanged.
int32_t WINAPI geoRotateBitmap(BitmapDesc* bitmap, int32_t angle, uint32_t flags, uint32_t fillColor);

// The centre is in stored pixels.
int32_t WINAPI geoRotateBitmapEx(BitmapDesc* bitmap, int32_t angle, uint32_t flags, uint32_t fillColor,
                                 uint32_t percentStart, uint32_t percentEnd, float centreX, float centreY);

}  // namespace vexo
