// Rows in a buffer or a global block of the caller's, which the kernel neither resizes nor frees.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// Attaches a buffer of exactly `dataSize` bytes to a MEM_USER bitmap. Null detaches it.
int32_t WINAPI imgSetBitmapDataPointer(BitmapDesc* bitmap, void* data, uint32_t size);

}  // namespace vexo
