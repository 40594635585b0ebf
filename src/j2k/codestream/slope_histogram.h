// Predicts the rate control's threshold from the blocks coded so far, so that hopeless passes need not be coded or
// kept.
#pragma once

#include <array>
#include <cstdint>

#include "j2k/blocks/code_block.h"

namespace vexo::j2k {

struct J2kCodestream;

struct J2kSlopeHistogram {
  static constexpr int kSlopesPerBin = 16;

  int64_t imageSamples = 0;
  double bytesPerSample = 1;
  int64_t samples = 0;  // of the blocks so far
  int64_t nextTrim = 0;
  std::array<int64_t, 65536 / kSlopesPerBin> bytes{};
};

// For an image of so many samples that is to take so many bytes.
void j2kInitHistogram(J2kSlopeHistogram& histogram, int64_t samples, int64_t bytes);

// True each time that enough has come for a trim to be worthwhile.
bool j2kAddToHistogram(J2kSlopeHistogram& histogram, const J2kCodeBlock& block);

// The slope down to which the passes so far use up the whole image's bytes, or else a generous share of them.
uint16_t j2kHistogramThreshold(const J2kSlopeHistogram& histogram, bool wholeBudget);

// Drops the passes of the complete precincts that can no longer be written.
void j2kTrimToHistogram(J2kCodestream& codestream);

// The slope below which a block's passes need not be coded; 1 without a histogram.
uint16_t j2kMinSlopeThreshold(const J2kCodestream& codestream);

}  // namespace vexo::j2k
