// Lossless decoding with any of the seven predictors and a point transform (T.81 H.1.2 and H.2).
#pragma once

#include "jpeg/decode/block_decoders.h"

namespace vexo::jpeg {

class LosslessDecoder {
 public:
  LosslessDecoder() = default;
  LosslessDecoder(const JpegCodecState& state, const Scan& scan, const PerComponent<ComponentDecoder>& components);

  // After a restart marker.
  void resetPredictors() { restarted_ = firstLine_ = true; }

  // Decodes the current row's pixels from `begin` up to `end`.
  DecodeOutcome decodePixels(ScanReader& reader, uint32_t begin, uint32_t end);

  // Stores the scan's components of such pixels in a caller's row.
  void packPixels(uint8_t* row, uint32_t begin, uint32_t end) const;

  void finishRow();

 private:
  void undoPrediction(uint32_t begin, uint32_t end);

  const JpegCodecState* state_ = nullptr;
  Scan scan_;
  PerComponent<const DecoderTable*> tables_{};  // in the scan's order, like the samples of a pixel
  std::vector<uint16_t> current_, above_;
  bool restarted_ = true;  // the next pixel is predicted from the middle of the range
  bool firstLine_ = true;  // the rest of this row is predicted from the left
};

}  // namespace vexo::jpeg
