/*
 * Takes the staged bytes to the output with a zero after each 0xFF, pads the last byte before a
 * flush or a marker, and lists Huffman codes by symbol. drain picks the stuffing routine by SIMD
 * level; both give the same bytes.
 */
#include "jpeg/encode/bit_writer.h"

#include <immintrin.h>

namespace vexo::jpeg {
namespace {

uint8_t* stuff(const uint8_t* source, const uint8_t* end, uint8_t* dest) {
  while (source != end) {
    const size_t copied = copyUpToPrefix(source, end - source, dest);
    source += copied;
    dest += copied;
    if (source == end) break;
    *dest++ = *source++;
    *dest++ = 0;
  }
  return dest;
}

// For each pattern of 0xFF among eight bytes, the shuffle that puts a zero after each.
alignas(16) constexpr auto kStuffing = [] {
  std::array<std::array<int8_t, 16>, 256> shuffles{};
  for (size_t pattern = 0; pattern < shuffles.size(); ++pattern) {
    shuffles[pattern].fill(-1);
    // The entries left at -1 make the shuffle write a zero. Pattern 0b10, a 0xFF in byte 1, gives
    // 0, 1, -1, 2, 3 and so on.
    for (size_t i = 0, at = 0; i < 8; at += 1 + (pattern >> i++) % 2) shuffles[pattern][at] = static_cast<int8_t>(i);
  }
  return shuffles;
}();

// It has no branch to mispredict, which matters for deep lossless images: their long codes are mostly ones.
VEXO_AVX2 uint8_t* stuffAvx2(const uint8_t* source, const uint8_t* end, uint8_t* dest) {
  for (; end - source >= 8; source += 8) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source));
    const auto pattern = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(-1))));
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kStuffing[pattern].data()));
    // Writes 16 bytes though as few as 8 may count; the next store covers the rest. It stays
    // within twice the input size, since at least 8 source bytes were left.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), _mm_shuffle_epi8(bytes, shuffle));
    dest += 8 + __builtin_popcount(pattern);
  }
  return stuff(source, end, dest);
}

}  // namespace

void BitWriter::drain() {
  const auto stuffer = level_ == platform::SimdLevel::avx2 ? stuffAvx2 : stuff;
  jpgWriteBytes(out_, {stuffed_, stuffer(staged_, cursor_.next, stuffed_)});
  cursor_.next = staged_;
}

void BitWriter::jpgFlushBitsNoCommit() {
  // With 3 bits pending, 5 ones are added; with none pending, nothing is.
  const uint32_t missing = -cursor_.pending % 8;
  jpgPutBits({(1u << missing) - 1, missing});
}

int32_t BitWriter::jpgFlushBits() {
  jpgFlushBitsNoCommit();
  drain();
  return out_.status;
}

int32_t BitWriter::jpgWriteMarker(uint8_t code) {
  // The marker goes straight to the output, past the stuffing, so the staged bits must go out
  // first.
  jpgFlushBits();
  return jpgWriteBytes(out_, std::array{kMarkerPrefix, code});
}

SymbolCodes::SymbolCodes(const HuffmanTable& table) {
  const auto listed = jpgBuildHuffmanCodes(table);
  for (uint32_t i = 0, count = jpgCountHuffmanSymbols(table); i < count; ++i) {
    codes[table.symbols[i]] = {listed[i].code, listed[i].length};
  }
}

}  // namespace vexo::jpeg
