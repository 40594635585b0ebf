#include "filter/recording/bitmap_header.h"

namespace vexo {

void BitmapHeader::setGrayRamp() {
  biClrUsed = kPaletteEntries;
  uint8_t level = 0;
  for (RGBQUAD& entry : palette) {
    entry = {level, level, level, 0};
    ++level;
  }
}

PaletteKind IsGrayPalette(const BitmapHeader& header) {
  const auto colours = header.colours();
  bool isRamp = colours.size() == kPaletteEntries;
  for (size_t index = 0; index < colours.size(); ++index) {
    const RGBQUAD& entry = colours[index];
    if (entry.rgbRed != entry.rgbGreen || entry.rgbRed != entry.rgbBlue) return PALETTE_COLOUR;
    isRamp = isRamp && (entry.rgbRed == index || entry.rgbRed == 0);
  }
  return isRamp ? PALETTE_GRAY_RAMP : PALETTE_OTHER_GRAY;
}

}  // namespace vexo
