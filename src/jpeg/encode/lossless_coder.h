// Lossless coding with predictor 1 (T.81 Annex H).
#pragma once

#include <vector>

#include "jpeg/codec_state.h"
#include "jpeg/encode/bit_writer.h"

namespace vexo::jpeg {

class LosslessCoder {
 public:
  // One table, in the forms that the row coders look up.
  struct Codes {
    SymbolCodes symbols;
    std::array<int32_t, kMaxCategory + 1> categories{};  // by packBits
    std::array<uint32_t, 512> byteValues{};  // with their bits, at the low nine bits of a difference of bytes
    std::array<uint8_t, 512> byteCounts{};
  };

  LosslessCoder(const JpegCodecState& state, const PerComponent<HuffmanTable>& tables);

  // At the start of a scan and after a restart marker.
  void resetPredictors() { restarted_ = true; }

  // Codes the pixels of a row from `begin` up to `end`. Rows come in order, and pixels in order within them.
  void encodePixels(BitWriter& writer, const uint8_t* row, uint32_t begin, uint32_t end);

  // Codes a whole row of one component by way of its numbers: the samples, then their differences. The bits are those
  // of encodePixels over the row, which no restart marker may break. ERR_CODEC_FORMAT for more components.
  int32_t jpgCompressLosslessRowLeft(BitWriter& writer, const uint8_t* row);

 private:
  uint32_t sampleAt(const uint8_t* row, uint32_t x, uint32_t component) const;
  void encodeAgainstLeft(BitWriter& writer, const uint8_t* row, uint32_t begin, uint32_t end) const;

  const JpegCodecState& state_;
  uint32_t bitsPerPixel_;
  std::array<SymbolCodes, 3> codes_;
  Codes shared_;
  bool groupable_ = true;  // one table serves all components, and its codes are short enough to append several at once
  bool restarted_ = true;
  PerComponent<uint32_t> firstOfRowAbove_{};
  std::vector<uint32_t> rowSamples_;  // a row of one component's samples, and then of their differences
};

}  // namespace vexo::jpeg
