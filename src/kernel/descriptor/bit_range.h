// The significant bits of gray samples, and the LUT that colours them.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// The top `maxCount` bits, at most, of a range: their value is (sample >> shift) & mask. The range is not checked.
void WINAPI clrCalcBitRange(int32_t bits, int32_t maxCount, int32_t lowBit, int32_t highBit, uint32_t* count,
                            uint32_t* mask, uint32_t* shift);

struct BitRange {
  uint32_t count;
  uint32_t mask;
  uint32_t shift;

  uint32_t valueOf(uint32_t sample) const { return sample >> shift & mask; }

  // A value of at most 8 bits as a level from 0 to 255.
  uint32_t levelOf(uint32_t value) const { return mask < UINT8_MAX ? value * UINT8_MAX / mask : value; }
};

// The same for a bitmap of up to 16 bits, checked: nothing when its range is empty or lies outside the sample.
std::optional<BitRange> significantBits(const BitmapDesc& bitmap, int32_t maxCount);

// The bits that choose a gray pixel's colour. With a LUT they are all the significant ones, and it must cover them.
std::optional<BitRange> colorBits(const BitmapDesc& bitmap, int32_t maxCountWithoutLut);

// Copies both bit ranges, the value range and the LUT. The destination's old LUT is taken to be the source's: not
// freed.
int32_t WINAPI clrCopyBitRange(BitmapDesc* destination, const BitmapDesc* source);

// Frees the LUT and the paint LUT.
void WINAPI clrFreeLut(BitmapDesc* bitmap);

}  // namespace vexo
