// The frame encoders that need no codec. Each takes a bitmap's rows in their stored order, and gives a DCM_ code and a
// movable block that the caller frees.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// The bitmap has 8, 16 or 24 bits a pixel.
uint16_t WINAPI EncodeNativeFrame(HGLOBAL* block, const BitmapDesc* bitmap, uint32_t* size);
uint16_t WINAPI EncodeRleFrame(HGLOBAL* block, const BitmapDesc* bitmap, uint32_t* size);

}  // namespace vexo
