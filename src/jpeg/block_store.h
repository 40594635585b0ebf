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

  // Walks one MCU row of a scan over `image` in the order of T.81 A.2: startMcu() before each MCU, and
  // visit(block, component) for each block. Stops, and gives false, as soon as either does.
  template <class StartMcu, class Visit>
  bool visitScan(const JpegCodecState& state, const Scan& scan, const Area& image, uint32_t mcuY, StartMcu startMcu,
                 Visit visit) {
    if (scan.count == 1) {
      // Every block is an MCU, and those that lie wholly outside the image are left out.
      const uint32_t c = scan.indices[0];
      const uint32_t columns = ceilDivide(image.width() * state.hSamp[c], state.mcuWidth);
      const uint32_t rows = ceilDivide(image.height() * state.vSamp[c], state.mcuHeight);
      for (uint32_t y = mcuY * state.vSamp[c]; y < std::min((mcuY + 1) * state.vSamp[c], rows); ++y) {
        for (Block& block : std::span(row(c, y), columns)) {
          if (!startMcu() || !visit(block, c)) return false;
        }
      }
      return true;
    }
    for (uint32_t mcuX = 0; mcuX < ceilDivide(image.width(), state.mcuWidth); ++mcuX) {
      if (!startMcu()) return false;
      for (const uint32_t c : scan.components()) {
        const uint32_t h = state.hSamp[c], v = state.vSamp[c];
        for (uint32_t i = 0; i < h * v; ++i) {
          if (!visit(row(c, mcuY * v + i / h)[mcuX * h + i % h], c)) return false;
        }
      }
    }
    return true;
  }

 private:
  PerComponent<std::vector<Block>> blocks_;
  PerComponent<uint32_t> strides_{};
};

}  // namespace vexo::jpeg
