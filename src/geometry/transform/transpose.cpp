#include "geometry/transform/transpose.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "geometry/pixel_size.h"
#include "platform/row_layout.h"

namespace vexo::geometry {
namespace {

// A cache line of each of so many source rows stays in the first-level cache while its columns are taken.
constexpr uint32_t kBlockRows = 64;

// Calls `move(x, top, count)` for `count` pixels down a column, block by block.
template <class Move>
void forEachColumnPiece(uint32_t width, uint32_t height, Move move) {
  for (uint32_t top = 0; top < height; top += kBlockRows) {
    const uint32_t count = std::min(kBlockRows, height - top);
    for (uint32_t x = 0; x < width; ++x) move(x, top, count);
  }
}

// Pixels of three and six bytes move as one word each. Its surplus comes from the next column, and is overwritten by
// the next pixel, so the last column and the last pixel of a piece move exactly.
template <size_t kBytes>
void transposeWhole(RowRange<const uint8_t> source, RowRange<uint8_t> target, uint32_t width, uint32_t height) {
  forEachColumnPiece(width, height, [=](uint32_t x, uint32_t top, uint32_t count) {
    const RowRange<const uint8_t> column{source[top] + x * kBytes, source.stride};
    uint8_t* out = target[x] + top * kBytes;
    uint32_t y = 0;
    if (x + 1 < width) {
#pragma GCC unroll 8
      for (; y < count - 1; ++y) std::memcpy(out + y * kBytes, column[y], std::bit_ceil(kBytes));
    }
    for (; y < count; ++y) std::memcpy(out + y * kBytes, column[y], kBytes);
  });
}

void transposeSamples(RowRange<const uint8_t> source, RowRange<uint8_t> target, uint32_t width, uint32_t height,
                      uint32_t bits) {
  forEachColumnPiece(width, height, [=](uint32_t x, uint32_t top, uint32_t count) {
    for (uint32_t y = top; y < top + count; ++y) setSample(target[x], y, bits, getSample(source[y], x, bits));
  });
}

// Eight rows of eight bits, the first row in the top byte. The corners of ever larger squares change places.
uint64_t transposedBits(uint64_t square) {
  const auto exchange = [&square](uint64_t mask, int distance) {
    const uint64_t differing = (square ^ square >> distance) & mask;
    square ^= differing | differing << distance;
  };
  exchange(0x00AA00AA00AA00AA, 7);
  exchange(0x0000CCCC0000CCCC, 14);
  exchange(0x00000000F0F0F0F0, 28);
  return square;
}

void transposeBits(RowRange<const uint8_t> source, RowRange<uint8_t> target, uint32_t width, uint32_t height) {
  forEachColumnPiece(ceilDivide(width, 8), height, [=](uint32_t byte, uint32_t top, uint32_t count) {
    const uint32_t columns = std::min(8u, width - 8 * byte);
    for (uint32_t y = top; y < top + count; y += 8) {
      uint64_t square = 0;
      for (uint32_t row = y; row < y + 8; ++row) square = square << 8 | (row < height ? source[row][byte] : 0);
      square = byteSwapped(transposedBits(square));
      for (uint32_t i = 0; i < columns; ++i, square >>= 8) target[8 * byte + i][y / 8] = static_cast<uint8_t>(square);
    }
  });
}

}  // namespace

void transpose(RowRange<const uint8_t> source, RowRange<uint8_t> target, uint32_t width, uint32_t height,
               int32_t bits) {
  if (bits == 1) return transposeBits(source, target, width, height);
  byPixelSize(
      bits, [&](auto size) { transposeWhole<size()>(source, target, width, height); },
      [&] { transposeSamples(source, target, width, height, bits); });
}

}  // namespace vexo::geometry
