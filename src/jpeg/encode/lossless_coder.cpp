/*
 * Codes rows as Huffman-coded differences, mostly between a sample and the one on its left.
 * encodePixels codes the first pixel of a row or restart on its own and passes the rest on in
 * runs; encodeAgainstLeft then picks an AVX2 or a plain row coder and finishes sample by sample
 * what that one leaves over. The row coders need one table for all components and codes short
 * enough to join, which the constructor settles once. encodePixels and jpgCompressLosslessRowLeft
 * share the restart flag and the first sample of the row above, so calls must follow stream order.
 */
#include "jpeg/encode/lossless_coder.h"

#include <immintrin.h>

#include <algorithm>
#include <utility>

#include "jpeg/lossless_rows.h"
#include "platform/result.h"
#include "platform/row_layout.h"

namespace vexo::jpeg {
namespace {

using Codes = LosslessCoder::Codes;
using CategoryCodes = decltype(Codes::categories);

// How many pixels are staged at once.
constexpr uint32_t kRunPixels = 512;

// The row coders take whole groups of pixels, each against the one on its left, and give how far they came. A group's
// codes go to the cursor in one append, which LosslessCoder allows only where the longest group fits.
constexpr uint32_t kGrayBytesPerGroup = 4, kWordsPerGroup = 2;

// A colour pixel is a group, with red first.
template <uint32_t kBytes>
VEXO_CODER_BODY uint32_t encodeBytes(BitCursor& shared, const Codes& codes, const uint8_t* row, uint32_t x,
                                     uint32_t end) {
  constexpr uint32_t kPixels = kBytes == 1 ? kGrayBytesPerGroup : 1, kSamples = kBytes == 1 ? kGrayBytesPerGroup : 3;
  // Work goes on in a local copy, which must be stored back at the end, or the codes added here
  // would be lost to the next user of the shared cursor.
  BitCursor cursor = shared;
  for (const uint8_t* pixel = row + x * kBytes; x + kPixels <= end; x += kPixels, pixel += kPixels * kBytes) {
    uint64_t group = 0;
    uint32_t count = 0;
#pragma GCC unroll 4
    for (uint32_t i = 0; i < kSamples; ++i) {
      const uint8_t* sample = pixel + (kBytes == 1 ? i : bgrByteOf(i));
      // The conversion to size_t and the remainder by 512 keep the low nine bits, so -3 becomes
      // index 509 while 3 stays 3.
      const size_t difference = static_cast<size_t>(*sample - *(sample - kBytes)) % codes.byteValues.size();
      // Earlier codes move up by the length of the new one, so the first sample ends in the
      // highest bits: 101 followed by 01 gives 10101.
      group = group << codes.byteCounts[difference] | codes.byteValues[difference];
      count += codes.byteCounts[difference];
    }
    cursor.add(group, count);
    cursor.spill();
  }
  shared = cursor;
  return x;
}

template <uint32_t kBits>
VEXO_CODER_BODY uint32_t encodeWords(BitCursor& shared, const SymbolCodes& codes, const uint8_t* row, uint32_t x,
                                     uint32_t end) {
  BitCursor cursor = shared;
  // Needs x of at least 1, because the left neighbour is read from the row. An odd sample at the
  // end stays uncoded, and the returned x tells the caller so.
  for (uint32_t left = getSample(row, x - 1, kBits); x + kWordsPerGroup <= end; x += kWordsPerGroup) {
    const uint32_t first = getSample(row, x, kBits), second = getSample(row, x + 1, kBits);
    // The narrowing takes the difference modulo 65536, as lossless JPEG requires: 65535 after 0 is
    // coded as -1.
    const Bits bits = codes.encode(0, static_cast<int16_t>(first - left));
    cursor.add(bits.value, bits.count);
    cursor.put(codes.encode(0, static_cast<int16_t>(second - first)));
    left = second;
  }
  shared = cursor;
  return x;
}

VEXO_CODER_BODY uint32_t jpgEncodeLosslessRow(BitCursor& cursor, const Codes& codes, uint32_t bitsPerPixel,
                                              const uint8_t* row, uint32_t x, uint32_t end) {
  switch (bitsPerPixel) {
    case 8: return encodeBytes<1>(cursor, codes, row, x, end);
    case 12: return encodeWords<12>(cursor, codes.symbols, row, x, end);
    case 16: return encodeWords<16>(cursor, codes.symbols, row, x, end);
    case 24: return encodeBytes<3>(cursor, codes, row, x, end);
    default: return encodeBytes<4>(cursor, codes, row, x, end);
  }
}

using Int32x8 = int32_t __attribute__((vector_size(32)));
using Uint32x8 = uint32_t __attribute__((vector_size(32)));
using Uint64x4 = uint64_t __attribute__((vector_size(32)));

// Eight samples from `x` on, which is even for 12 bits, in 16-bit lanes. Reads no byte after the last.
template <uint32_t kBits>
VEXO_AVX2 inline __m128i loadSamples(const uint8_t* row, uint32_t x) {
  // Two 12-bit samples fill three bytes, so only an even x gives a whole byte offset: 6 starts at
  // byte 9.
  const uint8_t* bytes = row + x * kBits / 8;
  if constexpr (kBits == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i words = _mm_shuffle_epi8(_mm_set_epi64x(loadLittle<int32_t>(bytes + 8), loadLittle<int64_t>(bytes)),
                                         _mm_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11));
  // The foreign nibble is at the top of even lanes and at the bottom of odd ones. Multiplying by
  // 16 pushes it out of the even lanes, and one shift then serves both: hex bytes 34 12 AB load as
  // 1234 and AB12 and become 234 and AB1.
  return _mm_srli_epi16(_mm_mullo_epi16(words, _mm_set1_epi32(1 << 16 | 16)), 4);
}

// The codes of eight differences, joined two by two.
VEXO_AVX2 inline void encodeEight(__m128i differences, const CategoryCodes& codes, uint64_t* values, uint64_t* counts) {
  constexpr int kExponentOfOneHalf = 126;
  const auto value = Int32x8(_mm256_cvtepi16_epi32(differences));
  // The category is the bit length of the magnitude, read from the exponent of its float: 5 has
  // exponent 129, and 129 - 126 = 3.
  const Int32x8 exponent = Int32x8(_mm256_cvtepi32_ps(_mm256_abs_epi32(__m256i(value)))) >> 23;
  // Saturation keeps a difference of 0, whose exponent is 0, in category 0. At the other end,
  // -32768 gives 142 - 126 = 16.
  const Int32x8 category = Int32x8(_mm256_subs_epu16(__m256i(exponent), _mm256_set1_epi32(kExponentOfOneHalf)));

  const auto* table = reinterpret_cast<const __m256i*>(codes.data());
  // The permutation uses only the low three bits of an index, so both halves of the table are
  // looked up and the comparison below chooses. Category 16 lies beyond both and takes the last
  // entry.
  const auto low = Int32x8(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(table), __m256i(category)));
  const auto high = Int32x8(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(table + 1), __m256i(category)));
  const auto entry = Uint32x8(category > 15 ? Int32x8{} + codes.back() : category > 7 ? high : low);

  // Category 16 has no extra bits, and 16 & 15 gives the 0 that this needs.
  const auto size = Uint32x8(category & 15);
  // A negative difference is sent as itself minus one, cut to `size` bits: -5 becomes -6, whose
  // low three bits are 010, while 5 stays 101.
  const Uint32x8 extra = Uint32x8(value + (value >> 31)) & ~(~Uint32x8{} << size);
  const auto bits = Uint64x4((entry >> kPackedCountBits) << size | extra);
  const auto lengths = Uint64x4((entry & kPackedCountMask) + size);
  // The low half of each 64-bit lane holds the earlier sample, so its code moves above the later
  // one by the later one's length.
  const Uint64x4 joined = (bits & UINT32_MAX) << (lengths >> 32) | bits >> 32;
  const Uint64x4 total = (lengths & UINT32_MAX) + (lengths >> 32);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(values), __m256i(joined));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts), __m256i(total));
}

template <uint32_t kBits>
VEXO_AVX2 uint32_t encodeWordsAvx2(BitCursor& shared, const Codes& codes, const uint8_t* row, uint32_t x,
                                   uint32_t end) {
  BitCursor cursor = shared;
  // An odd start is evened out with one sample, as loadSamples needs. A run from 1 to 513 codes
  // one sample here and 63 groups of eight below, and leaves seven to the caller.
  if (x % 2 != 0) {
    cursor.put(codes.symbols.encode(0, static_cast<int16_t>(getSample(row, x, kBits) - getSample(row, x - 1, kBits))));
    ++x;
  }
  // 512 pixels make at most 256 pairs, so a range longer than kRunPixels must not be passed.
  uint64_t values[kRunPixels / kWordsPerGroup], counts[kRunPixels / kWordsPerGroup];
  size_t pairs = 0;
  __m128i before = _mm_set1_epi16(static_cast<int16_t>(getSample(row, x - 1, kBits)));
  for (; x + 8 <= end; x += 8, pairs += 4) {
    const __m128i samples = loadSamples<kBits>(row, x);
    // The alignment puts the last of the previous eight samples before the first seven of these,
    // so every lane is reduced by its left neighbour.
    encodeEight(_mm_sub_epi16(samples, _mm_alignr_epi8(samples, before, 14)), codes.categories, values + pairs,
                counts + pairs);
    before = samples;
  }
  for (size_t i = 0; i < pairs; ++i) {
    cursor.add(values[i], static_cast<uint32_t>(counts[i]));
    cursor.spill();
  }
  shared = cursor;
  return x;
}

VEXO_AVX2 uint32_t encodeRowAvx2(BitCursor& cursor, const Codes& codes, uint32_t bitsPerPixel, const uint8_t* row,
                                 uint32_t x, uint32_t end) {
  if (bitsPerPixel == 12) return encodeWordsAvx2<12>(cursor, codes, row, x, end);
  if (bitsPerPixel == 16) return encodeWordsAvx2<16>(cursor, codes, row, x, end);
  return jpgEncodeLosslessRow(cursor, codes, bitsPerPixel, row, x, end);
}

void jpgEncodeLosslessSample(BitWriter& writer, const SymbolCodes& codes, uint32_t sample, uint32_t prediction) {
  writer.jpgPutBits(codes.encode(0, static_cast<int16_t>(sample - prediction)));
}

}  // namespace

LosslessCoder::LosslessCoder(const JpegCodecState& state, const PerComponent<HuffmanTable>& tables)
    : state_(state), bitsPerPixel_(jpgBitsPerPixel(state.pixelLayout)), rowSamples_(state.width) {
  for (uint32_t c = 0; c < state.componentCount; ++c) {
    codes_[c] = SymbolCodes(tables[c]);
    // Joined codes come from one table, so a single component with a different one sends all of
    // them down the sample-by-sample path.
    groupable_ = groupable_ && tables[c] == tables[0];
  }
  shared_.symbols = codes_[0];
  const uint32_t groupSize = state.precision == 8 ? kGrayBytesPerGroup : kWordsPerGroup;
  for (uint32_t category = 0; category <= state.precision; ++category) {
    const Bits code = codes_[0].codes[category];
    shared_.categories[category] = static_cast<int32_t>(packBits(code));
    // Tests the worst case, a group made of one category's code and extra bits throughout. The
    // remainder gives the top category no extra bits. Colour pixels have three samples but are
    // held to the limit for four.
    groupable_ = groupable_ && groupSize * (code.count + category % kMaxCategory) <= BitCursor::kLongestAppend;
  }
  for (int32_t difference = -UINT8_MAX; difference <= UINT8_MAX; ++difference) {
    const Bits bits = codes_[0].encode(0, difference);
    const size_t index = static_cast<size_t>(difference) % shared_.byteValues.size();
    shared_.byteValues[index] = bits.value;
    shared_.byteCounts[index] = static_cast<uint8_t>(bits.count);
  }
}

uint32_t LosslessCoder::sampleAt(const uint8_t* row, uint32_t x, uint32_t component) const {
  return state_.componentCount == 1 ? getSample(row, x, bitsPerPixel_)
                                    : row[x * (bitsPerPixel_ / 8) + bgrByteOf(component)];
}

void LosslessCoder::encodeAgainstLeft(BitWriter& writer, const uint8_t* row, uint32_t x, uint32_t end) const {
  if (groupable_) {
    // Room for the longest possible output is secured first, because the row coders get only the
    // cursor and have no writer to ask for more.
    BitCursor& cursor = writer.jpgEnsureOutput((end - x) * state_.componentCount * kLongestSample);
    x = state_.simdLevel == platform::SimdLevel::avx2
            ? encodeRowAvx2(cursor, shared_, bitsPerPixel_, row, x, end)
            : jpgEncodeLosslessRow(cursor, shared_, bitsPerPixel_, row, x, end);
  }
  // Codes the tail that fills no group, or the whole run if the codes cannot be grouped.
  for (; x < end; ++x) {
    for (uint32_t c = 0; c < state_.componentCount; ++c) {
      jpgEncodeLosslessSample(writer, codes_[c], sampleAt(row, x, c), sampleAt(row, x - 1, c));
    }
  }
}

void LosslessCoder::encodePixels(BitWriter& writer, const uint8_t* row, uint32_t begin, uint32_t end) {
  // This pixel cannot be predicted from its left. After a restart the prediction is the middle of
  // the range, 128 for 8 bits; otherwise it is the first sample of the row above. A restart in
  // mid-row leaves the stored sample alone, since the next row still needs the one from pixel 0.
  // The range must hold at least one pixel.
  if (begin == 0 || restarted_) {
    for (uint32_t c = 0; c < state_.componentCount; ++c) {
      const uint32_t sample = sampleAt(row, begin, c);
      jpgEncodeLosslessSample(writer, codes_[c], sample,
                              restarted_ ? 1u << (state_.precision - 1) : firstOfRowAbove_[c]);
      if (begin == 0) firstOfRowAbove_[c] = sample;
    }
    restarted_ = false;
    ++begin;
  }
  for (uint32_t x = begin; x < end; x += kRunPixels) encodeAgainstLeft(writer, row, x, std::min(x + kRunPixels, end));
}

int32_t LosslessCoder::jpgCompressLosslessRowLeft(BitWriter& writer, const uint8_t* row) {
  // Refused before any state changes, so a pending restart stays pending.
  if (state_.componentCount != 1) return ERR_CODEC_FORMAT;
  jpgUnpackLosslessRow(row, rowSamples_, state_.colourMode);
  // A pending restart is met by putting the middle value in place of the sample above, so the
  // prediction step needs no separate case.
  if (std::exchange(restarted_, false)) firstOfRowAbove_[0] = 1u << (state_.precision - 1);
  jpgApplyPredictionLeft(firstOfRowAbove_[0], rowSamples_);
  for (const uint32_t difference : rowSamples_) {
    writer.jpgPutBits(codes_[0].encode(0, static_cast<int16_t>(difference)));
  }
  return 0;
}

}  // namespace vexo::jpeg
