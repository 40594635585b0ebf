#include "j2k/codestream/slope_histogram.h"

#include <algorithm>
#include <utility>

#include "j2k/codestream/codestream.h"

namespace vexo::j2k {
namespace {

// The first trim comes after an eighth of the image, and the others after each further sixteenth. A sixteenth and a
// block are also the margin by which the blocks so far may exceed their share.
constexpr int kFirstTrimShare = 8;
constexpr int kStepShare = 16;

}  // namespace

void j2kInitHistogram(J2kSlopeHistogram& histogram, int64_t samples, int64_t bytes) {
  histogram.imageSamples = samples;
  histogram.bytesPerSample = samples == 0 ? 1 : static_cast<double>(bytes) / static_cast<double>(samples);
  histogram.samples = 0;
  histogram.nextTrim = ceilDivide(samples, kFirstTrimShare);
  histogram.bytes.fill(0);
}

bool j2kAddToHistogram(J2kSlopeHistogram& histogram, const J2kCodeBlock& block) {
  int64_t length = 0;
  for (const CodedPass& pass : block.passes) {
    length += pass.length;
    if (pass.slope != 0) histogram.bytes[pass.slope / J2kSlopeHistogram::kSlopesPerBin] += std::exchange(length, 0);
  }
  histogram.samples += block.region.area();
  if (histogram.samples <= histogram.nextTrim) return false;
  histogram.nextTrim += ceilDivide(histogram.imageSamples, kStepShare);
  return true;
}

uint16_t j2kHistogramThreshold(const J2kSlopeHistogram& histogram, bool wholeBudget) {
  const int64_t margin = histogram.imageSamples / kStepShare + kMaxBlockSamples;
  const int64_t samples = wholeBudget ? histogram.imageSamples : histogram.samples + margin;
  const auto budget = static_cast<int64_t>(histogram.bytesPerSample * static_cast<double>(samples));
  int64_t sum = 0;
  for (size_t bin = histogram.bytes.size() - 1; bin > 0; --bin) {
    sum += histogram.bytes[bin];
    if (sum >= budget) return static_cast<uint16_t>(bin * J2kSlopeHistogram::kSlopesPerBin - 1);
  }
  return 1;
}

void j2kTrimToHistogram(J2kCodestream& codestream) {
  const uint16_t threshold = j2kHistogramThreshold(*codestream.histogram, true);
  if (threshold <= 1) return;  // all fits, and slope 1 ends a lossless block
  for (const J2kSlotStats& stats : codestream.statistics) {
    for (J2kPrecinct* precinct : stats.complete) {
      for (PrecinctBand& band : precinct->bands) {
        for (J2kTagLeaf& leaf : band.tree.leaves) j2kTagNodeTrim(leaf, threshold, codestream.buffers);
      }
    }
  }
}

uint16_t j2kMinSlopeThreshold(const J2kCodestream& codestream) {
  const uint16_t predicted = codestream.histogram ? j2kHistogramThreshold(*codestream.histogram, false) : 1;
  return std::max(codestream.lowestThreshold, predicted);
}

}  // namespace vexo::j2k
