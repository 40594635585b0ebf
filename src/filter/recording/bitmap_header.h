// A bitmap header with what may follow it, and the video FourCCs.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/windows_types.h"

namespace vexo {

inline constexpr uint32_t FCC_VGRY = fourCC("VGRY");
inline constexpr uint32_t FCC_YUY2 = fourCC("YUY2");
inline constexpr uint32_t FCC_UYVY = fourCC("UYVY");
inline constexpr uint32_t FCC_JPEG = fourCC("JPEG");
inline constexpr uint32_t FCC_LOSSLESS_JPEG = fourCC("Vjpg");

inline constexpr uint32_t kPaletteEntries = 256;

// The block that a Motion JPEG header carries after its first 40 bytes.
struct JpegInfoBlock {
  uint32_t size;
  uint32_t process;
  uint32_t colourSpace;
  uint32_t bitsPerSample;
  uint32_t horizontalSubsampling;
  uint32_t verticalSubsampling;
};

struct BitmapHeader : BITMAPINFOHEADER {
  JpegInfoBlock jpegInfo;
  std::array<RGBQUAD, kPaletteEntries> palette;

  bool isYuv() const { return biCompression == FCC_YUY2 || biCompression == FCC_UYVY; }

  // The entries in use. Only for a header of at most eight bits.
  std::span<const RGBQUAD> colours() const {
    return std::span(palette).first(biClrUsed != 0 && biClrUsed < kPaletteEntries ? biClrUsed : kPaletteEntries);
  }

  void setGrayRamp();
};

enum PaletteKind { PALETTE_COLOUR = 0, PALETTE_GRAY_RAMP = 1, PALETTE_OTHER_GRAY = 3 };

// Black entries do not spoil the ramp, because sources leave part or all of a gray palette unfilled.
PaletteKind IsGrayPalette(const BitmapHeader& header);

}  // namespace vexo
