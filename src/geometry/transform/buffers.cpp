#include "geometry/transform/buffers.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "geometry/pixel_size.h"
#include "geometry/transform/transpose.h"
#include "kernel/descriptor/descriptor.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

// Five three-byte pixels fill a vector but for one byte, which the vectors at both ends take from the next pixel
// inward and give back as it was.
constexpr ptrdiff_t kRunBytes = 15;

// From a vector that ends with the five last pixels, or from one that begins with the five first.
constexpr std::array<int8_t, 16> reversedRun(bool fromEnd) {
  std::array<int8_t, 16> shuffle{};
  shuffle.fill(-1);
  for (int32_t at = 0; at < kRunBytes; ++at) {
    const int32_t pixel = 4 - at / 3;
    shuffle[fromEnd ? at : at + 1] = static_cast<int8_t>((fromEnd ? 1 : 0) + 3 * pixel + at % 3);
  }
  return shuffle;
}

VEXO_AVX2 inline __m128i loadVector(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }

// Moves `left` and `right`, the first and the last pixel, inward while the runs at both ends stay apart. Each pair
// of vectors is read before the last pair is stored, so that no read waits for a store that it overlaps.
VEXO_AVX2 void mirrorRunsOfFive(uint8_t*& left, uint8_t*& right) {
  constexpr ptrdiff_t kVector = 16;
  const auto isRoom = [&] { return right - left >= 2 * kRunBytes; };
  if (!isRoom()) return;
  static constexpr auto kFromEnd = reversedRun(true);
  static constexpr auto kFromStart = reversedRun(false);
  const __m128i fromEnd = loadVector(kFromEnd.data());
  const __m128i fromStart = loadVector(kFromStart.data());
  const __m128i lastByte = _mm_slli_si128(_mm_set_epi32(0, 0, 0, 0xFF), kVector - 1);
  const __m128i firstByte = _mm_set_epi32(0, 0, 0, 0xFF);
  __m128i atLeft = loadVector(left);
  __m128i atRight = loadVector(right + 3 - kVector);
  for (bool more = true; more;) {
    const __m128i newLeft = _mm_or_si128(_mm_shuffle_epi8(atRight, fromEnd), _mm_and_si128(atLeft, lastByte));
    const __m128i newRight = _mm_or_si128(_mm_shuffle_epi8(atLeft, fromStart), _mm_and_si128(atRight, firstByte));
    uint8_t* const leftStore = left;
    uint8_t* const rightStore = right + 3 - kVector;
    left += kRunBytes;
    right -= kRunBytes;
    more = isRoom();
    if (more) {
      atLeft = loadVector(left);
      atRight = loadVector(right + 3 - kVector);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(leftStore), newLeft);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rightStore), newRight);
  }
}

template <size_t kBytes>
void mirrorWhole(uint8_t* row, uint32_t width, platform::SimdLevel simd) {
  uint8_t* left = row;
  uint8_t* right = row + size_t{width - 1} * kBytes;
  if constexpr (kBytes == 3) {
    if (simd == platform::SimdLevel::avx2) mirrorRunsOfFive(left, right);
  }
  for (; left < right; left += kBytes, right -= kBytes) {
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

namespace geometry {

void mirrorRow(uint8_t* row, uint32_t width, int32_t bitsPerPixel, platform::SimdLevel simd) {
  if (width < 2 || !isValidDepth(bitsPerPixel)) return;
  byPixelSize(
      bitsPerPixel, [&](auto size) { mirrorWhole<size()>(row, width, simd); },
      [&] { (8 % bitsPerPixel == 0 ? mirrorFields : mirrorSamples)(row, width, bitsPerPixel); });
}

}  // namespace geometry

int32_t WINAPI geoMirrorRow(uint8_t* row, uint32_t width, int32_t bitsPerPixel) {
  if (!row) return ERR_INVALID_PARAMETER;
  geometry::mirrorRow(row, width, bitsPerPixel, platform::bestSimdLevel());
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
