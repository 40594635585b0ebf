#include "display/rows/unpackers.h"

#include <algorithm>
#include <array>

#include "display/rows/pixel_colors.h"
#include "kernel/pixels/rows.h"

namespace vexo {
namespace {

template <int32_t bits>
using ShownColors = PixelColors<bits, NarrowGray::stretched>;

constexpr auto kExpandedBits = [] {
  std::array<std::array<uint8_t, 8>, 256> table{};
  for (size_t byte = 0; byte < table.size(); ++byte) {
    for (size_t bit = 0; bit < 8; ++bit) table[byte][bit] = byte & (0x80 >> bit) ? UINT8_MAX : 0;
  }
  return table;
}();

void copyRow(uint8_t* dst, const uint8_t* src, const BitmapDesc* bitmap, int32_t first, int32_t end) {
  copyPixels(dst, 0, src, first, end - first, bitmap->bitsPerPixel);
}

template <int32_t bits, int32_t outputBits>
void widenIndices(uint8_t* dst, const uint8_t* src, const BitmapDesc*, int32_t first, int32_t end) {
  for (int32_t x = first; x < end; ++x) setSample(dst, x - first, outputBits, getSample(src, x, bits));
}

template <int32_t bits>
void unpackToGray(uint8_t* dst, const uint8_t* src, const BitmapDesc* bitmap, int32_t first, int32_t end) {
  const ShownColors<bits> colors(*bitmap, src, nullptr);
  for (int32_t x = first; x < end; ++x) *dst++ = colors.grayColor(getSample(src, x, bits)).rgbBlue;
}

template <int32_t bits>
void unpackToBgr(uint8_t* dst, const uint8_t* src, const BitmapDesc* bitmap, int32_t first, int32_t end) {
  const ShownColors<bits> colors(*bitmap, src, nullptr);
  for (int32_t x = first; x < end; ++x) {
    const RGBQUAD color = colors[x];
    *dst++ = color.rgbBlue;
    *dst++ = color.rgbGreen;
    *dst++ = color.rgbRed;
  }
}

template <int32_t bits>
RowUnpacker deepGrayUnpacker(const BitmapDesc& bitmap) {
  return dspIsGrayDisplay(&bitmap) ? RowUnpacker{unpackToGray<bits>, 8} : RowUnpacker{unpackToBgr<bits>, 24};
}

}  // namespace

RowUnpacker selectRowUnpacker(const BitmapDesc& bitmap) {
  switch (bitmap.bitsPerPixel) {
    case 2: return {widenIndices<2, 4>, 4};
    case 3: return {widenIndices<3, 4>, 4};
    case 5: return {widenIndices<5, 8>, 8};
    case 6: return {widenIndices<6, 8>, 8};
    case 7: return {widenIndices<7, 8>, 8};
    case 12: return deepGrayUnpacker<12>(bitmap);
    case 16: return deepGrayUnpacker<16>(bitmap);
    case 24: return {isBlueFirst(bitmap) ? copyRow : unpackToBgr<24>, 24};
    case 32: return {unpackToBgr<32>, 24};
    case 48: return {unpackToBgr<48>, 24};
    case 64: return {unpackToBgr<64>, 24};
    default: return {copyRow, bitmap.bitsPerPixel};
  }
}

void WINAPI dspExpandMonoBits(uint8_t* dst, const uint8_t* src, int32_t firstBit, int32_t count, BOOL invert) {
  const uint8_t flip = invert ? UINT8_MAX : 0;
  const auto expand = [&](int32_t from, int32_t bits) {
    dst = std::copy_n(kExpandedBits[*src++ ^ flip].begin() + from, bits, dst);
    count -= bits;
  };
  src += firstBit / 8;
  if (const int32_t phase = firstBit % 8; phase != 0 && count > 0) expand(phase, std::min(8 - phase, count));
  while (count >= 8) expand(0, 8);
  if (count > 0) expand(0, count);
}

}  // namespace vexo
