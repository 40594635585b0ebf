// The wavelet analysis of one tile-component, line by line. Each level keeps only the lines that its lifting still
// needs, and each band only one row of code-blocks, which are coded as soon as they are complete.
#pragma once

#include <cstdint>
#include <memory>

#include "j2k/analysis/line.h"
#include "j2k/analysis/region_mask.h"
#include "j2k/codestream/tile.h"

namespace vexo::j2k {

// Takes the rows of a resolution or a band, each once, from the top of the view down.
class LineSink {
 public:
  virtual ~LineSink() = default;

  // ERR_J2K_OPTIONS when reversible samples need more bit-planes than their band has or a block can hold; otherwise
  // whatever opening a block gives.
  [[nodiscard]] virtual int32_t j2kPushLine(const Sample* line) = 0;
};

// Both reserve their lines in the store, which must be allocated before the first push. The samples that will come are
// `weight` times their true values.
std::unique_ptr<LineSink> j2kCreateAnalysis(J2kResolution& resolution, J2kLineStore& store, float weight,
                                            MaskHandle mask);
std::unique_ptr<LineSink> j2kCreateSubbandQueue(J2kBand& band, J2kLineStore& store, float weight, MaskHandle mask);

}  // namespace vexo::j2k
