// Huffman coding of the blocks of a sequential scan (T.81 F.1.2).
#pragma once

#include <span>

#include "jpeg/encode/bit_writer.h"
#include "jpeg/kernels/kernels.h"

namespace vexo::jpeg {

struct BlockCodes {
  // Nearly every coefficient is small, and then one look-up gives its code and its bits by packBits.
  static constexpr int32_t kSmall = 64;

  SymbolCodes dc, ac;
  uint32_t small[kZeroRunLength][2 * kSmall];

  BlockCodes(const HuffmanTable& dcTable, const HuffmanTable& acTable);
};

// One of the blocks of an MCU.
struct McuBlock {
  const Block* first;  // in the span's first MCU
  uint32_t step;       // from one MCU to the next
  const BlockCodes* codes;
  int32_t* dcPredictor;
};

// Codes the span's MCUs from `begin` up to `end`.
void jpgEncodeMcus(BitWriter& writer, std::span<const McuBlock> mcu, uint32_t begin, uint32_t end,
                   platform::SimdLevel level);

}  // namespace vexo::jpeg
