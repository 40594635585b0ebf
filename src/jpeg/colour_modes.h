// What a stream's components are (the colour mode) and what the caller's pixels are (colour format and pixel layout).
#pragma once

#include <cstdint>

#include "jpeg/tables.h"

namespace vexo::jpeg {

struct JpegCodecState;

enum ColourMode : uint32_t {
  JPG_MODE_GRAY,
  JPG_MODE_422,
  JPG_MODE_444,
  JPG_MODE_420,
  JPG_MODE_411,  // decoded only, like the next three and CIELab
  JPG_MODE_440,
  JPG_MODE_GENERIC,
  JPG_MODE_FOUR_COMPONENTS,
  JPG_MODE_GRAY12,
  JPG_MODE_LOSSLESS8,
  JPG_MODE_LOSSLESS12,
  JPG_MODE_LOSSLESS16,
  JPG_MODE_LOSSLESS_RGB,
  JPG_MODE_LAB,
  JPG_MODE_COUNT,
};

constexpr bool isLosslessMode(uint32_t mode) { return mode >= JPG_MODE_LOSSLESS8 && mode <= JPG_MODE_LOSSLESS_RGB; }

enum ColourFormat : uint32_t {
  JPG_FORMAT_GRAY8,
  JPG_FORMAT_RGB555,
  JPG_FORMAT_BGR,
  JPG_FORMAT_BGRX,
  JPG_FORMAT_RGB111,
  JPG_FORMAT_FOUR_CHANNELS,
  JPG_FORMAT_GRAY12,
  JPG_FORMAT_GRAY16,
  JPG_FORMAT_LOSSLESS_BGR,
  JPG_FORMAT_YUY2,
  JPG_FORMAT_UYVY,
  JPG_FORMAT_COUNT,
};

constexpr bool isYuvFormat(uint32_t format) { return format == JPG_FORMAT_YUY2 || format == JPG_FORMAT_UYVY; }

enum class PixelLayout : uint32_t {
  unset = 0,
  byte = 1,  // gray, or dithered RGB 3-3-2
  word = 2,  // deep gray, RGB 5-5-5 or YUV
  bgr = 3,
  bgrx = 4,
  nibble = 10,  // dithered RGB 1-1-1 and an intensity bit; the first pixel is in the low half
  packed12 = 11,
};

// 0 for a value that is no layout.
constexpr uint32_t jpgBitsPerPixel(PixelLayout layout) {
  if (layout == PixelLayout::nibble) return 4;
  if (layout == PixelLayout::packed12) return 12;
  return layout <= PixelLayout::bgrx ? 8 * static_cast<uint32_t>(layout) : 0;
}

// The byte of a caller's BGR pixel that holds a component of red, green and blue.
constexpr uint32_t bgrByteOf(uint32_t component) { return 2 - component; }

enum class Direction { encode, decode };

struct ColourChoice {
  uint32_t mode = JPG_MODE_422;
  uint32_t qualityFactor = 0;  // 0 when lossless
  bool oneField = false;       // only every second row is coded
};

// Maps a format number and its kind of quality. An image of a few rows is never coded as one field.
int32_t jpgSelectColourMode(int32_t format, uint32_t bitsPerPixel, int32_t quality, uint32_t height,
                            ColourChoice& choice);

// Loads a mode's sampling factors and its usual colour format. A mode that has none loads 4:2:2.
void loadColourMode(JpegCodecState& state, uint32_t mode);

// Settles the colour mode, colour format, pixel layout and component count from the sampling factors, the channel
// sizes, the precision and the flags.
int32_t jpgResolveColourMode(JpegCodecState& state, Direction direction);

// A component's sampling factors lie from 1 to this (T.81 B.2.2).
inline constexpr uint32_t kLargestSamplingFactor = 4;

// Sets the state's MCU size. A lossless MCU is a row of the image.
int32_t jpgMcuSize(JpegCodecState& state);

}  // namespace vexo::jpeg
