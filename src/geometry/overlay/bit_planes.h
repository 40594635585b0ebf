// Overlays that are kept in one bit of an image's samples, of 8, 12 or 16 bits.
#pragma once

#include <cstdint>

#include "kernel/bitmap/overlay_block.h"

namespace vexo {

inline constexpr uint32_t OVERLAY_WRITE_PLANE = 0x1;  // without it the plane is read
inline constexpr uint32_t OVERLAY_CLEAR_PLANE = 0x4;  // when writing, clear the plane around the overlay

// Writes an overlay into the plane at its bit position, or makes the overlay's bitmap anew from that plane. A new one
// keeps the size that the slot's descriptor has; a side of 0 reaches to the image's edge.
int32_t WINAPI geoUpdateOverlayBits(BitmapDesc* bitmap, int32_t index, uint32_t flags);

// Below, places are in the image as shown, and only samples inside the image's region are written.

// Clears the bit all along the stored rows that the rectangle touches.
int32_t WINAPI geoClearOverlayPlaneRows(BitmapDesc* image, uint32_t bit, int32_t left, int32_t top, int32_t right,
                                        int32_t bottom);

// Converts the overlay to the image's perspective first.
int32_t WINAPI geoWriteOverlayPlane(BitmapDesc* image, uint32_t bit, BitmapDesc* overlay, int32_t originX,
                                    int32_t originY);

// Fills an allocated overlay that has the image's perspective. It is 0 where it lies outside the image.
int32_t WINAPI geoReadOverlayPlane(const BitmapDesc* image, uint32_t bit, BitmapDesc* overlay, int32_t originX,
                                   int32_t originY);

}  // namespace vexo
