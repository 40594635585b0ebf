// Storing, fetching and describing the overlays of a bitmap.
#pragma once

#include <cstdint>

#include "kernel/bitmap/overlay_block.h"

namespace vexo {

// How an overlay's bitmap passes between the caller and the slot
enum OverlayTransfer : uint32_t {
  OVERLAY_COPY = 0,
  OVERLAY_SHARE = 1,  // the slot owns the pixels, and the caller's descriptor is good until they next change
  OVERLAY_MOVE = 3,   // the giver is left with an empty descriptor
};

// The overlay has 1 bit a pixel, and is stored with black as index 0. Null leaves a descriptor without pixels that
// reaches from the origin to the image's far corner.
int32_t WINAPI geoSetOverlayBitmap(BitmapDesc* bitmap, int32_t index, BitmapDesc* overlay, uint32_t mode);
int32_t WINAPI geoGetOverlayBitmap(BitmapDesc* bitmap, int32_t index, BitmapDesc* out, uint32_t structSize,
                                   uint32_t mode);

// `fields` is a set of OVA_ values. They are set from the lowest up, and those before a refused one stay set.
int32_t WINAPI geoSetOverlayAttributes(BitmapDesc* bitmap, int32_t index, const OverlayAttributes* attributes,
                                       uint32_t fields);
int32_t WINAPI geoGetOverlayAttributes(BitmapDesc* bitmap, int32_t index, OverlayAttributes* out, uint32_t structSize,
                                       uint32_t fields);

// The slots in use, with or without pixels.
int32_t WINAPI geoGetOverlayCount(const BitmapDesc* bitmap, uint32_t* count);

}  // namespace vexo
