/*
 * Assembles DIB blocks from header fields and byte parts, and turns blocks and bitmaps back into
 * bytes, colors and pictures that tests can compare.
 */
#include "interchange/fixtures.h"

#include <algorithm>
#include <random>

#include "interchange/locked_block.h"
#include "kernel/pixels/pixel.h"

namespace vexo::test {
namespace {

// 3780 * 0.0254 is 96.01, which rounds to 96.
constexpr uint32_t kPixelsPerMetreAt96Dpi = 3780;

}  // namespace

Bytes dibBytes(const DibFields& fields, std::initializer_list<Bytes> parts) {
  // These ten words are always 40 bytes, whatever headerSize says; for a longer header the caller
  // supplies the rest as the first parts. The fourth word holds the plane count, 1, below the bit
  // depth.
  Bytes bytes = wordBytes({fields.headerSize, static_cast<uint32_t>(fields.width), static_cast<uint32_t>(fields.height),
                           1 | uint32_t{fields.bits} << 16, fields.compression, fields.imageSize,
                           kPixelsPerMetreAt96Dpi, kPixelsPerMetreAt96Dpi, fields.colorsUsed, 0});
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

Bytes wordBytes(std::initializer_list<uint32_t> words) {
  return {reinterpret_cast<const uint8_t*>(words.begin()), reinterpret_cast<const uint8_t*>(words.end())};
}

Bytes noiseBytes(size_t count) {
  Bytes bytes(count);
  // Seeded with the count, so equal lengths give equal bytes on every run.
  std::ranges::generate(bytes, std::mt19937(count));
  return bytes;
}

platform::MovableBlock blockOf(const Bytes& bytes) {
  platform::MovableBlock block(platform::allocateMovable(bytes.size(), platform::Fill::zero));
  std::ranges::copy(bytes, interchange::LockedBlock(block.get()).data());
  return block;
}

Bytes bytesOf(HGLOBAL block) {
  const interchange::LockedBlock locked(block);
  return {locked.bytes().begin(), locked.bytes().end()};
}

Grid shownColors(const BitmapDesc& bitmap) {
  // The row goes before the column here, unlike in the grid's functions.
  const auto colorAt = [&](int x, int y) { return colorValueOf(quadOf(imgGetPixelColor(&bitmap, y, x))); };
  return asShown(makeGrid(bitmap.width, bitmap.height, colorAt), bitmap.viewPerspective);
}

Picture pictureOf(const BitmapDesc& bitmap) {
  // Expects three samples of 8 bits, and takes every perspective but PERSP_TOP_LEFT as bottom up.
  return fromDibRows(pixelsOf(bitmap), bitmap.width, bitmap.height, 3, 8,
                     bitmap.viewPerspective == PERSP_TOP_LEFT ? RowOrder::topDown : RowOrder::bottomUp);
}

}  // namespace vexo::test
