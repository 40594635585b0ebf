// The bits and the LUT with which gray samples of 12 and 16 bits are shown.
#pragma once

#include <cstdint>

#include "kernel/descriptor/bit_range.h"

namespace vexo {

enum DisplayedRangeMode : int32_t {
  RANGE_DISPLAY_ONLY = 0,
  RANGE_SIGNIFICANT = 1,  // the range and the LUT also become the bitmap's own, for every operation
};

// A negative bit is that end of the sample. The LUT, whose entries are RGBQUADs, is copied and replaces the bitmap's;
// null removes it. When the copy cannot be made the bitmap is left without one.
int32_t WINAPI dspSetDisplayedBitRange(BitmapDesc* bitmap, int32_t lowBit, int32_t highBit, const uint32_t* lut,
                                       uint32_t entries, int32_t mode);

// Painting uses a LUT whenever there is one, whatever BMF_LUT says.
inline bool hasDisplayLut(const BitmapDesc& bitmap) { return bitmap.lut && bitmap.lutEntries > 0; }

// The displayed bits, cut to the sample: with a LUT all of them, and otherwise the top eight at most.
BitRange displayedBits(const BitmapDesc& bitmap);

// A LUT that is too short for the range goes on with its last entry.
inline RGBQUAD displayLutEntry(const BitmapDesc& bitmap, uint32_t value) {
  return bitmap.lut[value < bitmap.lutEntries ? value : bitmap.lutEntries - 1];
}

// Whether the colour order is gray, and no LUT gives it colours.
BOOL WINAPI dspIsGrayDisplay(const BitmapDesc* bitmap);

}  // namespace vexo
