// Slanting a bitmap.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// Moves the rows as shown sideways, or the columns up and down, by less than a right angle in hundredths of a degree.
// The bitmap grows, to at most 32768 bytes along the slant, and its new corners take the fill colour. The region and
// the overlays follow. A failure leaves the bitmap unchanged.
int32_t WINAPI geoShearBitmap(BitmapDesc* bitmap, int32_t angle, BOOL horizontal, uint32_t fillColor);

}  // namespace vexo
