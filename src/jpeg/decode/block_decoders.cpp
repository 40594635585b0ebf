/*
 * Turns Huffman-coded scan data into blocks of coefficients. The sequential path decodes as many
 * MCUs as it is asked for into blocks laid out by the caller, each cleared first. The progressive
 * path handles one block a call and adds to what earlier scans left there, so those blocks must
 * persist between scans. DC predictors and the end-of-band run live with the caller, who must
 * reset them at restarts.
 */
#include "jpeg/decode/block_decoders.h"

#include <algorithm>

#include "platform/result.h"

namespace vexo::jpeg {
namespace {

// With size 0, this run stands for sixteen zero coefficients.
constexpr uint32_t kLongestRun = 15;

VEXO_CODER_BODY bool decodeDc(BitSource& source, ComponentDecoder& component) {
  const DecodedSymbol symbol = source.peek(*component.dc);
  component.dcPredictor += source.takeValue(symbol);
  return symbol.length != 0;
}

// Vector stores, where the compiler might pick a string instruction that is slow to start.
VEXO_CODER_BODY void clear(Block& block) {
#pragma GCC unroll 8
  for (uint32_t y = 0; y < kBlockSide; ++y) reinterpret_cast<__m128i*>(block.data())[y] = _mm_setzero_si128();
}

VEXO_CODER_BODY bool jpgDecodeBlock(BitSource& source, ComponentDecoder& component, Block& block) {
  clear(block);
  if (!decodeDc(source, component)) return false;
  block[0] = static_cast<int16_t>(component.dcPredictor);
  const DecoderTable& table = *component.ac;
  for (size_t k = 1; k < kBlockSize; ++k) {
    const DecodedSymbol symbol = source.peek(table);
    if (symbol.size == 0) {
      source.skip(symbol.length);
      // Run 0 with size 0 ends the block, and a length of 0 means that no code matched.
      if (symbol.run == 0) return symbol.length != 0;
      // The loop's own step adds the sixteenth zero: from 1, k goes on to 17.
      k += kLongestRun;
      continue;
    }
    k += symbol.run;
    // A run in damaged data can lead past the last coefficient, and k is about to index
    // kNaturalOrder.
    if (k >= kBlockSize) return false;
    block[kNaturalOrder[k]] = static_cast<int16_t>(source.takeValue(symbol));
  }
  return true;
}

VEXO_CODER_BODY DecodeOutcome decodeMcus(ScanReader& reader, std::span<const McuSlot> mcu, uint32_t count) {
  // Decoding works on a copy of the bit position, so each way out must write it back or the reader
  // would stay where it was.
  BitSource source = reader.bits();
  uint32_t done = 0;
  for (; done < count && reader.bitsLeft(source) > 0; ++done) {
    for (const McuSlot& slot : mcu) {
      reader.ensureBlock(source);
      if (jpgDecodeBlock(source, *slot.component, slot.first[done * slot.step])) continue;
      reader.bits() = source;
      return {done, ERR_BAD_SCAN_DATA};
    }
  }
  reader.bits() = source;
  return {done};
}

// Has the same body as the plain version, so a change to decodeMcus reaches both.
VEXO_AVX2 DecodeOutcome decodeMcusAvx2(ScanReader& reader, std::span<const McuSlot> mcu, uint32_t count) {
  return decodeMcus(reader, mcu, count);
}

uint32_t readEobRun(BitSource& source, DecodedSymbol symbol) {
  // Run 3 followed by the bits 101 gives 8 + 5 = 13 blocks, the current one included.
  return (1u << symbol.run) + source.takeBits(symbol.run);
}

// Gives a correction bit to each non-zero coefficient from `k` on, until it has passed `zeros` zero ones and stands on
// the next. Gives that position, which lies past the band when there is none.
uint32_t correctUpToZero(BitSource& source, const Scan& scan, Block& block, uint32_t k, uint32_t zeros) {
  const int32_t step = 1 << scan.al;
  for (; k <= scan.se; ++k) {
    int16_t& coefficient = block[kNaturalOrder[k]];
    if (coefficient == 0) {
      if (zeros-- == 0) break;
    } else if (source.takeBits(1) != 0 && (coefficient & step) == 0) {
      // The step leads away from zero: with al 1, 4 becomes 6 and -4 becomes -6. A coefficient
      // that has the bit already was corrected before and stays, though its correction bit is
      // still taken from the data.
      coefficient = static_cast<int16_t>(coefficient + (coefficient > 0 ? step : -step));
    }
  }
  return k;
}

}  // namespace

DecodeOutcome jpgDecodeMcus(ScanReader& reader, std::span<const McuSlot> mcu, uint32_t count,
                            platform::SimdLevel level) {
  return level == platform::SimdLevel::avx2 ? decodeMcusAvx2(reader, mcu, count) : decodeMcus(reader, mcu, count);
}

int32_t jpgDecodeProgressiveFirst(ScanReader& reader, const Scan& scan, ComponentDecoder& component, uint32_t& eobRun,
                                  Block& block) {
  BitSource& source = reader.bits();
  reader.ensureBlock(source);
  if (scan.ss == 0) {
    if (!decodeDc(source, component)) return ERR_BAD_SCAN_DATA;
    block[0] = static_cast<int16_t>(component.dcPredictor << scan.al);
  }
  for (uint32_t k = std::max<uint32_t>(scan.ss, 1); k <= scan.se && eobRun == 0; ++k) {
    const DecodedSymbol symbol = source.peek(*component.ac);
    const int32_t value = source.takeValue(symbol);
    k += symbol.run;
    // Sixteen zeros may lead past the band, but a value may not.
    if (symbol.length == 0 || (symbol.size != 0 && k > scan.se)) return ERR_BAD_SCAN_DATA;
    if (symbol.size != 0) {
      block[kNaturalOrder[k]] = static_cast<int16_t>(value << scan.al);
    } else if (symbol.run != kLongestRun) {
      eobRun = readEobRun(source, symbol);
    }
  }
  // The current block uses up one of the run, whether the run began here or in an earlier block.
  if (eobRun > 0) --eobRun;
  return 0;
}

int32_t jpgDecodeProgressiveRefine(ScanReader& reader, const Scan& scan, const ComponentDecoder& component,
                                   uint32_t& eobRun, Block& block) {
  BitSource& source = reader.bits();
  reader.ensureBlock(source);
  // A refinement scan has one plain bit for the DC coefficient and needs no table.
  if (scan.ss == 0) block[0] = static_cast<int16_t>(block[0] | source.takeBits(1) << scan.al);
  uint32_t k = std::max<uint32_t>(scan.ss, 1);
  while (k <= scan.se && eobRun == 0) {
    const DecodedSymbol symbol = source.peek(*component.ac);
    if (symbol.length == 0) return ERR_BAD_SCAN_DATA;
    // A coefficient that first appears in a refinement scan can only be 1 or -1 before the shift.
    if (symbol.size > 1) return ERR_HUFFMAN_TABLE;
    // The sign bit comes before the correction bits in the data, so it must be taken before
    // correctUpToZero runs.
    const int32_t value = source.takeValue(symbol);
    if (value == 0 && symbol.run != kLongestRun) {
      eobRun = readEobRun(source, symbol);
      break;
    }
    k = correctUpToZero(source, scan, block, k, symbol.run);
    if (k > scan.se) return value == 0 ? 0 : ERR_BAD_SCAN_DATA;
    // For sixteen zeros, correctUpToZero has passed fifteen and stands on the last, which gets the
    // value 0 again.
    block[kNaturalOrder[k++]] = static_cast<int16_t>(value << scan.al);
  }
  if (eobRun > 0) {
    // No band has kBlockSize zeros to pass, so this corrects everything up to the end of the band.
    correctUpToZero(source, scan, block, k, kBlockSize);
    --eobRun;
  }
  return 0;
}

}  // namespace vexo::jpeg
