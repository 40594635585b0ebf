// Turns a bitmap into gray.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// In place, to 8, 12 or 16 bits, all of them significant. A deep gray source is read through its bit range and its LUT.
// The region and the overlays stay, and a failure leaves the bitmap unchanged.
int32_t WINAPI clrConvertToGray(BitmapDesc* bitmap, int32_t bits);

}  // namespace vexo
