/*
 * Supplies the 128-bit operations that the SSE2 kernels are built on, eight 16-bit lanes at a
 * time, and gives access to those kernels. The shared transform and colour code is included after
 * the helpers and inside the same namespace, so that it finds this file's versions of them.
 * accelerate passes the state on to chooseKernels, while jpgInverseDctSse calls the inverse
 * transform without any selection. The pixel loads and stores touch just the bytes of their eight
 * pixels.
 */
#include <emmintrin.h>

#include "jpeg/kernels/colour_terms.h"
#include "jpeg/kernels/levels.h"
#include "jpeg/kernels/studio_levels.h"

#define VEXO_KERNEL_ENTRY
#define VEXO_KERNEL inline __attribute__((always_inline))

namespace vexo::jpeg::sse2 {
namespace {

// Unsigned, so that the operators wrap around. The functions read the lanes as signed.
using Lanes = uint16_t __attribute__((vector_size(16)));
using SignedLanes = int16_t __attribute__((vector_size(16)));
using WideLanes = uint32_t __attribute__((vector_size(16)));

struct Bgr {
  Lanes blue, green, red;
};

VEXO_KERNEL __m128i raw(Lanes v) { return __m128i(v); }
VEXO_KERNEL __m128i load16(const void* source) { return _mm_loadu_si128(static_cast<const __m128i*>(source)); }
VEXO_KERNEL void store8(void* dest, __m128i bytes) { _mm_storel_epi64(static_cast<__m128i*>(dest), bytes); }

VEXO_KERNEL Lanes multiplyHigh(Lanes a, Lanes b) { return Lanes(_mm_mulhi_epi16(raw(a), raw(b))); }

// a * b / 32768, rounded.
VEXO_KERNEL Lanes multiplyFraction(Lanes a, Lanes b) {
  // Doubling the high half leaves the lowest bit and the rounding open, and the top two bits of
  // the low half, averaged with zero, supply both. For 3 * 16384 the high half is 0 and those bits
  // are 3, so 1.5 gives 2, as scaled in the plain transform does.
  return (multiplyHigh(a, b) << 1) + Lanes(_mm_avg_epu16(raw((a * b) >> 14), _mm_setzero_si128()));
}

VEXO_KERNEL Lanes clamp(Lanes v, Lanes low, Lanes high) {
  return Lanes(_mm_min_epi16(_mm_max_epi16(raw(v), raw(low)), raw(high)));
}

template <int kBits>
VEXO_KERNEL Lanes interleaveLow(Lanes a, Lanes b) {
  if constexpr (kBits == 16) return Lanes(_mm_unpacklo_epi16(raw(a), raw(b)));
  if constexpr (kBits == 32) return Lanes(_mm_unpacklo_epi32(raw(a), raw(b)));
  return Lanes(_mm_unpacklo_epi64(raw(a), raw(b)));
}

template <int kBits>
VEXO_KERNEL Lanes interleaveHigh(Lanes a, Lanes b) {
  if constexpr (kBits == 16) return Lanes(_mm_unpackhi_epi16(raw(a), raw(b)));
  if constexpr (kBits == 32) return Lanes(_mm_unpackhi_epi32(raw(a), raw(b)));
  return Lanes(_mm_unpackhi_epi64(raw(a), raw(b)));
}

// Each lane of the first or second half, twice.
VEXO_KERNEL Lanes doubleLow(Lanes v) { return interleaveLow<16>(v, v); }
VEXO_KERNEL Lanes doubleHigh(Lanes v) { return interleaveHigh<16>(v, v); }

VEXO_KERNEL Lanes sumPairs(Lanes first, Lanes second) {
  const __m128i ones = _mm_set1_epi16(1);
  // The pairs are added in 32 bits and then packed with saturation, so 30000 + 30000 gives 32767.
  // The sums of `first` fill the lower four lanes.
  return Lanes(_mm_packs_epi32(_mm_madd_epi16(raw(first), ones), _mm_madd_epi16(raw(second), ones)));
}

VEXO_KERNEL Lanes repeatRow(const Block& block, uint32_t y) { return Lanes(load16(block.data() + y * kBlockSide)); }
// A register has room for one block's row, so this reads the first block alone.
VEXO_KERNEL Lanes loadRow(const Block* blocks, uint32_t y) { return repeatRow(*blocks, y); }

VEXO_KERNEL void storeZigzag(const Lanes (&rows)[8], Block* block) {
  int16_t natural[kBlockSize];
  // SSE2 has no general shuffle across lanes, so the values are reordered through memory.
  __builtin_memcpy(natural, rows, sizeof natural);
#pragma GCC unroll 64
  for (uint32_t k = 0; k < kBlockSize; ++k) (*block)[k] = natural[kNaturalOrder[k]];
}

VEXO_KERNEL Lanes loadBytes(const uint8_t* source) {
  return Lanes(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source)), _mm_setzero_si128()));
}

// The pack saturates signed lanes to bytes: -5 stores 0 and 300 stores 255.
VEXO_KERNEL void storeBytes(uint8_t* dest, Lanes v) { store8(dest, _mm_packus_epi16(raw(v), raw(v))); }

VEXO_KERNEL Lanes channelOf(__m128i first, __m128i second, int shift) {
  return Lanes(_mm_packs_epi32(__m128i(WideLanes(first) >> shift & 0xFF), __m128i(WideLanes(second) >> shift & 0xFF)));
}

VEXO_KERNEL Bgr channelsOf(__m128i first, __m128i second) {
  return {channelOf(first, second, 0), channelOf(first, second, 8), channelOf(first, second, 16)};
}

// Gives each of four three-byte pixels four bytes.
VEXO_KERNEL __m128i widenPixels(__m128i bytes) {
  // Shifts of 3, 6 and 9 bring each pixel to the start of a 32-bit lane. The fourth byte then
  // belongs to the following pixel, and channelsOf never reads it.
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(bytes, _mm_srli_si128(bytes, 3)),
                            _mm_unpacklo_epi32(_mm_srli_si128(bytes, 6), _mm_srli_si128(bytes, 9)));
}

// The reverse, for pixels whose fourth byte is zero.
VEXO_KERNEL __m128i narrowPixels(Lanes pixels) {
  const __m128i evenPixels = _mm_set_epi32(0, -1, 0, -1);
  // In each 64-bit half the upper pixel moves down a byte, onto the lower one's fourth, which
  // would mix into its blue if it were not zero. That leaves six bytes a half, and the upper six
  // then move to byte 6.
  const __m128i pairs = (raw(pixels) & evenPixels) | _mm_srli_epi64(raw(pixels) & ~evenPixels, 8);
  return _mm_move_epi64(pairs) | _mm_slli_si128(_mm_srli_si128(pairs, 8), 6);
}

VEXO_KERNEL Bgr loadBgrx(const uint8_t* source) { return channelsOf(load16(source), load16(source + 16)); }

VEXO_KERNEL Bgr loadBgr(const uint8_t* source) {
  // The fifth pixel begins at byte 12, but a 16-byte load there would run past the 24 bytes of
  // eight pixels. Loading from byte 8 and dropping four bytes stays inside.
  return channelsOf(widenPixels(load16(source)), widenPixels(_mm_srli_si128(load16(source + 8), 4)));
}

VEXO_KERNEL void storeBgr(uint8_t* dest, const Bgr& levels) {
  const Lanes black{}, white = black + 255;
  const Lanes blueGreen = clamp(levels.blue, black, white) | clamp(levels.green, black, white) << 8;
  const Lanes red = clamp(levels.red, black, white);
  const __m128i first = narrowPixels(interleaveLow<16>(blueGreen, red));
  const __m128i second = narrowPixels(interleaveHigh<16>(blueGreen, red));
  // Sixteen bytes take the first twelve and four of the second; the other eight follow, 24 in all.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), first | _mm_slli_si128(second, 12));
  store8(dest + 16, _mm_srli_si128(second, 4));
}

#include "jpeg/kernels/vector_dct_inl.h"
// The colour kernels build on the transforms' operations.
#include "jpeg/kernels/vector_colour_inl.h"

}  // namespace

void accelerate(const JpegCodecState& state, EncodeKernels& kernels) { chooseKernels(state, kernels); }
void accelerate(const JpegCodecState& state, DecodeKernels& kernels) { chooseKernels(state, kernels); }

}  // namespace vexo::jpeg::sse2

namespace vexo::jpeg {

void jpgInverseDctSse(const Block* blocks, uint32_t count, const InverseQuantiser& quantiser, int16_t* samples) {
  sse2::jpgInverseDct(blocks, count, quantiser, samples);
}

}  // namespace vexo::jpeg
