// How the overlays that have OVL_FOLLOW move with their image. All sizes, places and directions are those of the image
// as shown. A null block is no error, nothing is reported to the status callback, and the first failure ends the work.
#pragma once

#include <cstdint>

#include "kernel/bitmap/overlay_block.h"

namespace vexo {

int32_t WINAPI geoMirrorOverlays(OverlayBlock* block, int32_t imageWidth);
int32_t WINAPI geoFlipOverlays(OverlayBlock* block, int32_t imageHeight);
int32_t WINAPI geoMoveOverlays(OverlayBlock* block, int32_t dx, int32_t dy);

// By the ratio of the two bitmaps' sizes. No side becomes 0.
int32_t WINAPI geoResizeOverlays(OverlayBlock* block, const BitmapDesc* source, const BitmapDesc* target,
                                 uint32_t sizeFlags);

// The size and perspective are the image's before the shear. Each overlay slants on its own, and is placed so that the
// line that its bitmap keeps in place lands where the image moved it; at a tangent of a whole number every line does.
int32_t WINAPI geoShearOverlays(int32_t imageWidth, int32_t imageHeight, uint32_t imagePerspective, OverlayBlock* block,
                                BOOL horizontal, int32_t angle);

// Clockwise about the centre, which lands on the new centre.
int32_t WINAPI geoRotateOverlays(OverlayBlock* block, int32_t angle, float centreX, float centreY, float newCentreX,
                                 float newCentreY);

}  // namespace vexo
