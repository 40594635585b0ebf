#include "jpeg/encode/lossless_coder.h"

#include <immintrin.h>

#include <algorithm>

#include "platform/row_layout.h"

namespace vexo::jpeg {
namespace {

using ByteCodes = LosslessCoder::ByteCodes;

// How many pixels are staged at once.
constexpr uint32_t kRunPixels = 512;

// The row coders take whole groups of pixels, each against the one on its left, and give how far they came.

// Gray bytes go four to a group. A colour pixel is a group, with red first.
template <uint32_t kBytes>
VEXO_CODER_BODY uint32_t encodeBytes(BitCursor& shared, const ByteCodes& codes, const uint8_t* row, uint32_t x,
                                     uint32_t end) {
  constexpr uint32_t kPixels = kBytes == 1 ? 4 : 1, kSamples = kBytes == 1 ? 4 : 3;
  BitCursor cursor = shared;
  for (const uint8_t* pixel = row + x * kBytes; x + kPixels <= end; x += kPixels, pixel += kPixels * kBytes) {
    uint64_t group = 0;
    uint32_t count = 0;
#pragma GCC unroll 4
    for (uint32_t i = 0; i < kSamples; ++i) {
      const uint8_t* sample = pixel + (kBytes == 1 ? i : 2 - i);
      const size_t difference = static_cast<size_t>(*sample - *(sample - kBytes)) % codes.values.size();
      group = group << codes.counts[difference] | codes.values[difference];
      count += codes.counts[difference];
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
  for (uint32_t left = getSample(row, x - 1, kBits); x + 2 <= end; x += 2) {
    const uint32_t first = getSample(row, x, kBits), second = getSample(row, x + 1, kBits);
    const Bits bits = codes.encode(0, static_cast<int16_t>(first - left));
    cursor.add(bits.value, bits.count);
    cursor.put(codes.encode(0, static_cast<int16_t>(second - first)));
    left = second;
  }
  shared = cursor;
  return x;
}

VEXO_CODER_BODY uint32_t jpgEncodeLosslessRow(BitCursor& cursor, const SymbolCodes& codes, const ByteCodes& byteCodes,
                                              uint32_t bitsPerPixel, const uint8_t* row, uint32_t x, uint32_t end) {
  switch (bitsPerPixel) {
    case 8: return encodeBytes<1>(cursor, byteCodes, row, x, end);
    case 12: return encodeWords<12>(cursor, codes, row, x, end);
    case 16: return encodeWords<16>(cursor, codes, row, x, end);
    case 24: return encodeBytes<3>(cursor, byteCodes, row, x, end);
    default: return encodeBytes<4>(cursor, byteCodes, row, x, end);
  }
}

VEXO_AVX2 uint32_t encodeRowAvx2(BitCursor& cursor, const SymbolCodes& codes, const ByteCodes& byteCodes,
                                 uint32_t bitsPerPixel, const uint8_t* row, uint32_t x, uint32_t end) {
  return jpgEncodeLosslessRow(cursor, codes, byteCodes, bitsPerPixel, row, x, end);
}

void jpgEncodeLosslessSample(BitWriter& writer, const SymbolCodes& codes, uint32_t sample, uint32_t prediction) {
  writer.putBits(codes.encode(0, static_cast<int16_t>(sample - prediction)));
}

}  // namespace

LosslessCoder::LosslessCoder(const JpegCodecState& state, const PerComponent<HuffmanTable>& tables)
    : state_(state), bitsPerPixel_(jpgBitsPerPixel(state.pixelLayout)) {
  for (uint32_t c = 0; c < state.componentCount; ++c) {
    codes_[c] = SymbolCodes(tables[c]);
    groupable_ = groupable_ && tables[c] == tables[0];
  }
  const uint32_t groupSize = state.precision == 8 ? 4 : 2;
  for (uint32_t category = 0; category <= state.precision; ++category) {
    const uint32_t count = codes_[0].codes[category].count + category % kMaxCategory;
    groupable_ = groupable_ && groupSize * count <= BitCursor::kLongestAppend;
  }
  for (int32_t difference = -256; difference < 256; ++difference) {
    const Bits bits = codes_[0].encode(0, difference);
    const size_t index = static_cast<size_t>(difference) % byteCodes_.values.size();
    byteCodes_.values[index] = bits.value;
    byteCodes_.counts[index] = static_cast<uint8_t>(bits.count);
  }
}

uint32_t LosslessCoder::sampleAt(const uint8_t* row, uint32_t x, uint32_t component) const {
  return state_.componentCount == 1 ? getSample(row, x, bitsPerPixel_) : row[x * (bitsPerPixel_ / 8) + 2 - component];
}

void LosslessCoder::encodeAgainstLeft(BitWriter& writer, const uint8_t* row, uint32_t x, uint32_t end) const {
  if (groupable_) {
    BitCursor& cursor = writer.ensureRoom((end - x) * state_.componentCount * kLongestSample);
    x = state_.simdLevel == platform::SimdLevel::avx2
            ? encodeRowAvx2(cursor, codes_[0], byteCodes_, bitsPerPixel_, row, x, end)
            : jpgEncodeLosslessRow(cursor, codes_[0], byteCodes_, bitsPerPixel_, row, x, end);
  }
  for (; x < end; ++x) {
    for (uint32_t c = 0; c < state_.componentCount; ++c) {
      jpgEncodeLosslessSample(writer, codes_[c], sampleAt(row, x, c), sampleAt(row, x - 1, c));
    }
  }
}

void LosslessCoder::encodePixels(BitWriter& writer, const uint8_t* row, uint32_t begin, uint32_t end) {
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

}  // namespace vexo::jpeg
