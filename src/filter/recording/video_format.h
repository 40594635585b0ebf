// What the samples of a connection hold, read from its format block and checked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "filter/recording/bitmap_header.h"
#include "platform/row_layout.h"

namespace vexo {

enum class VideoSubtype { rgb24, rgb8, vgry, yuy2, uyvy, jpeg, losslessJpeg };

// What a 16-bit gray source says about its samples.
struct VgryParameters {
  struct Window {
    int32_t center, width;
  };
  struct Rescale {
    double intercept, slope;
  };

  uint32_t lowBit = 0;
  uint32_t highBit = 0;
  uint32_t smallestValue = 0;
  uint32_t largestValue = 0;
  std::optional<Window> window;
  std::optional<Rescale> rescale;
  std::vector<RGBQUAD> lut;
};

struct VideoFormat {
  VideoSubtype subtype = VideoSubtype::rgb24;
  BitmapHeader header{};
  int64_t frameTimeMs = 0;
  VgryParameters vgry;

  uint32_t frameWidth() const { return header.biWidth; }
  uint32_t frameHeight() const { return header.biHeight < 0 ? -header.biHeight : header.biHeight; }
  uint32_t stride() const { return static_cast<uint32_t>(paddedRowBytes(frameWidth(), header.biBitCount)); }
  uint64_t frameBytes() const { return uint64_t{stride()} * frameHeight(); }

  bool isVgry() const { return subtype == VideoSubtype::vgry; }
  bool isCompressed() const { return subtype == VideoSubtype::jpeg || subtype == VideoSubtype::losslessJpeg; }
  bool isColour() const { return header.biBitCount == 24 || header.isYuv(); }
  bool hasColourPalette() const { return subtype == VideoSubtype::rgb8 && IsGrayPalette(header) != PALETTE_GRAY_RAMP; }

  // Whether RGB or gray rows arrive bottom-up. VGRY's always do, whatever the sign of the height.
  bool flipRows() const { return isVgry() || header.biHeight > 0; }
};

// Reads a VIDEOINFOHEADER and what follows it. Nothing when the block is too short, a side is outside 1 to 65,535, or
// the header contradicts the subtype.
std::optional<VideoFormat> parseVideoFormat(VideoSubtype subtype, std::span<const uint8_t> formatBlock);

// The capability bits of the compressions that suit an input; null stands for no connection.
uint32_t capabilitiesOf(const VideoFormat* format);

}  // namespace vexo
