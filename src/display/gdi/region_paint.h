// Painting through a bitmap's region, and showing the region itself. For Windows only.
#pragma once

#include <cstdint>

#include "kernel/descriptor/region.h"

namespace vexo {

// As dspPaintBitmap and dspPaintRowBuffer, inside the region. The first narrows the DC's clip region and follows its
// viewport origin; the second replaces the clip region, in device coordinates. Both put it back.
int32_t WINAPI rgnPaintBitmap(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, const RECT* dst,
                              const RECT* dstClip, uint32_t rop);
int32_t WINAPI rgnPaintRowBuffer(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, const RECT* dst,
                                 const RECT* dstClip, uint32_t rop, const void* rows, int32_t firstRow,
                                 int32_t rowCount);

// Outlines the region in stripes, which march as the phase counts up.
int32_t WINAPI rgnDrawFrame(HDC dc, BitmapDesc* bitmap, const RegionTransform* transform, int32_t phase);

// XORs the device's pixels inside the region with the colour, so a second call undoes it. The DC's text colour must be
// black, and its background colour is left white.
int32_t WINAPI rgnFillThroughMask(HDC dc, BitmapDesc* bitmap, const RegionTransform* transform, COLORREF color);

}  // namespace vexo
