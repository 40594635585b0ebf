/*
 * Huffman-codes the MCUs of a sequential scan, with one body compiled for two processor levels.
 * For each MCU encodeMcus reserves room for the worst case, and jpgEncodeBlock then turns a block
 * into a mask of non-zero positions and walks its set bits. The DC predictors belong to the caller
 * and carry over from block to block, so spans have to be coded in image order.
 */
#include "jpeg/encode/sequential_coder.h"

#include <emmintrin.h>

#include "platform/windows_types.h"

namespace vexo::jpeg {
namespace {

// Bit i of the result stands for coefficient i. The block has to be aligned to 16 bytes, as its
// vectors are read directly.
VEXO_CODER_BODY uint64_t nonZeroPositions(const Block& block) {
  const auto* parts = reinterpret_cast<const __m128i*>(block.data());
  uint64_t zeros = 0;
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    // Packing saturates, so 256 becomes 127 and not 0: a non-zero coefficient stays non-zero.
    const __m128i bytes = _mm_packs_epi16(parts[2 * i], parts[2 * i + 1]);
    zeros |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) << 16 * i;
  }
  return ~zeros;
}

// Of a set that is not empty. In 32-bit code the compiler would call a library function for the whole word.
VEXO_CODER_BODY size_t firstPosition(uint64_t positions) {
  if constexpr (!kIs32Bit) return __builtin_ctzll(positions);
  const auto low = static_cast<uint32_t>(positions);
  return low != 0 ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<uint32_t>(positions >> 32));
}

// Codes the first of the `remaining` positions, which follows `last`. Leaves at most 23 bits unspilled.
VEXO_CODER_BODY void addCoefficient(BitCursor& cursor, const Block& block, const BlockCodes& codes, uint64_t& remaining,
                                    size_t& last) {
  const size_t position = firstPosition(remaining);
  size_t run = position - last - 1;
  const ptrdiff_t value = block[position];
  // Values below -kSmall wrap to huge indices, so one comparison checks both ends: -64 gives 0, 63
  // gives 127, and 64 and -65 both fail.
  const auto index = static_cast<size_t>(value + BlockCodes::kSmall);
  // Clears the lowest set bit, which is the position just taken.
  remaining &= remaining - 1;
  last = position;
  if (run < kZeroRunLength && index < 2 * BlockCodes::kSmall) [[likely]] {
    const Bits bits = unpackBits(codes.small[run][index]);
    cursor.add(bits.value, bits.count);
    return;
  }
  // The cursor may still hold the previous coefficient's bits, so they are spilled before the
  // longer codes.
  for (cursor.spill(); run >= kZeroRunLength; run -= kZeroRunLength) cursor.put(codes.ac.codes[kZeroRun]);
  cursor.put(codes.ac.encode(static_cast<uint32_t>(run), static_cast<int32_t>(value)));
}

VEXO_CODER_BODY void jpgEncodeBlock(BitCursor& cursor, const Block& block, const BlockCodes& codes,
                                    int32_t& dcPredictor) {
  uint64_t remaining = nonZeroPositions(block) & ~uint64_t{1};
  // A block whose last coefficient is non-zero is full and takes no end-of-block code. The empty
  // Bits then add nothing.
  const Bits endOfBlock = block.back() == 0 ? codes.ac.codes[kEndOfBlock] : Bits{};
  cursor.put(codes.dc.encode(0, block[0] - dcPredictor));
  dcPredictor = block[0];
  // Two coefficients go in between spills, at most 46 bits together. `last` starts at the DC
  // position, so a coefficient at position 1 has a run of 0.
  for (size_t last = 0; remaining != 0; cursor.spill()) {
    addCoefficient(cursor, block, codes, remaining, last);
    if (remaining == 0) break;
    addCoefficient(cursor, block, codes, remaining, last);
  }
  cursor.put(endOfBlock);
}

VEXO_CODER_BODY void encodeMcus(BitWriter& writer, std::span<const McuBlock> mcu, uint32_t begin, uint32_t end) {
  for (uint32_t i = begin; i < end; ++i) {
    BitCursor& shared = writer.jpgEnsureOutput(static_cast<uint32_t>(mcu.size()) * kLongestBlock);
    // The copy is local, so the compiler can keep it in registers. It has to be stored back before
    // the next jpgEnsureOutput.
    BitCursor cursor = shared;
    for (const McuBlock& block : mcu) {
      // With two blocks of a component side by side in an MCU, `step` is 2, and MCU 3 takes blocks
      // 6 and 7 of the row.
      jpgEncodeBlock(cursor, block.first[i * block.step], *block.codes, *block.dcPredictor);
    }
    shared = cursor;
  }
}

VEXO_AVX2 void encodeMcusAvx2(BitWriter& writer, std::span<const McuBlock> mcu, uint32_t begin, uint32_t end) {
  encodeMcus(writer, mcu, begin, end);
}

}  // namespace

BlockCodes::BlockCodes(const HuffmanTable& dcTable, const HuffmanTable& acTable) : dc(dcTable), ac(acTable) {
  for (uint32_t run = 0; run < kZeroRunLength; ++run) {
    for (int32_t value = -kSmall; value < kSmall; ++value) {
      // The longest entry is a 16-bit code with the 7 bits of -64, which is where addCoefficient's
      // 23 bits come from.
      small[run][value + kSmall] = packBits(ac.encode(run, value));
    }
  }
}

void jpgEncodeMcus(BitWriter& writer, std::span<const McuBlock> mcu, uint32_t begin, uint32_t end,
                   platform::SimdLevel level) {
  // The caller must pass avx2 only where the processor has it.
  if (level == platform::SimdLevel::avx2) return encodeMcusAvx2(writer, mcu, begin, end);
  encodeMcus(writer, mcu, begin, end);
}

}  // namespace vexo::jpeg
