// Turns by right angles, which move pixels and change none. Progress runs from `percentStart` to `percentEnd`.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// Clockwise or not as shown; the region and the overlays follow. A failure leaves the bitmap unchanged. A compressed
// bitmap comes back plain unless it is very large.
int32_t WINAPI geoTurnBitmap90(BitmapDesc* bitmap, BOOL clockwise, uint32_t percentStart, uint32_t percentEnd);

// In place, as a flip is; the region and the overlays follow. A failure leaves the bitmap unchanged.
int32_t WINAPI geoTurnBitmap180(BitmapDesc* bitmap, uint32_t percentStart, uint32_t percentEnd);

// The pixels alone, into an allocated bitmap of the exchanged size. The first wants both stored as runs. The second
// works in strips as wide as a band is high, and suits any storage.
int32_t WINAPI geoTurnRunLengthBitmap90(const BitmapDesc* source, BitmapDesc* target, BOOL clockwise,
                                        uint32_t percentStart, uint32_t percentEnd);
int32_t WINAPI geoTurnBandedBitmap90(const BitmapDesc* source, BitmapDesc* target, BOOL clockwise,
                                     uint32_t percentStart, uint32_t percentEnd);

}  // namespace vexo
