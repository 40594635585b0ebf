// Finding colours in tables.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

inline constexpr uint32_t COLOR_NOT_FOUND = UINT32_MAX;

// How much of a LUT is searched for a single colour.
inline constexpr uint32_t kMostLutEntriesSearched = 0xFFFF;

uint32_t WINAPI imgFindExactColor(const RGBQUAD* colors, uint32_t count, uint8_t red, uint8_t green, uint8_t blue);

// By squared distance. Among equals it prefers the entry whose channels rank as the colour's do.
uint32_t WINAPI imgFindNearestColor(const RGBQUAD* colors, uint32_t count, uint8_t red, uint8_t green, uint8_t blue);

inline uint32_t findNearestColor(const RGBQUAD* colors, uint32_t count, RGBQUAD color) {
  return imgFindNearestColor(colors, count, color.rgbRed, color.rgbGreen, color.rgbBlue);
}

// The entry that GDI would choose: the first of the nearest. 0 without a palette.
uint32_t WINAPI imgFindNearestPaletteIndex(const BitmapDesc* bitmap, COLORREF color);

// Maps each source entry to the nearest target entry. A null table stands for the 256 grays. True for the identity.
BOOL WINAPI imgMapPalette(const RGBQUAD* source, uint32_t sourceCount, const RGBQUAD* target, uint32_t targetCount,
                          uint8_t* map);

}  // namespace vexo
