/*
 * Decides from a bitmap's depth, palette and colour order, the device's class and the display mode
 * how rows are converted before they are drawn, and supplies the colour table to match. One-bit
 * bitmaps take a path of their own; deeper ones are tested for dithering first, and then for
 * whether their layout can go out unchanged. The method chosen here must be the one later given to
 * dspChooseUnscaledColors, or pixels and colours disagree.
 */
#include "display/paint_method.h"

#include <algorithm>

#include "display/displayed_range.h"
#include "display/paint_lut.h"
#include "display/settings.h"
#include "kernel/palette/quantizer.h"

namespace vexo {
namespace {

bool hasFixedPalette(const BitmapDesc& bitmap) {
  return imgIsBitmapPalette(&bitmap, imgGetFixedPalette(bitmap.bitsPerPixel), 1u << bitmap.bitsPerPixel);
}

// Whether the device lacks colours that the bitmap needs, or is held to a fixed palette that is not the bitmap's.
bool needsDithering(const BitmapDesc& bitmap, int32_t deviceClass, bool fixedPalette) {
  if (deviceClass > 8) return false;
  const int32_t bits = bitmap.bitsPerPixel;
  if (bits == 4 && deviceClass == 4) return !hasFixedPalette(bitmap);
  if (deviceClass < 8) return true;
  if (bits == 8) return fixedPalette && !hasFixedPalette(bitmap);
  // On an 8-bit device that is not held to the fixed palette, a 4-bit bitmap is left alone, a
  // 24-bit one is dithered, and one of 9 to 16 bits is spared when dspIsGrayDisplay holds.
  return fixedPalette || (bits > 8 && !(bits <= 16 && dspIsGrayDisplay(&bitmap)));
}

// No converter dithers two colours to fewer than 8 bits, and no device needs one to.
PaintMethod bilevelMethod(const BitmapDesc& bitmap, int32_t deviceClass, uint32_t mode) {
  const bool toGray = (mode & DISP_MONO_A) && deviceClass > 1;
  const bool special = toGray || (mode & DISP_MONO_B);
  // A palette that is neither rising nor falling falls through to the dithering test, where
  // `special` still lets in 24-bit devices as well as 8-bit ones.
  if (special) {
    const int32_t kind = imgGetGrayKind(&bitmap);
    if (kind == GRAY_RISING) return toGray ? PAINT_MONO_GRAY : PAINT_MONO_BILEVEL;
    if (kind == GRAY_FALLING) return toGray ? PAINT_MONO_GRAY_INVERSE : PAINT_MONO_BILEVEL_INVERSE;
  }
  const bool suitsDevice = special ? deviceClass >= 8 : deviceClass == 8;
  return (mode & DISP_DITHER) && (mode & DISP_FIXED_PALETTE) && suitsDevice ? PAINT_DITHER : PAINT_AS_IS;
}

}  // namespace

PaintMethod choosePaintMethod(const BitmapDesc& bitmap, int32_t deviceClass, uint32_t mode) {
  const int32_t bits = bitmap.bitsPerPixel;
  if (!isValidDepth(bits)) return PAINT_AS_IS;
  if (bits == 1) return bilevelMethod(bitmap, deviceClass, mode);
  if ((mode & DISP_DITHER) && needsDithering(bitmap, deviceClass, mode & DISP_FIXED_PALETTE)) return PAINT_DITHER;
  const bool fitsDib = bits == 4 || bits == 8 || (bits == 24 && bitmap.colorOrder != PIXORDER_WIDE_RGB);
  return fitsDib ? PAINT_AS_IS : PAINT_UNPACK;
}

std::span<const RGBQUAD> ditherPalette(int32_t bits, bool cube) {
  if (bits == 8 && cube) return colorCubePalette();
  return {imgGetFixedPalette(bits), size_t{1} << bits};
}

uint32_t WINAPI dspGetPaintColors(const BitmapDesc* bitmap, uint32_t start, uint32_t count, RGBQUAD* out) {
  dspInitThread();
  const uint32_t copied = imgGetBitmapColors(bitmap, start, count, out);
  // Stops at the entries copied, so nothing past them in `out` is read.
  dspApplyPaintLutToColors(bitmap, out, copied);
  return copied;
}

uint32_t WINAPI dspFillGrayColors(RGBQUAD* table) {
  for (uint32_t level = 0; level < kMaxPaletteColors; ++level) table[level] = grayQuad(level);
  return kMaxPaletteColors;
}

void WINAPI dspChooseUnscaledColors(const BitmapDesc* bitmap, uint32_t method, uint32_t bits, uint32_t* colorsUsed,
                                    RGBQUAD* table, BOOL cube) {
  if (method == PAINT_DITHER) {
    // Dithered pixels index the fixed palette, so its colours go out without the paint LUT. At 4
    // bits, 16 entries are written.
    const auto palette = ditherPalette(static_cast<int32_t>(bits), cube);
    std::ranges::copy(palette, table);
    *colorsUsed = static_cast<uint32_t>(palette.size());
  } else {
    *colorsUsed = bitmap->palette ? dspGetPaintColors(bitmap, 0, kMaxPaletteColors, table) : dspFillGrayColors(table);
  }
}

}  // namespace vexo
