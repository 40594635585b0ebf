// Filling a bitmap with the pixels that a rotation finds in another. Private to the folder.
#pragma once

#include <cstdint>

#include "geometry/transform/reorder.h"
#include "geometry/transform/samplers.h"

namespace vexo::geometry {

// The walk is at the target's pixel (0, 0). Both bitmaps may be in any storage. It may throw std::bad_alloc.
int32_t rotatePixels(const BitmapDesc& source, BitmapDesc& target, const Walk& walk, uint32_t flags, uint32_t fillColor,
                     Percents percents);

}  // namespace vexo::geometry
