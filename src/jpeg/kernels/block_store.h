// The quantised blocks of a stretch of the image, each component's in rows of their own.
#pragma once

#include <algorithm>
#include <vector>

#include "jpeg/kernels/kernels.h"
#include "jpeg/markers.h"
#include "platform/row_layout.h"

namespace vexo::jpeg {

class BlockStore {
 public:
  BlockStore() = default;

  // Zeroed blocks for the whole MCUs that cover so many pixels.
  BlockStore(const JpegCodecState& state, uint32_t width, uint32_t height) {
    for (uint32_t c = 0; c < state.componentCount; ++c) {
      strides_[c] = roundUp(ceilDivide(width, state.mcuWidth) * state.hSamp[c], kBlockStep);
      blocks_[c].resize(size_t{strides_[c]} * ceilDivide(height, state.mcuHeight) * state.vSamp[c]);
    }
  }

  Block* row(uint32_t component, uint32_t y) { return &blocks_[component][size_t{y} * strides_[component]]; }

 private:
  PerComponent<std::vector<Block>> blocks_;
  PerComponent<uint32_t> strides_{};
};

// The MCUs that a scan has within one MCU row of `image`, in the order of T.81 A.2. In a scan of one component every
// block is an MCU, and those that lie wholly outside the image are left out.
class ScanRow {
 public:
  ScanRow(BlockStore& store, const JpegCodecState& state, const Scan& scan, const Area& image, uint32_t mcuY)
      : store_(store), state_(state), scan_(scan), mcuY_(mcuY), columns_(ceilDivide(image.width(), state.mcuWidth)) {
    if (scan.count > 1) return;
    const uint32_t h = state.hSamp[scan.indices[0]], v = state.vSamp[scan.indices[0]];
    columns_ = ceilDivide(image.width() * h, state.mcuWidth);
    rows_ = std::min(v, ceilDivide(image.height() * v, state.mcuHeight) - mcuY * v);
  }

  uint32_t mcuCount() const { return columns_ * rows_; }

  // Calls visit(block, component) for each block of an MCU.
  template <class Visit>
  void visitMcu(uint32_t index, Visit visit) const {
    for (const uint32_t c : scan_.components()) {
      const uint32_t h = state_.hSamp[c], v = state_.vSamp[c];
      if (scan_.count == 1) return visit(store_.row(c, mcuY_ * v + index / columns_)[index % columns_], c);
      for (uint32_t y = 0; y < v; ++y) {
        for (Block& block : std::span(store_.row(c, mcuY_ * v + y) + index * h, h)) visit(block, c);
      }
    }
  }

 private:
  BlockStore& store_;
  const JpegCodecState& state_;
  const Scan& scan_;
  uint32_t mcuY_, columns_, rows_ = 1;
};

}  // namespace vexo::jpeg
