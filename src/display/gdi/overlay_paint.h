// Painting a bitmap's overlays over it, each in its colour on its set pixels. For Windows only.
#pragma once

#include <cstdint>

#include "kernel/bitmap/overlay_block.h"

namespace vexo {

// The rectangles are those of the bitmap's own paint. The first paints the shown slots that have pixels.
int32_t WINAPI dspPaintOverlays(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, const RECT* dst,
                                const RECT* dstClip, uint32_t rop);
int32_t WINAPI dspPaintOverlay(HDC dc, BitmapDesc* bitmap, int32_t index, const RECT* src, const RECT* srcClip,
                               const RECT* dst, const RECT* dstClip, uint32_t rop);

// Gives the overlay's bitmap the region of its set pixels, unless it has it already.
int32_t WINAPI dspPrepareOverlayRegion(OverlaySlot* slot);

}  // namespace vexo
