// Colours that come from GDI. A build without it has neither a screen nor palette handles.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

// In a palette that is to be optimised, an entry with this fourth byte receives a chosen colour. Others stay fixed.
inline constexpr uint8_t PALETTE_ENTRY_FREE = 2;

// Places the system palette's static colours at the two ends of `out`, and gives their number: 0 when the screen has no
// palette.
uint32_t WINAPI clrGetStaticSystemColors(RGBQUAD* out, uint32_t count);

// *out becomes a heap block of *count entries, for the caller to free; a count of 0 becomes the handle's size. Entries
// that the handle lacks are black and free, and an explicit entry is free unless it names a static colour.
int32_t WINAPI clrGetPaletteHandleEntries(RGBQUAD** out, HPALETTE palette, uint32_t* count);

}  // namespace vexo
