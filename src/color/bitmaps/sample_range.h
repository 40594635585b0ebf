// A bitmap's significant bits, value range and sign.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// Makes every bit and value significant, and frees the LUT. Null is ignored.
void WINAPI clrResetBitRange(BitmapDesc* bitmap);

// clrCalcBitRange of the bitmap's own range, whose negative limits become bit numbers. Gives the shift.
uint32_t WINAPI clrCalcBitmapBitRange(BitmapDesc* bitmap, int32_t maxCount, uint32_t* mask, uint32_t* shift);

// Sets the negative samples, channels or palette components to 0, then clears BMF_SIGNED. A call that fails or is
// stopped leaves the flag set, and may be repeated. 5-5-5 colours are never taken as signed.
int32_t WINAPI clrConvertToUnsigned(BitmapDesc* bitmap);

}  // namespace vexo
