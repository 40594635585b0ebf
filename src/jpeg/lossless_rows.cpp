/*
 * Unpacks rows of lossless samples into numbers and replaces one component's samples by their
 * prediction differences in place.
 */
#include "jpeg/lossless_rows.h"

#include <utility>

#include "jpeg/colour_modes.h"
#include "platform/row_layout.h"

namespace vexo::jpeg {

void jpgUnpackLosslessRow(const uint8_t* row, std::span<uint32_t> samples, uint32_t colourMode) {
  if (!isLosslessMode(colourMode)) return;
  const uint32_t bits = colourMode == JPG_MODE_LOSSLESS16 ? 16 : colourMode == JPG_MODE_LOSSLESS12 ? 12 : 8;
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = getSample(row, i, bits);
}

void jpgApplyPredictionLeft(uint32_t& firstOfRowAbove, std::span<uint32_t> samples) {
  if (samples.empty()) return;
  uint32_t left = std::exchange(firstOfRowAbove, samples.front());
  // The inner exchange stores the difference and hands on the old sample as the next `left`: after
  // 100, the samples 103 and 105 become 3 and 2.
  for (uint32_t& sample : samples) left = std::exchange(sample, sample - left);
}

}  // namespace vexo::jpeg
