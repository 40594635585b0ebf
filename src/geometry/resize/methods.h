// The ways of filling one allocated bitmap from another of the same depth. They move pixels only, report progress, and
// may throw std::bad_alloc. The perspectives are equal, or top-left and bottom-left.
#pragma once

#include <cstdint>

#include "geometry/resize/row_scaler.h"
#include "kernel/descriptor/descriptor.h"

namespace vexo::resize {

int32_t resampleNearest(const BitmapDesc& source, BitmapDesc& target);
int32_t resampleBilevel(const BitmapDesc& source, BitmapDesc& target);
int32_t resampleFiltered(const BitmapDesc& source, BitmapDesc& target, Filter filter);

// Where a row that was made in the source's order is stored.
inline uint32_t storedRow(const BitmapDesc& source, const BitmapDesc& target, uint32_t row) {
  return source.viewPerspective == target.viewPerspective ? row : target.height - 1 - row;
}

}  // namespace vexo::resize
