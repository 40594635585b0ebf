/*
 * Reads colours that GDI holds, from the screen's palette or behind a palette handle, into RGBQUAD
 * arrays. Handle entries go into an owned block, where markEntries rewrites their flags with the
 * help of the static colours, which it asks the screen for on each call. The caller's pointer and
 * count change only after the last check that can fail.
 */
#include <algorithm>
#include <array>
#include <span>

#include "color/palette/system_colors.h"
#include "kernel/base/memory.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "kernel/palette/palette_handles.h"

namespace vexo {
namespace {

void readSystemEntries(HDC screen, uint32_t first, std::span<RGBQUAD> out) {
  for (RGBQUAD& color : out) {
    // Cleared first, so that a query that fails yields black.
    PALETTEENTRY entry{};
    GetSystemPaletteEntries(screen, first++, 1, &entry);
    color = rgbQuad(entry.peRed, entry.peGreen, entry.peBlue);
  }
}

// Turns GDI's entry flags into the marks of fixed and free entries.
void markEntries(std::span<RGBQUAD> entries) {
  std::array<RGBQUAD, kMaxPaletteColors> system{};
  const uint32_t staticCount = clrGetStaticSystemColors(system.data(), system.size());
  for (RGBQUAD& entry : entries) {
    const uint32_t systemIndex = entry.rgbRed | entry.rgbGreen << 8;
    if (entry.rgbReserved == PC_RESERVED || entry.rgbReserved == PC_NOCOLLAPSE) entry.rgbReserved = 0;
    // An explicit entry that is not replaced keeps its 2, which is also the value of
    // PALETTE_ENTRY_FREE.
    if (entry.rgbReserved == PC_EXPLICIT && systemIndex < staticCount) entry = system[systemIndex];
  }
}

}  // namespace

uint32_t WINAPI clrGetStaticSystemColors(RGBQUAD* out, uint32_t count) {
  const HDC screen = out ? GetDC(nullptr) : nullptr;
  if (!screen) return 0;
  const ScopeExit release([&] { ReleaseDC(nullptr, screen); });
  if ((GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) == 0) return 0;

  const uint32_t placed = std::min<uint32_t>(GetDeviceCaps(screen, NUMRESERVED), count);
  // The upper end takes the odd one: 20 colours in 256 entries fill 0-9 and 246-255, while 5 split
  // into 2 and 3.
  const uint32_t upper = placed - placed / 2;
  readSystemEntries(screen, 0, {out, placed / 2});
  readSystemEntries(screen, GetDeviceCaps(screen, SIZEPALETTE) - upper, std::span(out, count).last(upper));
  return placed;
}

int32_t WINAPI clrGetPaletteHandleEntries(RGBQUAD** out, HPALETTE palette, uint32_t* count) {
  if (!out || !count) return ERR_INVALID_PARAMETER;
  const uint32_t wanted =
      *count != 0 ? *count : std::min<uint32_t>(imgGetPaletteHandleSize(palette), kMaxPaletteColors);
  if (wanted == 0) return ERR_INVALID_PARAMETER;
  Owned<RGBQUAD*, imgFreeMemory> block(static_cast<RGBQUAD*>(imgAllocZeroed(wanted, sizeof(RGBQUAD))));
  if (!block) return ERR_NO_MEMORY;
  const uint32_t held = imgGetPaletteHandleColors(palette, 0, wanted, block.get());
  if (held == 0) return ERR_INVALID_PARAMETER;

  const std::span entries(block.get(), wanted);
  markEntries(entries.first(held));
  // In the zeroed block these entries would pass for fixed black, so they have to be marked free.
  std::ranges::fill(entries.subspan(held), RGBQUAD{0, 0, 0, PALETTE_ENTRY_FREE});
  *out = block.release();
  *count = wanted;
  return SUCCESS;
}

}  // namespace vexo
