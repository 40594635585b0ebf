// Reducing a bitmap's rows to palette indices by its dither method: start, one call for each row in order, stop.
#pragma once

#include <cstdint>

#include "kernel/base/thread_settings.h"
#include "kernel/descriptor/descriptor.h"
#include "kernel/palette/direct_color.h"

namespace vexo {

// Remembers the nearest entry for each 5-5-5 colour. A cell holds 0 while that is unknown, and then 1 + its position
// among the entries that may be chosen.
struct InverseColorTable {
  static constexpr uint32_t kCells = 1 << 15;

  static constexpr uint32_t keyOf(RGBQUAD color) { return packFiveBits(color.rgbRed, color.rgbGreen, color.rgbBlue); }

  uint32_t cells[kCells];
};

// An entry that has one of these bits in its fourth byte is never chosen.
inline constexpr uint8_t kWithheldEntryFlags = 0x03;

// A null palette means the built-in one that has room for `colors`. A table, when given, is used and filled in place.
int32_t WINAPI imgStartDithering(BitmapDesc* bitmap, const RGBQUAD* palette, uint32_t colors, uint32_t bits,
                                 InverseColorTable* inverseTable);

// The same with indices no wider than the colours need.
int32_t WINAPI imgStartDitheringForColors(BitmapDesc* bitmap, const RGBQUAD* palette, uint32_t colors);

// The two rows may be one buffer.
int32_t WINAPI imgDitherRow(BitmapDesc* bitmap, const uint8_t* sourceRow, uint8_t* targetRow);

int32_t WINAPI imgStopDithering(BitmapDesc* bitmap);

}  // namespace vexo
