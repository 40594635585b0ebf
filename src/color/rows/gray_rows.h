// Rows of 12- or 16-bit gray to 8-, 12- or 16-bit gray.
//
// A sample's value is (sample >> shift) & mask. With a LUT, which has an entry for every value, the result is the gray
// of that entry; without one it is the value. Either is stretched to the full range of the destination. The two rows
// are the same buffer or wholly apart. A mask of 0, or a shift beyond the sample, converts nothing.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

void WINAPI clrGray12To8Row(uint32_t width, const RGBQUAD* lut, const uint8_t* source, uint8_t* destination,
                            uint32_t mask, uint32_t shift);
void WINAPI clrGray12To12Row(uint32_t width, const RGBQUAD* lut, const uint8_t* source, uint8_t* destination,
                             uint32_t mask, uint32_t shift);
void WINAPI clrGray12To16Row(uint32_t width, const RGBQUAD* lut, const uint8_t* source, uint8_t* destination,
                             uint32_t mask, uint32_t shift);
void WINAPI clrGray16To8Row(uint32_t width, const RGBQUAD* lut, const uint8_t* source, uint8_t* destination,
                            uint32_t mask, uint32_t shift);
void WINAPI clrGray16To12Row(uint32_t width, const RGBQUAD* lut, const uint8_t* source, uint8_t* destination,
                             uint32_t mask, uint32_t shift);
void WINAPI clrGray16To16Row(uint32_t width, const RGBQUAD* lut, const uint8_t* source, uint8_t* destination,
                             uint32_t mask, uint32_t shift);

}  // namespace vexo
