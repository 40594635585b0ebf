// Turning a bitmap over, in place. A call that fails or is stopped puts back the rows that it did, and leaves the
// region and the overlays where they were; banded rows change their order only when all are done.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// Left to right, and top to bottom, as shown. The region and the overlays follow.
int32_t WINAPI geoMirrorBitmap(BitmapDesc* bitmap);
int32_t WINAPI geoFlipBitmap(BitmapDesc* bitmap);

// These reverse each stored row, and the order of the stored rows. Only the region follows.
int32_t WINAPI geoMirrorRows(BitmapDesc* bitmap);
int32_t WINAPI geoFlipRows(BitmapDesc* bitmap);

// Reverses the order of the rows, and with `mirrorRows` each row too, by way of new storage. Only the region follows.
int32_t WINAPI geoFlipBandedBitmap(BitmapDesc* bitmap, uint32_t percentStart, uint32_t percentEnd, BOOL mirrorRows);

}  // namespace vexo
