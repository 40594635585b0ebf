// Converts one row of pixels, in place, between depths, colour orders, palettes and significant-bit ranges.
//
// The depths are 1 to 8 (palette indices), 12 (gray), 16 (gray or 5-5-5), 24, 32, 48 and 64, and 0 for one byte of gray
// with no palette. To convert many rows alike, a RowConverter does the palette work only once.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

inline constexpr uint32_t CVT_SRC_GRAY = 1;   // follows the source order, whatever the caller sets
inline constexpr uint32_t CVT_DST_GRAY = 2;   // follows the destination order likewise
inline constexpr uint32_t CVT_SRC_RANGE = 4;  // lowBit to highBit are the significant bits of a deep gray source
inline constexpr uint32_t CVT_DST_RANGE = 8;  // lowBit to highBit of a deep gray destination receive the value

// The buffer holds the larger of the two rows. A palette has an entry for every index, and null is the fixed palette.
// For a deep gray source `srcPalette` is its LUT, with an entry for every significant value, or null. A negative bit
// number is the end of the sample. A call that is refused, with ERR_INVALID_PARAMETER, leaves the buffer as it was.
int32_t WINAPI clrConvertRowRange(uint8_t* buffer, uint32_t width, int32_t srcBits, int32_t dstBits, uint32_t srcOrder,
                                  uint32_t dstOrder, const RGBQUAD* srcPalette, const RGBQUAD* dstPalette,
                                  uint32_t flags, int32_t lowBit, int32_t highBit);

// The same with every bit significant.
int32_t WINAPI clrConvertRow(uint8_t* buffer, uint32_t width, int32_t srcBits, int32_t dstBits, uint32_t srcOrder,
                             uint32_t dstOrder, const RGBQUAD* srcPalette, const RGBQUAD* dstPalette);

// The largest padded row among (width1, bits1), (width2, bits1) and (width2, bits2). A size that does not fit comes
// back as UINT32_MAX, so a caller whose widths are unchecked tests them with imageLayout first.
uint32_t WINAPI clrGetMaxStride(uint32_t width1, int32_t bits1, uint32_t width2, int32_t bits2);

}  // namespace vexo
