// Resizing whole bitmaps. Regions and overlays follow, and rows report to the thread's status callback.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// With none of these the nearest pixel is taken.
inline constexpr uint32_t SIZE_BILEVEL = 0x1;  // keeps the thin black lines of a 1-bit picture
inline constexpr uint32_t SIZE_AVERAGE = 0x2;  // averages areas when shrinking, and interpolates linearly when growing
inline constexpr uint32_t SIZE_CUBIC = 0x4;    // averages too, but interpolates with a cubic spline

// In place; a failure leaves the bitmap unchanged. The first completes a side of 0 from the aspect ratio.
int32_t WINAPI geoResizeBitmap(BitmapDesc* bitmap, int32_t width, int32_t height, uint32_t flags);
int32_t WINAPI geoResizeAverage(BitmapDesc* bitmap, int32_t width, int32_t height);
int32_t WINAPI geoResizeCubic(BitmapDesc* bitmap, int32_t width, int32_t height);

// Fills an allocated bitmap of the same depth and colour order, in any perspective. Its own region and overlays are
// taken to be at the source's size, and are brought to the new one.
int32_t WINAPI geoResizeIntoBitmap(const BitmapDesc* source, BitmapDesc* destination, uint32_t flags);

// The same for bitmaps of one perspective, or a top-left and a bottom-left one. Region and overlays follow only the
// averaging and the cubic method, and overlays only if they are not shared with the source.
int32_t WINAPI geoResampleBitmap(const BitmapDesc* source, BitmapDesc* destination, uint32_t flags);
int32_t WINAPI geoResampleAverage(const BitmapDesc* source, BitmapDesc* destination, uint32_t structSize);
int32_t WINAPI geoResampleCubic(const BitmapDesc* source, BitmapDesc* destination, uint32_t structSize);

// Scales the region from the size that the bitmap has to another, if the region hooks are installed.
int32_t WINAPI geoScaleRegionToSize(BitmapDesc* bitmap, int32_t width, int32_t height);

}  // namespace vexo
