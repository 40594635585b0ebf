// The colours with which the pixels of a row are shown, for the unpackers and the dithering converters alike.
#pragma once

#include <cstdint>

#include "display/displayed_range.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/direct_color.h"
#include "platform/row_layout.h"

namespace vexo {

// Wide pixels are narrowed before they get here, so they count as BGR.
inline bool isBlueFirst(const BitmapDesc& bitmap) {
  return bitmap.colorOrder == PIXORDER_BGR || bitmap.colorOrder == PIXORDER_WIDE_RGB;
}

// How a displayed range of fewer than 8 bits becomes a level.
enum class NarrowGray { stretched, shifted };

template <int32_t bits, NarrowGray narrowGray>
class PixelColors {
 public:
  // Up to 8 bits the palette has an entry for every value. Deeper pixels need none.
  PixelColors(const BitmapDesc& bitmap, const uint8_t* row, const RGBQUAD* palette)
      : bitmap_(bitmap),
        row_(row),
        palette_(palette),
        range_(displayedBits(bitmap)),
        hasLut_(hasDisplayLut(bitmap)),
        gray_(bitmap.colorOrder == PIXORDER_GRAY),
        blueFirst_(isBlueFirst(bitmap)) {}

  RGBQUAD operator[](size_t x) const {
    if constexpr (bits <= 8) {
      return palette_[getSample(row_, x, bits)];
    } else if constexpr (bits <= 16) {
      const uint32_t word = getSample(row_, x, bits);
      if (bits == 12 || gray_) return grayColor(word);
      return ordered(widenFiveBits(word), widenFiveBits(word >> 5), widenFiveBits(word >> 10));
    } else {
      constexpr size_t kChannelBytes = bits <= 32 ? 1 : 2;
      const uint8_t* high = row_ + x * (bits / 8) + (kChannelBytes - 1);
      return ordered(high[0], high[kChannelBytes], high[2 * kChannelBytes]);
    }
  }

  // For a pixel that is known to be a gray sample.
  RGBQUAD grayColor(uint32_t sample) const {
    const uint32_t value = range_.valueOf(sample);
    if (hasLut_) return displayLutEntry(bitmap_, value);
    return grayQuad(narrowGray == NarrowGray::stretched ? range_.levelOf(value) : value << (8 - range_.count));
  }

 private:
  RGBQUAD ordered(uint8_t first, uint8_t green, uint8_t third) const {
    return blueFirst_ ? rgbQuad(third, green, first) : rgbQuad(first, green, third);
  }

  const BitmapDesc& bitmap_;
  const uint8_t* row_;
  const RGBQUAD* palette_;
  BitRange range_;
  bool hasLut_;
  bool gray_;
  bool blueFirst_;
};

}  // namespace vexo
