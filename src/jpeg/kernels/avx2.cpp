/*
 * Supplies the AVX2 operations, on sixteen 16-bit lanes, from which the included transform and
 * colour kernels are built. Most of the instructions treat the two 16-byte halves of a vector
 * separately, and the code uses this: a half holds a row of one block, or eight of sixteen pixels.
 * Where lanes have to stay in order across the halves, the loads are arranged for it or
 * acrossHalves moves the quarters. The kernel headers come last, because they need the macros,
 * types and functions defined before them.
 */
#include <immintrin.h>

#include "jpeg/kernels/colour_terms.h"
#include "jpeg/kernels/levels.h"
#include "jpeg/kernels/studio_levels.h"

#define VEXO_KERNEL_ENTRY VEXO_AVX2
// Helpers are forced inline into functions of the same target, so vectors need not pass through
// calls.
#define VEXO_KERNEL VEXO_AVX2 inline __attribute__((always_inline))

namespace vexo::jpeg::avx2 {
namespace {

// Unsigned, so that the operators wrap around. The functions read the lanes as signed.
using Lanes = uint16_t __attribute__((vector_size(32)));
using SignedLanes = int16_t __attribute__((vector_size(32)));
using WideLanes = uint32_t __attribute__((vector_size(32)));

// Sixteen pixels, one lane for each.
struct Bgr {
  Lanes blue, green, red;
};

// For each byte of a vector, the byte of the same half to take, or kNothing for zero.
using Shuffle = std::array<int8_t, 32>;
// The byte shuffle writes zero wherever the top bit of an index is set.
constexpr int8_t kNothing = -1;

// Calls sourceOf with 0 to 15 for both halves, since a shuffle cannot reach into the other half.
template <class SourceOf>
constexpr Shuffle makeShuffle(SourceOf sourceOf) {
  Shuffle shuffle{};
  for (int i = 0; i < 32; ++i) shuffle[i] = static_cast<int8_t>(sourceOf(i % 16));
  return shuffle;
}

// What each row of a block gives to each eight coefficients of the zigzag order.
struct ZigzagPlan {
  Shuffle shuffles[8][8];
  bool used[8][8];
};

// Worked out at compile time. Zigzag position 2 is natural position 8, so bytes 4 and 5 of part 0
// come from bytes 0 and 1 of row 1.
constexpr ZigzagPlan kZigzag = [] {
  ZigzagPlan plan{};
  for (int part = 0; part < 8; ++part) {
    for (int row = 0; row < 8; ++row) {
      plan.shuffles[part][row] = makeShuffle([&](int byte) {
        const int natural = kNaturalOrder[8 * part + byte / 2];
        // Marks the rows that give at least one coefficient to this part, so that storeZigzag can
        // skip the others.
        plan.used[part][row] |= natural / 8 == row;
        return natural / 8 == row ? natural % 8 * 2 + byte % 2 : kNothing;
      });
    }
  }
  return plan;
}();

// Widens one channel of eight three-byte pixels: the first four from their bytes 0 to 15, the others from 8 to 23.
template <int kChannel, int kPart>
constexpr Shuffle kPickChannel = makeShuffle([](int byte) {
  // Odd bytes become zero, which widens the even ones. Green of pixel 5 is byte 16 of the pixels;
  // the second load starts at byte 8, so its index is 3 * 5 + 1 - 8 = 8.
  return byte % 2 == 0 && byte / 8 == kPart ? 3 * (byte / 2) + kChannel - 8 * kPart : kNothing;
});

// Makes sixteen bytes of three-byte pixels, from kFirst on, out of eight blue and eight green bytes, or eight red.
template <int kFirst, bool kRed>
constexpr Shuffle kPlaceChannels = makeShuffle([](int byte) {
  // Blue lies in bytes 0 to 7 of its source and green in bytes 8 to 15. Output byte 16 is green of
  // pixel 5, taken from byte 13. The remainder by 8 keeps indices in range past byte 23, where
  // storeBgr stores nothing.
  const int pixel = (kFirst + byte) / 3 % 8, channel = (kFirst + byte) % 3;
  return (channel == 2) == kRed ? pixel + channel % 2 * 8 : kNothing;
});

// Takes the 64-bit quarters in the order 0, 2, 1, 3. Doing it twice restores the vector.
constexpr int kMiddleQuartersSwapped = 0xD8;

VEXO_KERNEL __m256i raw(Lanes v) { return __m256i(v); }
// Neither these loads nor the stores below need alignment.
VEXO_KERNEL __m128i load16(const void* source) { return _mm_loadu_si128(static_cast<const __m128i*>(source)); }
VEXO_KERNEL void store16(void* dest, __m128i bytes) { _mm_storeu_si128(static_cast<__m128i*>(dest), bytes); }
VEXO_KERNEL void store8(void* dest, __m128i bytes) { _mm_storel_epi64(static_cast<__m128i*>(dest), bytes); }

VEXO_KERNEL __m256i loadHalves(const void* low, const void* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(load16(low)), load16(high), 1);
}

VEXO_KERNEL __m256i shuffled(__m256i bytes, const Shuffle& shuffle) {
  return _mm256_shuffle_epi8(bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffle.data())));
}

// a * b / 65536, rounded down, with both factors signed.
VEXO_KERNEL Lanes multiplyHigh(Lanes a, Lanes b) { return Lanes(_mm256_mulhi_epi16(raw(a), raw(b))); }

// a * b / 32768, rounded.
VEXO_KERNEL Lanes multiplyFraction(Lanes a, Lanes b) { return Lanes(_mm256_mulhrs_epi16(raw(a), raw(b))); }

// Compares as signed, although Lanes is an unsigned type.
VEXO_KERNEL Lanes clamp(Lanes v, Lanes low, Lanes high) {
  return Lanes(_mm256_min_epi16(_mm256_max_epi16(raw(v), raw(low)), raw(high)));
}

// Works in each half: with 16 bits the result is a0 b0 a1 b1 a2 b2 a3 b3, then a8 b8 up to a11
// b11.
template <int kBits>
VEXO_KERNEL Lanes interleaveLow(Lanes a, Lanes b) {
  if constexpr (kBits == 16) return Lanes(_mm256_unpacklo_epi16(raw(a), raw(b)));
  if constexpr (kBits == 32) return Lanes(_mm256_unpacklo_epi32(raw(a), raw(b)));
  return Lanes(_mm256_unpacklo_epi64(raw(a), raw(b)));
}

template <int kBits>
VEXO_KERNEL Lanes interleaveHigh(Lanes a, Lanes b) {
  if constexpr (kBits == 16) return Lanes(_mm256_unpackhi_epi16(raw(a), raw(b)));
  if constexpr (kBits == 32) return Lanes(_mm256_unpackhi_epi32(raw(a), raw(b)));
  return Lanes(_mm256_unpackhi_epi64(raw(a), raw(b)));
}

// Undoes, or prepares for, an instruction that works on each half by itself.
VEXO_KERNEL Lanes acrossHalves(__m256i v) { return Lanes(_mm256_permute4x64_epi64(v, kMiddleQuartersSwapped)); }

// Each lane of the first or second half, twice.
VEXO_KERNEL Lanes doubleLow(Lanes v) { return interleaveLow<16>(acrossHalves(raw(v)), acrossHalves(raw(v))); }
// After the swap, the upper quarters of the two halves are lanes 8 to 11 and 12 to 15, so the
// result runs 8 8 9 9 up to 15 15.
VEXO_KERNEL Lanes doubleHigh(Lanes v) { return interleaveHigh<16>(acrossHalves(raw(v)), acrossHalves(raw(v))); }

// The horizontal add alternates four sums of `first` with four of `second`. Swapping the middle
// quarters puts the eight sums of `first` before those of `second`.
VEXO_KERNEL Lanes sumPairs(Lanes first, Lanes second) {
  return acrossHalves(_mm256_hadd_epi16(raw(first), raw(second)));
}

// Puts one block's row in both halves, where it lines up with the two rows that loadRow gives.
VEXO_KERNEL Lanes repeatRow(const Block& block, uint32_t y) {
  return Lanes(_mm256_broadcastsi128_si256(load16(block.data() + y * kBlockSide)));
}

// Row y of two adjacent blocks, the first in the low half.
VEXO_KERNEL Lanes loadRow(const Block* blocks, uint32_t y) {
  return Lanes(loadHalves(blocks[0].data() + y * kBlockSide, blocks[1].data() + y * kBlockSide));
}

VEXO_KERNEL void storeZigzag(const Lanes (&rows)[8], Block* blocks) {
#pragma GCC unroll 8
  for (uint32_t part = 0; part < 8; ++part) {
    __m256i gathered = _mm256_setzero_si256();
#pragma GCC unroll 8
    for (uint32_t row = 0; row < 8; ++row) {
      // Each coefficient comes from exactly one row and is zero in the shuffles of the others, so
      // OR puts the part together.
      if (kZigzag.used[part][row]) gathered |= shuffled(raw(rows[row]), kZigzag.shuffles[part][row]);
    }
    store16(blocks[0].data() + 8 * part, _mm256_castsi256_si128(gathered));
    store16(blocks[1].data() + 8 * part, _mm256_extracti128_si256(gathered, 1));
  }
}

VEXO_KERNEL Lanes loadBytes(const uint8_t* source) { return Lanes(_mm256_cvtepu8_epi16(load16(source))); }

VEXO_KERNEL void storeBytes(uint8_t* dest, Lanes v) {
  // Packing saturates to a byte: -3 is stored as 0 and 300 as 255.
  store16(dest, _mm_packus_epi16(_mm256_castsi256_si128(raw(v)), _mm256_extracti128_si256(raw(v), 1)));
}

// The mask leaves 0 to 255, which the signed pack cannot change. In each half it puts four pixels
// of `first` before four of `second`.
VEXO_KERNEL Lanes channelOf(__m256i first, __m256i second, int shift) {
  return Lanes(
      _mm256_packs_epi32(__m256i(WideLanes(first) >> shift & 0xFF), __m256i(WideLanes(second) >> shift & 0xFF)));
}

VEXO_KERNEL Bgr loadBgrx(const uint8_t* source) {
  // `first` holds pixels 0 to 3 and 8 to 11, `second` 4 to 7 and 12 to 15, so packing within
  // halves gives 0 to 15 in order. The fourth byte of a pixel is ignored.
  const __m256i first = loadHalves(source, source + 32), second = loadHalves(source + 16, source + 48);
  return {channelOf(first, second, 0), channelOf(first, second, 8), channelOf(first, second, 16)};
}

template <int kChannel>
VEXO_KERNEL Lanes pickChannel(__m256i first, __m256i second) {
  return Lanes(shuffled(first, kPickChannel<kChannel, 0>) | shuffled(second, kPickChannel<kChannel, 1>));
}

VEXO_KERNEL Bgr loadBgr(const uint8_t* source) {
  // The loads overlap so that nothing past the 48 bytes of sixteen pixels is read. Each half
  // covers 24 bytes, from two loads that start 8 bytes apart.
  const __m256i first = loadHalves(source, source + 24), second = loadHalves(source + 8, source + 32);
  return {pickChannel<0>(first, second), pickChannel<1>(first, second), pickChannel<2>(first, second)};
}

VEXO_KERNEL void storeBgr(uint8_t* dest, const Bgr& levels) {
  // Each half now has eight blue bytes and then eight green ones, as kPlaceChannels expects.
  // Levels outside 0 to 255 are clamped here.
  const __m256i blueGreen = _mm256_packus_epi16(raw(levels.blue), raw(levels.green));
  const __m256i red = _mm256_packus_epi16(raw(levels.red), raw(levels.red));
  const __m256i head = shuffled(blueGreen, kPlaceChannels<0, false>) | shuffled(red, kPlaceChannels<0, true>);
  const __m256i tail = shuffled(blueGreen, kPlaceChannels<16, false>) | shuffled(red, kPlaceChannels<16, true>);
  // Each half gives 24 bytes, stored as 16 and then 8, so exactly 48 bytes are written.
  store16(dest, _mm256_castsi256_si128(head));
  store8(dest + 16, _mm256_castsi256_si128(tail));
  store16(dest + 24, _mm256_extracti128_si256(head, 1));
  store8(dest + 40, _mm256_extracti128_si256(tail, 1));
}

#include "jpeg/kernels/vector_dct_inl.h"
// The colour kernels build on the transforms' operations.
#include "jpeg/kernels/vector_colour_inl.h"

}  // namespace

void accelerate(const JpegCodecState& state, EncodeKernels& kernels) { chooseKernels(state, kernels); }
void accelerate(const JpegCodecState& state, DecodeKernels& kernels) { chooseKernels(state, kernels); }

}  // namespace vexo::jpeg::avx2
