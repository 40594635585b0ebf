#include "color/rows/direct_paths.h"

#include <immintrin.h>

#include <algorithm>
#include <array>

#include "color/rows/palette_matcher.h"
#include "kernel/palette/color_value.h"
#include "platform/bytes.h"

namespace vexo::color {
namespace {

// A path says how many bytes a pixel takes before and after (kIn, kOut), and converts either one `pixel` or a `block`
// of kBlock pixels. Both read all that they need before they write.
template <class Path>
VEXO_AVX2 void convertBlocks(Path path, uint8_t* row, size_t blocks) {
  for (size_t step = 0; step < blocks; ++step) {
    const size_t x = Path::kBlock * (Path::kOut > Path::kIn ? blocks - 1 - step : step);
    path.block(row + x * Path::kIn, row + x * Path::kOut);
  }
}

template <class Path>
void convert(Path path, DirectRow row) {
  const size_t blocks = row.simd == platform::SimdLevel::avx2 ? row.width / Path::kBlock : 0;
  const size_t rest = blocks * Path::kBlock;
  if constexpr (Path::kOut > Path::kIn) {
    for (size_t x = row.width; x-- > rest;) path.pixel(row.pixels + x * Path::kIn, row.pixels + x * Path::kOut);
  }
  if (blocks != 0) convertBlocks(path, row.pixels, blocks);
  if constexpr (Path::kOut <= Path::kIn) {
    for (size_t x = rest; x < row.width; ++x) path.pixel(row.pixels + x * Path::kIn, row.pixels + x * Path::kOut);
  }
}

VEXO_AVX2 inline __m256i load(const void* at) { return _mm256_loadu_si256(static_cast<const __m256i*>(at)); }

// Eight pixels, four to a lane. Three-byte pixels end with the upper lane, so there they begin at its fifth byte.
template <size_t kBytes>
VEXO_AVX2 inline __m256i loadPixels(const uint8_t* at) {
  if constexpr (kBytes == 4) return load(at);
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(at + 8), reinterpret_cast<const __m128i*>(at));
}

// Eight pixels, four at the start of each lane.
template <size_t kBytes>
VEXO_AVX2 inline void storePixels(uint8_t* at, __m256i pixels) {
  if constexpr (kBytes == 4) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), pixels);
  } else {
    const __m256i joined = _mm256_permutevar8x32_epi32(pixels, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(joined));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 16), _mm256_extracti128_si256(joined, 1));
  }
}

// The byte shuffle from what loadPixels gives to what storePixels takes.
constexpr std::array<int8_t, 32> makeShuffle(size_t in, size_t out, bool swap, bool keepFourth) {
  constexpr int8_t kZero = -1;
  std::array<int8_t, 32> shuffle{};
  shuffle.fill(kZero);
  for (size_t pixel = 0; pixel < 8; ++pixel) {
    const size_t lane = pixel / 4;
    const size_t source = pixel % 4 * in + (in == 3 ? 4 * lane : 0);
    for (size_t channel = 0; channel < (keepFourth ? 4 : 3); ++channel) {
      const size_t taken = swap && channel % 2 == 0 ? 2 - channel : channel;
      shuffle[16 * lane + pixel % 4 * out + channel] = static_cast<int8_t>(source + taken);
    }
  }
  return shuffle;
}

template <size_t kIn, size_t kOut, bool kSwap, bool kKeepFourth>
VEXO_AVX2 inline __m256i shuffled(__m256i pixels) {
  static constexpr auto kShuffle = makeShuffle(kIn, kOut, kSwap, kKeepFourth);
  return _mm256_shuffle_epi8(pixels, load(kShuffle.data()));
}

// Sixteen 16-bit levels, which the horizontal sums leave in the order 0-3, 8-11, 4-7, 12-15, as bytes in pixel order.
VEXO_AVX2 inline void storeLevels(uint8_t* out, __m256i levels) {
  const __m256i inOrder =
      _mm256_permutevar8x32_epi32(_mm256_packus_epi16(levels, levels), _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(inOrder));
}

template <size_t kInBytes, size_t kOutBytes, bool kSwap>
struct Reorder {
  static constexpr size_t kIn = kInBytes, kOut = kOutBytes, kBlock = 8;
  static constexpr bool kKeepFourth = kIn == 4 && kOut == 4;

  void pixel(const uint8_t* in, uint8_t* out) const {
    const uint8_t first = in[kSwap ? 2 : 0], second = in[1], third = in[kSwap ? 0 : 2];
    out[0] = first;
    out[1] = second;
    out[2] = third;
    if constexpr (kOut > kIn) out[3] = 0;
  }

  VEXO_AVX2 void block(const uint8_t* in, uint8_t* out) const {
    storePixels<kOut>(out, shuffled<kIn, kOut, kSwap, kKeepFourth>(loadPixels<kIn>(in)));
  }
};

template <size_t kOutBytes, bool kRedFirst>
struct Expand {
  static constexpr size_t kIn = 1, kOut = kOutBytes, kBlock = 8;
  const RGBQUAD* palette;

  void pixel(const uint8_t* in, uint8_t* out) const {
    const RGBQUAD entry = palette[*in];
    out[0] = kRedFirst ? entry.rgbRed : entry.rgbBlue;
    out[1] = entry.rgbGreen;
    out[2] = kRedFirst ? entry.rgbBlue : entry.rgbRed;
    if constexpr (kOut == 4) out[3] = 0;
  }

  VEXO_AVX2 __m256i broadcast(uint8_t index) const { return _mm256_set1_epi32(loadLittle<int32_t>(palette + index)); }

  // The entries of four indices, in both lanes. Broadcasts and blends beat the gather instruction on many processors.
  VEXO_AVX2 __m256i lookUp(const uint8_t* indices) const {
    const __m256i first = _mm256_blend_epi32(broadcast(indices[0]), broadcast(indices[1]), 0b10101010);
    const __m256i second = _mm256_blend_epi32(broadcast(indices[2]), broadcast(indices[3]), 0b10101010);
    return _mm256_blend_epi32(first, second, 0b11001100);
  }

  VEXO_AVX2 __m128i entry(uint32_t index) const { return _mm_cvtsi32_si128(loadLittle<int32_t>(palette + index)); }

  // The three-byte pixels of the four indices in a word, from byte `kAt` on. Reading every index with one load and
  // joining the entries in the narrow registers leaves the load ports to the palette.
  template <size_t kAt>
  VEXO_AVX2 __m128i fourPixels(uint32_t indices) const {
    static constexpr auto kShuffle = [] {
      const std::array<int8_t, 32> lanes = makeShuffle(4, 3, kRedFirst, false);
      std::array<int8_t, 16> shuffle{};
      shuffle.fill(-1);
      std::copy_n(lanes.begin(), shuffle.size() - kAt, shuffle.begin() + kAt);
      return shuffle;
    }();
    const __m128i first = _mm_unpacklo_epi32(entry(indices & 0xFF), entry(indices >> 8 & 0xFF));
    const __m128i second = _mm_unpacklo_epi32(entry(indices >> 16 & 0xFF), entry(indices >> 24));
    return _mm_shuffle_epi8(_mm_unpacklo_epi64(first, second),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffle.data())));
  }

  VEXO_AVX2 void block(const uint8_t* in, uint8_t* out) const {
    if constexpr (kOut == 3) {
      const auto indices = loadLittle<uint64_t>(in);
      const __m128i first = fourPixels<0>(static_cast<uint32_t>(indices));
      // The second four go in first, after four bytes that the first four then cover.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), fourPixels<4>(indices >> 32));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), first);
      storeLittle<int32_t>(out + 8, _mm_cvtsi128_si32(_mm_srli_si128(first, 8)));
    } else {
      const __m256i entries = _mm256_blend_epi32(lookUp(in), lookUp(in + 4), 0b11110000);
      storePixels<kOut>(out, shuffled<4, kOut, kRedFirst, false>(entries));
    }
  }
};

template <size_t kInBytes, bool kRedFirst>
struct Weigh {
  static constexpr size_t kIn = kInBytes, kOut = 1, kBlock = 16;

  void pixel(const uint8_t* in, uint8_t* out) const {
    *out = static_cast<uint8_t>(grayOf(in[kRedFirst ? 0 : 2], in[1], in[kRedFirst ? 2 : 0]));
  }

  // Two partial sums for each of eight pixels.
  VEXO_AVX2 static __m256i weighted(const uint8_t* in) {
    constexpr int32_t kBlueGreenRedWeights = 0x020501;
    return _mm256_maddubs_epi16(shuffled<kIn, 4, kRedFirst, false>(loadPixels<kIn>(in)),
                                _mm256_set1_epi32(kBlueGreenRedWeights));
  }

  VEXO_AVX2 void block(const uint8_t* in, uint8_t* out) const {
    const __m256i sums = _mm256_hadd_epi16(weighted(in), weighted(in + 8 * kIn));
    const __m256i levels = _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(4)), 3);
    storeLevels(out, levels);
  }
};

// The level of the gray ramp nearest to a colour.
template <size_t kInBytes>
struct Average {
  static constexpr size_t kIn = kInBytes, kOut = 1, kBlock = 16;

  void pixel(const uint8_t* in, uint8_t* out) const { *out = nearestRampLevel(in[0], in[1], in[2]); }

  // Two partial sums for each of eight pixels.
  VEXO_AVX2 static __m256i summed(const uint8_t* in) {
    constexpr int32_t kThreeChannels = 0x010101;
    return _mm256_maddubs_epi16(shuffled<kIn, 4, false, false>(loadPixels<kIn>(in)), _mm256_set1_epi32(kThreeChannels));
  }

  VEXO_AVX2 void block(const uint8_t* in, uint8_t* out) const {
    constexpr int16_t kThird = 21846;  // a third in 65536ths, exact for every sum up to 767
    const __m256i sums = _mm256_add_epi16(_mm256_hadd_epi16(summed(in), summed(in + 8 * kIn)), _mm256_set1_epi16(1));
    const __m256i levels = _mm256_mulhi_epu16(sums, _mm256_set1_epi16(kThird));
    storeLevels(out, levels);
  }
};

struct Narrow {
  static constexpr size_t kIn = 2, kOut = 1, kBlock = 32;
  uint32_t shift;

  void pixel(const uint8_t* in, uint8_t* out) const { *out = static_cast<uint8_t>(loadLittle<uint16_t>(in) >> shift); }

  VEXO_AVX2 __m256i levels(const uint8_t* in) const {
    return _mm256_and_si256(_mm256_srli_epi16(load(in), static_cast<int>(shift)), _mm256_set1_epi16(UINT8_MAX));
  }

  VEXO_AVX2 void block(const uint8_t* in, uint8_t* out) const {
    const __m256i bytes = _mm256_packus_epi16(levels(in), levels(in + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0)));
  }
};

template <size_t kIn, size_t kOut>
void reorder(DirectRow row, bool swap) {
  if (swap) {
    convert(Reorder<kIn, kOut, true>{}, row);
  } else if constexpr (kIn != kOut) {
    convert(Reorder<kIn, kOut, false>{}, row);
  }
}

template <size_t kOut>
void expand(DirectRow row, const RGBQUAD* palette, bool redFirst) {
  redFirst ? convert(Expand<kOut, true>{palette}, row) : convert(Expand<kOut, false>{palette}, row);
}

template <size_t kIn>
void weigh(DirectRow row, bool redFirst) {
  redFirst ? convert(Weigh<kIn, true>{}, row) : convert(Weigh<kIn, false>{}, row);
}

}  // namespace

void reorderBytes(DirectRow row, uint32_t sourceBits, uint32_t destinationBits, bool swapRedAndBlue) {
  if (sourceBits == 24) {
    destinationBits == 24 ? reorder<3, 3>(row, swapRedAndBlue) : reorder<3, 4>(row, swapRedAndBlue);
  } else {
    destinationBits == 24 ? reorder<4, 3>(row, swapRedAndBlue) : reorder<4, 4>(row, swapRedAndBlue);
  }
}

void expandIndices(DirectRow row, const RGBQUAD* palette, uint32_t destinationBits, bool redFirst) {
  destinationBits == 24 ? expand<3>(row, palette, redFirst) : expand<4>(row, palette, redFirst);
}

void weighBytes(DirectRow row, uint32_t sourceBits, bool redFirst) {
  sourceBits == 24 ? weigh<3>(row, redFirst) : weigh<4>(row, redFirst);
}

void averageBytes(DirectRow row, uint32_t sourceBits) {
  sourceBits == 24 ? convert(Average<3>{}, row) : convert(Average<4>{}, row);
}

void narrowWords(DirectRow row, uint32_t shift) { convert(Narrow{shift}, row); }

}  // namespace vexo::color
