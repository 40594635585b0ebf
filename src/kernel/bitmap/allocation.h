// Giving a bitmap its pixels and freeing them.
#pragma once

#include <cstdint>

#include "kernel/base/thread_settings.h"
#include "kernel/descriptor/descriptor.h"

namespace vexo {

// Allocates zeroed pixels and the paint LUT. Under the thread's memory policy a bitmap asked for in memory may end up
// in tiles or on disk.
int32_t WINAPI imgAllocateBitmap(BitmapDesc* bitmap, uint32_t memoryKind);

// Describes and allocates. A depth of 0 means 8 bits with a gray palette; a null palette means the built-in one.
int32_t WINAPI imgCreateBitmap(BitmapDesc* bitmap, uint32_t structSize, uint32_t memoryKind, int32_t width,
                               int32_t height, int32_t bitsPerPixel, uint32_t colorOrder, const RGBQUAD* palette,
                               uint32_t viewPerspective, void* userData, uint32_t userDataSize);

// Frees all that the descriptor owns. A second call does nothing.
void WINAPI imgFreeBitmap(BitmapDesc* bitmap);

// Keeps the rows that remain. New rows are zero.
int32_t WINAPI imgSetBitmapHeight(BitmapDesc* bitmap, int32_t height);

}  // namespace vexo
