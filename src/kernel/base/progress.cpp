#include "kernel/base/progress.h"

#include <algorithm>
#include <utility>

namespace vexo {

Progress::Progress(uint32_t steps, uint32_t first, uint32_t last)
    : callback_(imgGetStatusCallback(&userData_)),
      steps_(steps),
      first_(first),
      last_(std::max(first, last)),
      percent_(first) {}

Progress Progress::ofCopy(uint32_t steps) {
  Progress progress(steps);
  progress.callback_ = imgGetCopyStatusCallback(&progress.userData_);
  return progress;
}

int32_t Progress::step() {
  if (!callback_ || done_ == steps_) return SUCCESS;
  const auto percent = static_cast<uint32_t>(first_ + uint64_t{last_ - first_} * ++done_ / steps_);
  return std::exchange(percent_, percent) != percent ? report(percent) : SUCCESS;
}

}  // namespace vexo
