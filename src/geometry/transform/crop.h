// Copying a rectangle of stored pixels, with the region and the overlays. These report to the thread's copy status
// callback. A failure leaves the source unchanged and nothing to free.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// Makes a bitmap of the rectangle's size, zero where that lies outside the source. With a null destination, or the
// source itself, it takes the source's place; a rectangle that misses the source is then refused.
int32_t WINAPI geoCopyBitmapRect(BitmapDesc* destination, BitmapDesc* source, uint32_t structSize, int32_t left,
                                 int32_t top, int32_t width, int32_t height);
int32_t WINAPI geoCopyBitmapRectToKind(BitmapDesc* destination, BitmapDesc* source, uint32_t structSize, int32_t left,
                                       int32_t top, int32_t width, int32_t height, uint32_t memoryKind);

// Cuts the bitmap to the part of the rectangle that lies on it.
int32_t WINAPI geoCropBitmap(BitmapDesc* bitmap, int32_t left, int32_t top, int32_t width, int32_t height);

}  // namespace vexo
