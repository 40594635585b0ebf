// Rewriting stored pixels in a depth that a DIB can carry.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// Converts pixels `first` to `end` - 1 of `src`, and writes them from the first pixel of `dst` on.
using UnpackRow = void (*)(uint8_t* dst, const uint8_t* src, const BitmapDesc* bitmap, int32_t first, int32_t end);

struct RowUnpacker {
  UnpackRow unpack;
  int32_t outputBits;
};

// Indices stay indices, at 1, 4 or 8 bits. Deep gray becomes 8-bit levels if it shows as gray, and all else 24-bit BGR.
// The bitmap's depth is a valid one.
RowUnpacker selectRowUnpacker(const BitmapDesc& bitmap);

// A byte for each of `count` bits from `firstBit` on: 255 for a set one, or with `invert` for a clear one, else 0.
void WINAPI dspExpandMonoBits(uint8_t* dst, const uint8_t* src, int32_t firstBit, int32_t count, BOOL invert);

}  // namespace vexo
