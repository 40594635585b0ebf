// The walk that every row conversion takes: unpack a stretch of pixels, apply a rule to each, pack them again.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "kernel/palette/color_value.h"
#include "platform/row_layout.h"

namespace vexo::color {

// A palette index or a gray value, as the row stores it.
using Sample = uint16_t;

// A colour with every channel widened to 16 bits, so that the high byte is its 8-bit form.
struct Color {
  uint16_t blue, green, red;
  uint16_t fourth;  // 0 where the row has none

  static constexpr Color gray(uint16_t level) { return {level, level, level, 0}; }
  static constexpr Color of(RGBQUAD entry) {
    return {widenByte(entry.rgbBlue), widenByte(entry.rgbGreen), widenByte(entry.rgbRed), 0};
  }

  constexpr RGBQUAD entry() const { return rgbQuad(red >> 8, green >> 8, blue >> 8); }
};

struct Packing {
  uint32_t bits;
  bool redFirst = false;  // of colours: red has the lowest address, or the lowest bits of a 5-5-5 word
};

// Samples have 1 to 8, 12 or 16 bits, and colours 16, 24, 32, 48 or 64. Packing keeps the bits after the last pixel.
void unpack(const uint8_t* row, Packing packing, std::span<Sample> samples);
void unpack(const uint8_t* row, Packing packing, std::span<Color> colors);
void pack(std::span<const Sample> samples, Packing packing, uint8_t* row);
void pack(std::span<const Color> colors, Packing packing, uint8_t* row);

// The two rows are either the same buffer or wholly apart.
struct PixelWalk {
  const uint8_t* source;
  Packing from;
  uint8_t* destination;
  Packing to;
  uint32_t width;

  // `rule` turns a `From` into a `To`; each is Sample or Color. A row that grows is walked from its end, so that no
  // pixel is overwritten before it is read.
  template <class From, class To, class Rule>
  void apply(Rule rule) const {
    constexpr uint32_t kStretch = 256;  // a multiple of eight, so that every stretch begins on a byte
    std::array<From, kStretch> in;
    std::array<To, kStretch> out;
    const uint32_t stretches = ceilDivide(width, kStretch);
    for (uint32_t step = 0; step < stretches; ++step) {
      const uint32_t first = kStretch * (to.bits > from.bits ? stretches - 1 - step : step);
      const uint32_t count = std::min(kStretch, width - first);
      unpack(source + size_t{first / 8} * from.bits, from, std::span(in).first(count));
      for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<To>(rule(in[i]));
      pack(std::span<const To>(out).first(count), to, destination + size_t{first / 8} * to.bits);
    }
  }
};

}  // namespace vexo::color
