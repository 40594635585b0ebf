// Between PIXORDER_BGR and PIXORDER_WIDE_RGB, in place, for pixels of 24 and 48 bits.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

// Wide RGB exists at these two depths only.
constexpr bool isWideRgbDepth(int32_t bits) { return bits == 24 || bits == 48; }

void WINAPI clrBgrToWideRgb8(uint8_t* pixels, uint32_t count);
void WINAPI clrBgrToWideRgb16(uint16_t* pixels, uint32_t count);
void WINAPI clrWideRgbToBgr8(uint8_t* pixels, uint32_t count);
void WINAPI clrWideRgbToBgr16(uint16_t* pixels, uint32_t count);

}  // namespace vexo
