/*
 * Converts between colour tables and GDI palette handles through a LogicalPalette on the stack.
 * The buffer is filled from a handle, the screen or a colour table, and then becomes a new handle,
 * updates an existing one or is copied out as colours. A read that fails leaves a count of zero,
 * which ends as a null handle or a result of 0.
 */
#include "kernel/palette/palette_handles.h"

#include <algorithm>
#include <array>

#include "kernel/palette/palette.h"
#include "platform/guard.h"

namespace vexo {
namespace {

constexpr WORD kPaletteVersion = 0x300;

// A LOGPALETTE with room for any palette.
struct LogicalPalette {
  // The fields must keep the order and layout of LOGPALETTE, since create passes this object to
  // GDI by a cast.
  WORD version = kPaletteVersion;
  WORD count = 0;
  PALETTEENTRY entries[kMaxPaletteColors] = {};

  HPALETTE create() const { return count > 0 ? CreatePalette(reinterpret_cast<const LOGPALETTE*>(this)) : nullptr; }
};

// RGBQUAD starts with blue and PALETTEENTRY with red, so the channels are matched by name.
PALETTEENTRY entryOf(RGBQUAD color) { return {color.rgbRed, color.rgbGreen, color.rgbBlue, color.rgbReserved}; }

RGBQUAD colorOf(PALETTEENTRY entry) { return {entry.peBlue, entry.peGreen, entry.peRed, entry.peFlags}; }

LogicalPalette logicalPalette(const RGBQUAD* colors, uint32_t count) {
  LogicalPalette palette{.count = static_cast<WORD>(std::min(count, kMaxPaletteColors))};
  std::transform(colors, colors + palette.count, palette.entries, entryOf);
  return palette;
}

// Asked for no entries, GDI would give the size of the palette.
LogicalPalette readPalette(HPALETTE handle, uint32_t start, uint32_t count) {
  LogicalPalette palette;
  if (count > 0) palette.count = GetPaletteEntries(handle, start, std::min(count, kMaxPaletteColors), palette.entries);
  return palette;
}

}  // namespace

HPALETTE WINAPI imgCreatePaletteHandle(const RGBQUAD* colors, uint32_t count) {
  // Larger tables are refused here, whereas logicalPalette alone would cut them to 256 entries.
  return colors && count <= kMaxPaletteColors ? logicalPalette(colors, count).create() : nullptr;
}

HPALETTE WINAPI imgCreateBitmapPaletteHandle(const BitmapDesc* bitmap) {
  return checkDescriptor(bitmap) == SUCCESS ? imgCreatePaletteHandle(bitmap->palette, bitmap->colors) : nullptr;
}

HPALETTE WINAPI imgCreateSystemPaletteHandle() {
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  // Set up once the device context is known to exist, so that each later return releases it.
  const ScopeExit release([screen] { ReleaseDC(nullptr, screen); });
  if (!(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE)) return nullptr;
  LogicalPalette palette;
  const auto size = std::min<uint32_t>(GetDeviceCaps(screen, SIZEPALETTE), kMaxPaletteColors);
  palette.count = GetSystemPaletteEntries(screen, 0, size, palette.entries);
  return palette.create();
}

HPALETTE WINAPI imgCopyPaletteHandle(HPALETTE palette) {
  // A null handle has size 0, so nothing is read and the result is null.
  return readPalette(palette, 0, imgGetPaletteHandleSize(palette)).create();
}

uint32_t WINAPI imgGetPaletteHandleSize(HPALETTE palette) {
  return palette ? GetPaletteEntries(palette, 0, 0, nullptr) : 0;
}

uint32_t WINAPI imgGetPaletteHandleColors(HPALETTE palette, uint32_t start, uint32_t count, RGBQUAD* out) {
  if (!out) return 0;
  const LogicalPalette read = readPalette(palette, start, count);
  std::transform(read.entries, read.entries + read.count, out, colorOf);
  // May be less than was asked for, as one call reads at most 256 entries.
  return read.count;
}

uint32_t WINAPI imgSetPaletteHandleColors(HPALETTE palette, uint32_t start, uint32_t count, const RGBQUAD* colors) {
  if (!colors) return 0;
  const LogicalPalette converted = logicalPalette(colors, count);
  return SetPaletteEntries(palette, start, converted.count, converted.entries);
}

int32_t WINAPI imgSetBitmapPaletteFromHandle(BitmapDesc* bitmap, HPALETTE palette) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  const uint32_t count = imgGetPaletteHandleSize(palette);
  if (count < 2 || count > kMaxPaletteColors) return ERR_INVALID_PARAMETER;
  std::array<RGBQUAD, kMaxPaletteColors> colors{};
  imgGetPaletteHandleColors(palette, 0, count, colors.data());
  // The size was checked above, so the allocation is all that can still fail.
  return imgReplaceBitmapPalette(bitmap, colors.data(), count) ? SUCCESS : ERR_NO_MEMORY;
}

}  // namespace vexo
