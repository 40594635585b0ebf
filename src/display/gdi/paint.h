// Painting bitmaps on device contexts. For Windows only.
//
// `src` (null: the whole bitmap) is in stored coordinates, and is shown in `dst` as the view perspective says. The two
// clips may be null; they limit what is painted and never change the scale. With nothing to paint the result is
// SUCCESS, and when GDI fails it is ERR_NO_MEMORY.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// The shown overlays are painted too. The second leaves the checks of its arguments to the caller.
int32_t WINAPI dspPaintBitmap(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, const RECT* dst,
                              const RECT* dstClip, uint32_t rop);
int32_t WINAPI dspPaintDispatch(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, const RECT* dst,
                                const RECT* dstClip, uint32_t rop);

// Paints only the stored rows from `firstRow` on, which the caller holds; the bitmap needs no pixels. A negative count
// means that many RunRecords of a 1-bit bitmap.
int32_t WINAPI dspPaintRowBuffer(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, const RECT* dst,
                                 const RECT* dstClip, uint32_t rop, const void* rows, int32_t firstRow,
                                 int32_t rowCount);

// The device's class (1, 4, 8 or 24 bits) and the bitmap's PaintMethod on it. Nothing is written for a null argument.
void WINAPI dspGetPaintMethod(HDC dc, const BitmapDesc* bitmap, int32_t* targetBits, uint32_t* method);

}  // namespace vexo
