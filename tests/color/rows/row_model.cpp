/*
 * Works out what one converted pixel should be, from a pixel held as a plain number and a
 * RowConversion. readPixel gathers the number from a row bit by bit, a Model converts it, and
 * writePixel puts a number back in the same layout. Model first refuses unsupported pairs, then
 * goes by index, gray or colour as the source asks; most paths end in store, which packs for the
 * destination. A depth of 0 stands for one byte of gray.
 */
#include "color/rows/row_model.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "kernel/palette/color_search.h"
#include "kernel/palette/palette.h"

namespace vexo::test {
namespace {

using Result = std::optional<uint64_t>;

// Channels of `bits` bits, 8 or 16.
struct Rgba {
  int64_t r, g, b, a;
  int bits = 8;

  Rgba as(int wanted) const {
    const auto scale = [&](int64_t v) { return wanted == bits ? v : wanted == 16 ? v * 257 : v / 256; };
    return {scale(r), scale(g), scale(b), scale(a), wanted};
  }
  int64_t gray() const { return modelGray(r, g, b); }
};

struct Range {
  int count, shift;

  int64_t mask() const { return (int64_t{1} << count) - 1; }
  // More than 8 bits stretch the gray, so 255 fills the range; 8 or fewer keep its top bits, so
  // 200 in 4 bits becomes 12.
  int64_t widen(int64_t g) const { return (count > 8 ? g * mask() / 255 : g >> (8 - count)) << shift; }
};

Rgba entry(const RGBQUAD* table, int64_t i) { return {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0}; }

// Between the usual primaries and the wide ones, in parts of 8192: the rows give blue, green and red, and each takes
// blue, green and red in that order.
using Primaries = std::array<int64_t, 9>;
constexpr Primaries kToWide = {7151, 897, 145, 394, 7067, 731, 1067, 2841, 4284};
constexpr Primaries kFromWide = {9467, -1151, -125, -305, 10232, -1735, -2156, -6498, 16846};

Rgba multiplied(Rgba c, const Primaries& m) {
  const auto row = [&](int i) {
    // The clamp comes last because negative factors and factors above one leave the range: wide
    // green 255 alone gives a blue below 0 and a green of 319, stored as 0 and 255.
    return std::clamp<int64_t>((m[i] * c.b + m[i + 1] * c.g + m[i + 2] * c.r + 4095) / 8192, 0, (1 << c.bits) - 1);
  };
  return {row(6), row(3), row(0), 0, c.bits};
}

class Model {
 public:
  explicit Model(const RowConversion& c)
      : c_(c), src_(c.source.bits), dst_(c.destination.bits), dstGray_(c.destination.order == PIXORDER_GRAY) {
    // A range that spans the whole depth counts as none; a negative highBit means the top bit.
    const auto partial = [&](int bits) { return c.lowBit > 0 || (c.highBit >= 0 && c.highBit != bits - 1); };
    srcRange_ = (c.flags & CVT_SRC_RANGE) && partial(src_);
    dstRange_ = (c.flags & CVT_DST_RANGE) && partial(dst_) && dst_ > 8;
  }

  Result convert(uint64_t pixel) const {
    const bool srcGray = c_.source.order == PIXORDER_GRAY;
    const bool wideDepths = (src_ == 24 || src_ == 48) && (dst_ == 24 || dst_ == 48);
    if (((c_.flags & CVT_SRC_RANGE) || src_ == 12) && !srcGray) return {};
    if (((c_.flags & CVT_DST_RANGE) || dst_ == 12) && !dstGray_) return {};
    if (dstGray_ && dst_ > 16) return {};
    if (c_.destination.order == PIXORDER_WIDE_RGB && !wideDepths) return {};
    if (src_ <= 8) return fromIndex(static_cast<int64_t>(pixel));
    if (src_ <= 16 && srcGray) return fromGray(static_cast<int64_t>(pixel));
    return srcGray ? Result{} : fromColor(pixel);
  }

 private:
  // Keeps at most `most` bits, taken from the top of the range: bits 2 to 11 with `most` 8 give
  // count 8 and shift 4.
  Range range(bool given, int bits, int most) const {
    const int low = given ? std::max(c_.lowBit, 0) : 0;
    const int high = given && c_.highBit >= 0 ? c_.highBit : bits - 1;
    const int count = std::min(high - low + 1, most);
    return {count, high - count + 1};
  }

  const RGBQUAD* target() const { return c_.destination.palette ? c_.destination.palette : imgGetFixedPalette(dst_); }

  uint64_t store(Rgba color) const {
    Rgba c = color.as(dst_ >= 48 ? 16 : 8);
    if (dst_ == 0) return c.gray();
    if (dst_ <= 8) return imgFindNearestColor(target(), 1 << dst_, c.r, c.g, c.b);
    if (dstGray_) return range(dstRange_, dst_, dst_).widen(c.gray());
    if (c_.destination.order == PIXORDER_WIDE_RGB && c_.source.order != PIXORDER_WIDE_RGB) {
      c = multiplied(c, kToWide);
    }
    if (c_.destination.order == PIXORDER_RGB) std::swap(c.r, c.b);
    if (dst_ == 16) return c.b / 8 + c.g / 8 * 32 + c.r / 8 * 1024 + (c.a > 127 && src_ != 64 ? 0x8000 : 0);
    if (dst_ == 24 || dst_ == 48) c.a = 0;
    return c.b | c.g << c.bits | c.r << 2 * c.bits | static_cast<uint64_t>(c.a) << 3 * c.bits;
  }

  uint64_t fromIndex(int64_t i) const {
    if (src_ == 0) return store({i, i, i, 0});
    const RGBQUAD* palette = c_.source.palette ? c_.source.palette : imgGetFixedPalette(src_);
    // Equal leading entries let the index pass unchanged, which matters when a palette repeats a
    // colour and a search could land on another index.
    if (dst_ >= src_ && dst_ <= 8 && std::memcmp(palette, target(), sizeof(RGBQUAD) << src_) == 0) return i;
    return store(entry(palette, i));
  }

  Result fromGray(int64_t s) const {
    const bool toDeepGray = dstGray_ && dst_ > 8;
    const RGBQUAD* lut = src_ == 12 && toDeepGray ? nullptr : c_.source.palette;
    int most = dst_ >= 48 ? 16 : dst_ == 0 || (dst_ > 8 && !toDeepGray) ? 8 : dst_;
    if (src_ == 16 && dst_ <= 8 && !srcRange_ && !dstGray_) most = 8;
    // With a table the value is an index and keeps all its bits, so `most` limits just the levels
    // used directly.
    const Range from = range(srcRange_, src_, lut ? src_ : most);
    const int64_t v = s >> from.shift & from.mask();
    if (lut && toDeepGray) {
      const int64_t g = entry(lut, v).gray();
      const Range to = range(dstRange_, dst_, 8);
      if (dstRange_) return g * to.mask() / 255 << to.shift;
      // Without any range, white becomes 65280 in 16 bits (255 << 8); a source range makes it
      // 65535 (255 * 257).
      return dst_ == 12 ? g * 4095 / 255 : srcRange_ ? g * 257 : g << 8;
    }
    if (lut) return store(entry(lut, v));
    if (toDeepGray) {
      const Range to = range(dstRange_, dst_, src_);
      if (dstRange_) return s >> (src_ - to.count) << to.shift;
      // From 12 to 12 bits a partial range is moved down but not stretched: 1023 from a 10-bit
      // range stays 1023.
      return src_ == 12 && dst_ == 12 ? v : v * ((1 << dst_) - 1) / from.mask();
    }
    const int64_t level = v * (dst_ >= 48 ? 65535 : 255) / from.mask();
    return store({level, level, level, 0, dst_ >= 48 ? 16 : 8});
  }

  Result fromColor(uint64_t pixel) const {
    const int bits = src_ == 16 ? 5 : src_ <= 32 ? 8 : 16;
    const auto channel = [&](int i) {
      const auto v = static_cast<int64_t>(pixel >> i * bits & ((1 << bits) - 1));
      // Five bits repeat their top bits below, so 31 gives 248 + 7 = 255; the single alpha bit
      // gives 0 or 255.
      return bits > 5 ? v : i == 3 ? v * 255 : v * 8 + v / 4;
    };
    Rgba c{channel(2), channel(1), channel(0), channel(3), std::max(bits, 8)};
    if (c_.source.order == PIXORDER_RGB) std::swap(c.r, c.b);
    if (c_.source.order == PIXORDER_WIDE_RGB) {
      if (src_ != 24 && src_ != 48) return {};
      if (c_.destination.order != PIXORDER_WIDE_RGB) {
        c = multiplied(c, kFromWide);
      }
    }
    if (src_ == 16 && dst_ == 12 && !dstRange_) return c.gray() << 4;
    if (src_ < 48 || !dstGray_ || dst_ <= 8) return store(c);
    // Deep colours skip store, which would cut them to 8 bits before the gray is taken.
    const Range to = range(dstRange_, dst_, dst_);
    return c.gray() >> (16 - to.count) << to.shift;
  }

  RowConversion c_;
  int src_, dst_;
  bool dstGray_, srcRange_, dstRange_;
};

// The byte, and the bit in it, that holds bit `bit` of pixel x.
std::pair<size_t, int> locate(size_t x, int bits, int bit) {
  // Below 8 bits the first pixel sits in the high bits of its byte; from 8 bits up the low bits
  // come first. Pixel 1 of a 4-bit row has its bit 0 at byte 0, place 0; in a 12-bit row it is at
  // byte 1, place 4.
  const size_t at = x * bits + (bits < 8 ? bits - 1 - bit : bit);
  return {at / 8, bits < 8 ? 7 - at % 8 : at % 8};
}

}  // namespace

uint64_t readPixel(const uint8_t* row, size_t x, int bits) {
  if (bits == 0) return row[x];
  uint64_t pixel = 0;
  for (int bit = 0; bit < bits; ++bit) {
    const auto [byte, place] = locate(x, bits, bit);
    pixel |= static_cast<uint64_t>(row[byte] >> place & 1) << bit;
  }
  return pixel;
}

void writePixel(uint8_t* row, size_t x, int bits, uint64_t pixel) {
  if (bits == 0) bits = 8;
  for (int bit = 0; bit < bits; ++bit) {
    const auto [byte, place] = locate(x, bits, bit);
    row[byte] = static_cast<uint8_t>((row[byte] & ~(1 << place)) | (pixel >> bit & 1) << place);
  }
}

std::optional<uint64_t> modelPixel(const RowConversion& conversion, uint64_t pixel) {
  return Model(conversion).convert(pixel);
}

}  // namespace vexo::test
