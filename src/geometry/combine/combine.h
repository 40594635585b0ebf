// Combining a rectangle of one bitmap into another, or into itself, pixel by pixel.
//
// Only pixels inside the destination's region change and, where the operation reads the source, only those that lie
// over the source's. The source must then have the destination's depth and colour order, and gray is read with the
// destination's bit range; otherwise it may be null. Palette indices are combined as numbers. A call that fails or is
// stopped keeps the rows that were done.
#pragma once

#include <cstdint>

#include "geometry/combine/operation.h"
#include "kernel/descriptor/descriptor.h"

namespace vexo {

// The coordinates are those of each picture as shown.
int32_t WINAPI imgCombineBitmaps(BitmapDesc* destination, int32_t left, int32_t top, int32_t width, int32_t height,
                                 BitmapDesc* source, int32_t sourceLeft, int32_t sourceTop, uint32_t operation);

// The coordinates are the stored ones. Where the view perspectives differ, the source's rows are taken in reverse.
int32_t WINAPI imgCombineRect(BitmapDesc* destination, int32_t left, int32_t top, int32_t width, int32_t height,
                              BitmapDesc* source, int32_t sourceLeft, int32_t sourceTop, CombinePlan plan);

}  // namespace vexo
