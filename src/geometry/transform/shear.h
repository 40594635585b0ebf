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

namespace vexo::geometry {

// Where the shear moves each line across its slant, as shown: the rows from the top when horizontal, else the columns
// from the left; they move right or down in the wider picture. Which line keeps its place, and at which side, follows
// from the order in which the stored rows are taken, and so differs with the perspective.
class ShownSlant {
 public:
  ShownSlant(uint32_t perspective, bool horizontal, int32_t angle, int64_t lines);

  int64_t operator[](int64_t line) const;

  // The line that the stored rows start from.
  int64_t first() const { return fromLast_ ? lines_ - 1 : 0; }

 private:
  int32_t angle_;
  int64_t lines_;
  bool fromLast_;
  bool fromFarSide_;
};

}  // namespace vexo::geometry
