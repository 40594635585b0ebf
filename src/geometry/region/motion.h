// Making a bitmap's region follow its pixels. The record keeps its address, and a bitmap without one is left alone.
// Angles are in hundredths of a degree.
#pragma once

#include <cstdint>

#include "kernel/descriptor/region.h"

namespace vexo {

// Of the stored rows, whatever the perspective.
int32_t WINAPI rgnMirrorLeftRight(BitmapDesc* bitmap);
int32_t WINAPI rgnMirrorTopBottom(BitmapDesc* bitmap);

// Gives the target a moved and clipped copy. Its old pointer is taken to be the source's: overwritten, and not freed.
int32_t WINAPI rgnCopyToBitmap(BitmapDesc* target, const BitmapDesc* source, int32_t dx, int32_t dy);

// The target has its new size already, and still the region of the source. The angle is clockwise as shown: so in the
// stored rows too, but for the mirroring perspectives 2, 4, 5 and 7. A failure leaves the region as it was.
int32_t WINAPI rgnRotate(BitmapDesc* target, int32_t sourceWidth, int32_t sourceHeight, int32_t angle);

// Clockwise, by a multiple of 9000, and clipped to the target.
int32_t WINAPI rgnTurnRecord(BitmapRegion* region, int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                             int32_t targetHeight, int32_t angle);

// Moves each row to the right by its distance from the last stored row (the first for the mirroring perspectives) times
// the tangent. The angle's sign does not count, and it is less than a right angle.
int32_t WINAPI rgnShear(BitmapDesc* bitmap, int32_t angle);

}  // namespace vexo
