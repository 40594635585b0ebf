/*
 * Converts rows of direct-colour pixels to RGBQUAD colours, and single colours back to pixels.
 * Inside, both directions hold blue first, and other layouts need one swap of red and blue, after
 * reading or before writing. Wide pixels go through a conversion of primaries that has blue first
 * on its narrow side, so they are not swapped.
 */
#include "kernel/palette/direct_color.h"

#include <array>
#include <cstring>
#include <utility>

#include "kernel/palette/color_value.h"
#include "kernel/palette/wide_rgb.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

template <class Channel>
using Triple = std::array<Channel, 3>;

bool isWide(int32_t bits, uint32_t order) {
  return isWideRgbDepth(bits) && order != PIXORDER_RGB && order != PIXORDER_BGR;
}

bool isBlueFirst(int32_t bits, uint32_t order) { return order == PIXORDER_BGR || isWide(bits, order); }

void narrowPrimaries(Triple<uint8_t>& pixel) { clrWideRgbToBgr8(pixel.data(), 1); }
void narrowPrimaries(Triple<uint16_t>& pixel) { clrWideRgbToBgr16(pixel.data(), 1); }
void widenPrimaries(Triple<uint8_t>& pixel) { clrBgrToWideRgb8(pixel.data(), 1); }
void widenPrimaries(Triple<uint16_t>& pixel) { clrBgrToWideRgb16(pixel.data(), 1); }

// Takes the first channel for blue.
template <class Channel>
void readChannels(const uint8_t* pixels, int32_t bits, bool wide, std::span<RGBQUAD> colors) {
  // Keeps the high byte of a 16-bit channel, so that 0xABCD becomes 0xAB; 8-bit channels drop
  // nothing.
  constexpr int kDropped = 8 * (sizeof(Channel) - 1);
  for (RGBQUAD& color : colors) {
    auto pixel = loadLittle<Triple<Channel>>(pixels);
    if (wide) narrowPrimaries(pixel);
    color = rgbQuad(pixel[2] >> kDropped, pixel[1] >> kDropped, pixel[0] >> kDropped);
    // The step follows the depth and not the three channels read, so a fourth channel at 32 or 64
    // bits is passed over.
    pixels += bits / 8;
  }
}

void readFiveBitChannels(const uint8_t* pixels, std::span<RGBQUAD> colors) {
  for (RGBQUAD& color : colors) {
    const auto word = loadLittle<uint16_t>(pixels);
    // widenFiveBits masks its argument, so higher fields need no clearing and the word's top bit
    // is ignored.
    color = rgbQuad(widenFiveBits(word >> 10), widenFiveBits(word >> 5), widenFiveBits(word));
    pixels += sizeof word;
  }
}

template <class Channel>
void writeChannels(uint8_t* target, bool wide, Triple<Channel> pixel) {
  if (wide) widenPrimaries(pixel);
  std::memcpy(target, pixel.data(), sizeof pixel);
}

}  // namespace

void readDirectColors(const uint8_t* pixels, int32_t bits, uint32_t order, std::span<RGBQUAD> colors) {
  if (bits == 16) {
    readFiveBitChannels(pixels, colors);
  } else if (bits <= 32) {
    readChannels<uint8_t>(pixels, bits, isWide(bits, order), colors);
  } else {
    readChannels<uint16_t>(pixels, bits, isWide(bits, order), colors);
  }
  if (isBlueFirst(bits, order)) return;
  for (RGBQUAD& color : colors) std::swap(color.rgbBlue, color.rgbRed);
}

void writeDirectColor(uint8_t* pixel, int32_t bits, uint32_t order, RGBQUAD color) {
  Triple<uint8_t> channels{color.rgbBlue, color.rgbGreen, color.rgbRed};
  if (!isBlueFirst(bits, order)) std::swap(channels[0], channels[2]);
  if (bits == 16) {
    // The swap above has decided what channels[2] holds: red takes the high field for BGR order,
    // and blue does otherwise.
    storeLittle<uint16_t>(pixel, packFiveBits(channels[2], channels[1], channels[0]));
  } else if (bits <= 32) {
    writeChannels(pixel, isWide(bits, order), channels);
  } else {
    writeChannels<uint16_t>(pixel, isWide(bits, order),
                            {widenByte(channels[0]), widenByte(channels[1]), widenByte(channels[2])});
  }
}

}  // namespace vexo
