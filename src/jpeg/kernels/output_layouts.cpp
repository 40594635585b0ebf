/*
 * Stores a run of decoded pixels in the caller's row, in the caller's layout. Pixels that are
 * already as wide as the layout's are copied, twelve-bit gray is repacked, and the rest go one by
 * one through storeColour, which dithers for 8-bit and 4-bit colour and truncates for 16-bit. The
 * threshold depends on the row number and the absolute column, so the dither pattern runs on
 * unbroken from one call to the next.
 */
#include <algorithm>

#include "jpeg/kernels/kernels.h"
#include "platform/bytes.h"
#include "platform/row_layout.h"

namespace vexo::jpeg {
namespace {

// clang-format off
constexpr uint8_t kDitherThresholds[kBlockSide][kBlockSide]{
    {  0, 128,  32, 160,   8, 136,  40, 168},
    {192,  64, 224,  96, 200,  72, 232, 104},
    { 48, 176,  16, 144,  56, 184,  24, 152},
    {236, 112, 208,  80, 244, 120, 216,  88},
    { 12, 140,  44, 172,   4, 132,  36, 164},
    {204,  76, 232, 108, 196,  68, 228, 100},
    { 60, 188,  28, 156,  52, 180,  20, 148},
    {248, 124, 220,  92, 240, 116, 212,  84}};
// clang-format on

void storeColour(int blue, int green, int red, int threshold, uint8_t* row, uint32_t x, PixelLayout layout) {
  if (layout == PixelLayout::byte) {
    // The offset runs from -16 to 15, which spans one step of the three-bit channels. Level 40
    // becomes 24 at threshold 0 and 55 at 248, and so stores as 0 or 1.
    const auto dithered = [&](int level) { return std::clamp(level + threshold / 8 - 16, 0, 255); };
    setSample(row, x, 8, dithered(red) >> 5 << 5 | dithered(green) >> 5 << 2 | dithered(blue) >> 6);
  } else if (layout == PixelLayout::word) {
    setSample(row, x, 16, red >> 3 << 10 | green >> 3 << 5 | blue >> 3);
  } else if (layout == PixelLayout::nibble) {
    constexpr uint32_t kIntensity = 8;
    // Level 0 exceeds no threshold and 255 exceeds the largest, 248, so these two never dither.
    const uint32_t lit = (red > threshold ? 1 : 0) | (green > threshold ? 2 : 0) | (blue > threshold ? 4 : 0);
    setSample(row, x ^ 1, 4, lit == 0 ? 0 : lit | kIntensity);
  } else {
    uint8_t* pixel = row + x * (jpgBitsPerPixel(layout) / 8);
    // A fourth byte, where the layout has one, keeps what it held.
    pixel[0] = static_cast<uint8_t>(blue);
    pixel[1] = static_cast<uint8_t>(green);
    pixel[2] = static_cast<uint8_t>(red);
  }
}

}  // namespace

void jpgCopyPartialMcu(const uint8_t* pixels, DecodedPixel pixel, uint32_t count, uint8_t* row, uint32_t x, uint32_t y,
                       PixelLayout layout) {
  const uint32_t bytes = bytesPerPixel(pixel);
  if (jpgBitsPerPixel(layout) == 8 * bytes) {
    std::copy_n(pixels, count * bytes, row + x * bytes);
  } else if (pixel == DecodedPixel::gray12) {
    for (uint32_t i = 0; i < count; ++i) setSample(row, x + i, 12, getSample(pixels, i, 16));
  } else {
    // A step of 0 makes the one gray byte serve as all three channels.
    const uint32_t channelStep = pixel == DecodedPixel::bgr ? 1 : 0;
    for (uint32_t i = 0; i < count; ++i, pixels += bytes) {
      const int threshold = kDitherThresholds[y % kBlockSide][(x + i) % kBlockSide];
      storeColour(pixels[0], pixels[channelStep], pixels[2 * channelStep], threshold, row, x + i, layout);
    }
  }
}

}  // namespace vexo::jpeg
