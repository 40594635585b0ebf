// The steps of lossless coding on a whole row of samples, for a caller that wants the numbers rather than their codes.
#pragma once

#include <cstdint>
#include <span>

namespace vexo::jpeg {

// Fills `samples` from a row of a lossless colour mode, in the order in which they lie there. Any other mode leaves
// them alone.
void jpgUnpackLosslessRow(const uint8_t* row, std::span<uint32_t> samples, uint32_t colourMode);

// Turns one component's samples into their differences from the left neighbour, which wrap around. The first is taken
// against `firstOfRowAbove`, which then becomes this row's first sample.
void jpgApplyPredictionLeft(uint32_t& firstOfRowAbove, std::span<uint32_t> samples);

}  // namespace vexo::jpeg
