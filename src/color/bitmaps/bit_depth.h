// Changes the depth of a bitmap, or of every bitmap of a list.
#pragma once

#include <cstdint>

#include "kernel/bitmap/list.h"

namespace vexo {

// For targets of 1 to 8 bits: where the palette comes from.
inline constexpr uint32_t DEPTH_FIXED_PALETTE = 0x001;
inline constexpr uint32_t DEPTH_OPTIMIZED_PALETTE = 0x002;  // also when no palette is named
inline constexpr uint32_t DEPTH_GIVEN_PALETTE = 0x010;
inline constexpr uint32_t DEPTH_COLOR_CUBE = 0x040;          // 8 bits only; with DEPTH_FIXED_PALETTE, where possible
inline constexpr uint32_t DEPTH_USE_PALETTE_HANDLE = 0x100;  // acts as DEPTH_GIVEN_PALETTE

// With an optimised palette.
inline constexpr uint32_t DEPTH_SYSTEM_COLORS = 0x008;    // the system's static colours are fixed entries
inline constexpr uint32_t DEPTH_NO_SHARED_TABLE = 0x200;  // dithering finds its own way; list items share no palette
inline constexpr uint32_t DEPTH_DOMINANT_COLORS = 0x400;

// With a given palette: the thread's user palette is an InverseColorTable of it.
inline constexpr uint32_t DEPTH_USER_TABLE = 0x020;

// For deeper targets: the colour order, which is otherwise PIXORDER_RGB.
inline constexpr uint32_t DEPTH_BGR = 0x004;
inline constexpr uint32_t DEPTH_GRAY = 0x080;      // 12 bits need it, and 16 bits may have it
inline constexpr uint32_t DEPTH_WIDE_RGB = 0x800;  // between 24 and 48 bits

// The byte of the flags from this bit up is the dither method.
inline constexpr uint32_t DEPTH_DITHER_SHIFT = 16;

// They see every converted row in order, before it is stored. Any result but SUCCESS stops the conversion, which
// returns it. The descriptor describes the new bitmap and is valid during the call.
using ConvertRowCallback = int32_t(WINAPI*)(BitmapDesc* destination, const uint8_t* row, uint32_t rowCount, UserData);
using ListRowCallback = int32_t(WINAPI*)(BitmapDesc* item, const uint8_t* row, uint32_t itemIndex, uint32_t rowIndex,
                                         uint32_t rowCount, UserData);

// The destination is another descriptor, the source itself, or null to only hand the rows to the callback. A failure
// changes neither bitmap.
//
// A palette of `colors` entries (0: all that the depth allows) is given as an array or as a handle. An optimised
// palette keeps the given entries but those marked PALETTE_ENTRY_FREE, and only those are written in the array.
int32_t WINAPI clrChangeBitDepth(BitmapDesc* source, BitmapDesc* destination, uint32_t structSize, int32_t bitsPerPixel,
                                 uint32_t flags, RGBQUAD* palette, HPALETTE paletteHandle, uint32_t colors,
                                 ConvertRowCallback callback, UserData userData);

// In place, with one palette for all items. A failure leaves the items before it converted and the others as they were.
int32_t WINAPI clrChangeListBitDepthRows(BitmapList list, int32_t bitsPerPixel, uint32_t flags, RGBQUAD* palette,
                                         HPALETTE paletteHandle, uint32_t colors, ListRowCallback callback,
                                         UserData userData);
int32_t WINAPI clrChangeListBitDepth(BitmapList list, int32_t bitsPerPixel, uint32_t flags, RGBQUAD* palette,
                                     HPALETTE paletteHandle, uint32_t colors);

}  // namespace vexo
