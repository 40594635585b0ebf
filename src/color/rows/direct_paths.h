// The commonest conversions without the detour through unpacked pixels. All work in place, touch no byte beyond the
// larger of the two rows, and give the same bytes at every SIMD level.
#pragma once

#include <cstdint>

#include "platform/cpu.h"
#include "platform/windows_types.h"

namespace vexo::color {

struct DirectRow {
  uint8_t* pixels;
  uint32_t width;
  platform::SimdLevel simd;
};

// Between 24 and 32 bits either way, or within one of them. A new fourth byte is 0.
void reorderBytes(DirectRow row, uint32_t sourceBits, uint32_t destinationBits, bool swapRedAndBlue);

// From 8-bit indices to 24 or 32 bits.
void expandIndices(DirectRow row, const RGBQUAD* palette, uint32_t destinationBits, bool redFirst);

// From 24 or 32 bits to gray bytes.
void weighBytes(DirectRow row, uint32_t sourceBits, bool redFirst);

// From 24 or 32 bits to the indices of the 256-level gray ramp.
void averageBytes(DirectRow row, uint32_t sourceBits);

// From 16-bit samples to their eight bits from `shift` up.
void narrowWords(DirectRow row, uint32_t shift);

}  // namespace vexo::color
