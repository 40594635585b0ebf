// What the writer and the reader of entropy-coded data share.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "jpeg/markers.h"

// Marks the body of a coder that is compiled twice: for every processor, and inside a VEXO_AVX2 function, where shifts
// and bit counts are cheaper.
#define VEXO_CODER_BODY inline __attribute__((always_inline))

namespace vexo::jpeg {

// No code with its value's bits, and no block, takes more bytes than these before stuffing.
inline constexpr uint32_t kLongestSample = 4;
inline constexpr uint32_t kLongestBlock = kBlockSize * kLongestSample;

// Copies bytes up to the first 0xFF and counts them. It may copy more, but never more than `count`.
inline size_t copyUpToPrefix(const uint8_t* source, size_t count, uint8_t* dest) {
  size_t i = 0;
  for (; i + sizeof(__m128i) <= count; i += sizeof(__m128i)) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), bytes);
    const auto prefixes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(-1))));
    if (prefixes != 0) return i + std::countr_zero(prefixes);
  }
  for (; i < count && source[i] != kMarkerPrefix; ++i) dest[i] = source[i];
  return i;
}

}  // namespace vexo::jpeg
