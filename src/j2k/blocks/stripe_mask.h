// One bit for each of the 4 x 64 samples of a stripe, in one AVX2 register.
//
// Bit j of byte 4c + r stands for row r of column 8j + c. So a column is a 32-bit lane, a neighbour is a shift or a
// rotation away, and bit j of the 32 bytes is the j-th group of eight columns in coding order.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "platform/cpu.h"

#define VEXO_AVX2_INLINE VEXO_AVX2 __attribute__((always_inline)) inline

namespace vexo::j2k::stripe {

using Mask = __m256i;

inline constexpr int kGroups = 8;

VEXO_AVX2_INLINE Mask none() { return _mm256_setzero_si256(); }
VEXO_AVX2_INLINE Mask firstRow() { return _mm256_set1_epi32(0xFF); }
VEXO_AVX2_INLINE bool any(Mask mask) { return _mm256_testz_si256(mask, mask) == 0; }

// Each of these gives every sample the bit of its neighbour on that side.
VEXO_AVX2_INLINE Mask above(Mask mask, Mask stripeAbove) {
  return _mm256_slli_epi32(mask, 8) | _mm256_srli_epi32(stripeAbove, 24);
}

VEXO_AVX2_INLINE Mask below(Mask mask, Mask stripeBelow) {
  return _mm256_srli_epi32(mask, 8) | _mm256_slli_epi32(stripeBelow, 24);
}

VEXO_AVX2_INLINE Mask left(Mask mask) {
  const Mask rotated = _mm256_permutevar8x32_epi32(mask, _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6));
  return _mm256_add_epi8(rotated, rotated & _mm256_setr_epi32(-1, 0, 0, 0, 0, 0, 0, 0));
}

VEXO_AVX2_INLINE Mask right(Mask mask) {
  const Mask rotated = _mm256_permutevar8x32_epi32(mask, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 0));
  return _mm256_srlv_epi32(rotated, _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1)) &
         _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, -1, 0x7F7F7F7F);
}

// Whether any sample of the column has its bit, in the first row; the other rows are left with scraps.
VEXO_AVX2_INLINE Mask gatherColumn(Mask mask) {
  const Mask halves = mask | _mm256_srli_epi32(mask, 16);
  return halves | _mm256_srli_epi32(halves, 8);
}

// Whether the sample or one above it in its column has its bit.
VEXO_AVX2_INLINE Mask spreadDown(Mask mask) {
  const Mask pairs = mask | _mm256_slli_epi32(mask, 8);
  return pairs | _mm256_slli_epi32(pairs, 16);
}

// Bit j tells whether the j-th group of columns has any bit.
VEXO_AVX2_INLINE uint32_t occupiedGroups(Mask mask) {
  __m128i folded = _mm256_castsi256_si128(mask) | _mm256_extracti128_si256(mask, 1);
  folded |= _mm_srli_si128(folded, 8);
  auto bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(folded | _mm_srli_si128(folded, 4)));
  bytes |= bytes >> 16;
  return (bytes | bytes >> 8) & 0xFF;
}

// The set bits of each quarter, as four 64-bit numbers.
VEXO_AVX2_INLINE __m256i countBits(Mask mask) {
  const __m256i ofNibble = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_shuffle_epi8(ofNibble, mask & nibble);
  const __m256i high = _mm256_shuffle_epi8(ofNibble, _mm256_srli_epi16(mask, 4) & nibble);
  return _mm256_sad_epu8(_mm256_add_epi8(low, high), none());
}

template <int distance, char lowerBits>
VEXO_AVX2_INLINE void exchangeBits(__m256i* rows) {
#pragma GCC unroll 8
  for (int i = 0; i < kGroups; ++i) {
    if (i & distance) continue;
    const __m256i differing = (_mm256_srli_epi16(rows[i], distance) ^ rows[i + distance]) & _mm256_set1_epi8(lowerBits);
    rows[i + distance] ^= differing;
    rows[i] ^= _mm256_slli_epi16(differing, distance);
  }
}

// Turns eight masks into a byte for each sample, a group of columns to a register and mask k in bit k; and back.
VEXO_AVX2_INLINE void transpose(__m256i* rows) {
  exchangeBits<1, 0x55>(rows);
  exchangeBits<2, 0x33>(rows);
  exchangeBits<4, 0x0F>(rows);
}

}  // namespace vexo::j2k::stripe
