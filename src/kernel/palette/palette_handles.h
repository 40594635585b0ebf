// Between colour tables and GDI's logical palettes; an entry's fourth byte is GDI's flags byte. Windows only.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// The caller deletes these. The system palette exists only on a palette-based screen.
HPALETTE WINAPI imgCreatePaletteHandle(const RGBQUAD* colors, uint32_t count);
HPALETTE WINAPI imgCreateBitmapPaletteHandle(const BitmapDesc* bitmap);
HPALETTE WINAPI imgCreateSystemPaletteHandle();
HPALETTE WINAPI imgCopyPaletteHandle(HPALETTE palette);

// These give a number of entries.
uint32_t WINAPI imgGetPaletteHandleSize(HPALETTE palette);
uint32_t WINAPI imgGetPaletteHandleColors(HPALETTE palette, uint32_t start, uint32_t count, RGBQUAD* out);
uint32_t WINAPI imgSetPaletteHandleColors(HPALETTE palette, uint32_t start, uint32_t count, const RGBQUAD* colors);

int32_t WINAPI imgSetBitmapPaletteFromHandle(BitmapDesc* bitmap, HPALETTE palette);

}  // namespace vexo
