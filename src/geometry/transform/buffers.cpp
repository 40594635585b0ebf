#include "geometry/transform/buffers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "geometry/transform/pixel_size.h"
#include "geometry/transform/transpose.h"
#include "kernel/bitmap/descriptor.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

template <size_t kBytes>
void mirrorWhole(uint8_t* row, uint32_t width) {
  for (uint8_t *left = row, *right = row + (width - 1) * kBytes; left < right; left += kBytes, right -= kBytes) {
    std::array<uint8_t, kBytes> held;
    std::memcpy(held.data(), left, kBytes);
    std::memcpy(left, right, kBytes);
    std::memcpy(right, held.data(), kBytes);
  }
}

void mirrorSamples(uint8_t* row, uint32_t width, uint32_t bits) {
  for (uint32_t left = 0, right = width - 1; left < right; ++left, --right) {
    const uint32_t held = getSample(row, left, bits);
    setSample(row, left, bits, getSample(row, right, bits));
    setSample(row, right, bits, held);
  }
}

uint8_t withFieldsReversed(uint32_t byte, uint32_t bits) {
  byte = (byte & 0x0F) << 4 | byte >> 4;
  if (bits <= 2) byte = (byte & 0x33) << 2 | (byte >> 2 & 0x33);
  if (bits == 1) byte = (byte & 0x55) << 1 | (byte >> 1 & 0x55);
  return static_cast<uint8_t>(byte);
}

// For samples that never straddle two bytes. The unused bits of the last byte come first then, and are shifted out.
void mirrorFields(uint8_t* row, uint32_t width, uint32_t bits) {
  const std::span bytes(row, static_cast<size_t>(packedBytes(width, bits)));
  std::ranges::reverse(bytes);
  const uint32_t unused = (8 - width % 8 * bits % 8) % 8;
  uint32_t current = withFieldsReversed(bytes[0], bits);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint32_t next = i + 1 < bytes.size() ? withFieldsReversed(bytes[i + 1], bits) : 0;
    bytes[i] = static_cast<uint8_t>((current << 8 | next) << unused >> 8);
    current = next;
  }
}

}  // namespace

int32_t WINAPI geoMirrorRow(uint8_t* row, uint32_t width, int32_t bitsPerPixel) {
  if (!row) return ERR_INVALID_PARAMETER;
  if (width < 2 || !isValidDepth(bitsPerPixel)) return SUCCESS;
  geometry::byPixelSize(
      bitsPerPixel, [&](auto size) { mirrorWhole<size()>(row, width); },
      [&] { (8 % bitsPerPixel == 0 ? mirrorFields : mirrorSamples)(row, width, bitsPerPixel); });
  return SUCCESS;
}

int32_t WINAPI geoPutRowsAsColumns(const uint8_t* rows, uint8_t* out, BOOL bottomUp, uint32_t width, uint32_t height,
                                   int32_t bitsPerPixel) {
  if (!rows || !out) return ERR_INVALID_PARAMETER;
  if (!isValidDepth(bitsPerPixel)) return ERR_INVALID_BITS;
  const auto before = imageLayout(width, height, bitsPerPixel);
  const auto after = imageLayout(height, width, bitsPerPixel);
  if (!before || !after) return ERR_INVALID_PARAMETER;
  if (before->size == 0) return SUCCESS;

  const auto target = geometry::rowsAt(out, after->stride);
  const auto wholeBytes = static_cast<size_t>(uint64_t{height} * bitsPerPixel / 8);
  for (uint32_t row = 0; row < width; ++row) std::fill(target[row] + wholeBytes, target[row + 1], 0);
  geometry::transpose(geometry::rowsAt(rows, before->stride).inOrder(height, bottomUp),
                      target.inOrder(width, !bottomUp), width, height, bitsPerPixel);
  return SUCCESS;
}

int32_t WINAPI geoRotateBuffer180(const uint8_t* source, uint8_t* target, uint32_t width, uint32_t height,
                                  int32_t bitsPerPixel) {
  const auto layout = imageLayout(width, height, bitsPerPixel);
  if (!source || !target || !layout) return ERR_INVALID_PARAMETER;
  for (uint32_t row = 0; row < height; ++row) {
    uint8_t* turned = target + (height - 1 - row) * layout->stride;
    std::copy_n(source + row * layout->stride, layout->stride, turned);
    geoMirrorRow(turned, width, bitsPerPixel);
  }
  return SUCCESS;
}

}  // namespace vexo
