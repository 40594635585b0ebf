// From a caller's rectangles to the painter that suits the bitmap, the device and the thread's display mode.
#pragma once

#include <cstdint>
#include <optional>

#include "display/painters/job.h"

namespace vexo {

// Fills in those that are null, all but `dst`, and cuts the clips. Nothing when nothing is left to paint.
std::optional<PaintRects> workingRects(const BitmapDesc& bitmap, const RECT* src, const RECT* srcClip, const RECT& dst,
                                       const RECT* dstClip);

// The bitmap's own pixels, without its overlays. A rectangle with a side beyond INT32_MAX is refused.
int32_t paintStoredRows(PaintDevice& device, const BitmapDesc& bitmap, const PaintRects& rects);

// The same for the part of the source that a caller's rows hold. A negative count means that many RunRecords.
int32_t paintCallersRows(PaintDevice& device, const BitmapDesc& bitmap, PaintRects rects, const void* rows,
                         int32_t firstRow, int32_t rowCount);

}  // namespace vexo
