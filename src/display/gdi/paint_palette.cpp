/*
 * Builds the logical palette that matches how a bitmap will be painted on a given DC. It asks
 * dspGetPaintMethod for the device class and the method, then takes the dither colours, a gray
 * ramp or the bitmap's own colours to suit. The last two pass through the paint LUT where there is
 * one.
 */
#include "display/gdi/paint_palette.h"

#include <array>

#include "display/displayed_range.h"
#include "display/gdi/paint.h"
#include "display/paint_lut.h"
#include "display/paint_method.h"
#include "display/settings.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette_handles.h"

namespace vexo {

HPALETTE WINAPI dspCreateLutGrayPalette(const BitmapDesc* bitmap, int32_t bits) {
  if (!bitmap || bits < 0 || bits > 8) return nullptr;
  const uint32_t count = bits == 0 ? kMaxPaletteColors : 1u << bits;
  const uint8_t* lut = paintLutOf(*bitmap);
  std::array<RGBQUAD, kMaxPaletteColors> grays{};
  // Spreads the ramp over the whole LUT: with 4 bits, entry 1 reads lut[17] and entry 15 reads
  // lut[255].
  for (uint32_t i = 0; i < count; ++i) grays[i] = grayQuad(lut[i * UINT8_MAX / (count - 1)]);
  return imgCreatePaletteHandle(grays.data(), count);
}

HPALETTE WINAPI dspCreateBitmapPaintPalette(const BitmapDesc* bitmap) {
  if (!bitmap || !bitmap->palette) return nullptr;
  if (!hasPaintLut(*bitmap)) return imgCreateBitmapPaletteHandle(bitmap);
  std::array<RGBQUAD, kMaxPaletteColors> colors{};
  return imgCreatePaletteHandle(colors.data(), dspGetPaintColors(bitmap, 0, kMaxPaletteColors, colors.data()));
}

HPALETTE WINAPI dspCreatePaintPalette(HDC dc, const BitmapDesc* bitmap) {
  if (checkDescriptor(bitmap) != SUCCESS) return nullptr;
  int32_t deviceClass = 0;
  uint32_t method = PAINT_AS_IS;
  dspGetPaintMethod(dc, bitmap, &deviceClass, &method);
  if (method == PAINT_DITHER) {
    // Only classes 1, 4 and 8 reach ditherPalette; a 24-bit device gets no palette for a dithered
    // paint.
    if (deviceClass > 8) return nullptr;
    const auto palette = ditherPalette(deviceClass, dspGetDisplayMode() & DISP_CUBE_PALETTE);
    return imgCreatePaletteHandle(palette.data(), static_cast<uint32_t>(palette.size()));
  }
  if (method == PAINT_MONO_GRAY || method == PAINT_MONO_GRAY_INVERSE) return dspCreateLutGrayPalette(bitmap, 8);
  if (isPaletted(*bitmap)) return dspCreateBitmapPaintPalette(bitmap);
  return dspIsGrayDisplay(bitmap) ? dspCreateLutGrayPalette(bitmap, 8) : nullptr;
}

}  // namespace vexo
