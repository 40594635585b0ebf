// Masks of a region of interest, row by row: which coefficients the synthesis of the region reads (T.800 Annex H).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "j2k/filter_bank.h"
#include "j2k/geometry.h"

namespace vexo::j2k {

class MaskSource {
 public:
  virtual ~MaskSource() = default;

  // The next row: 255 inside the region and 0 outside.
  virtual void pull(std::span<uint8_t> row) = 0;
};

// Null stands for no region. Dropping a mask that is not needed spares the work of making it.
using MaskHandle = std::unique_ptr<MaskSource>;

// The mask of a rectangle within a tile-component.
MaskHandle j2kCreateRegionWindow(const Rect& component, const Rect& region);

// The masks of a resolution's four bands, by Orientation. The source lives as long as any of them.
std::array<MaskHandle, 4> j2kMaskStageCreate(const Rect& resolution, const J2kFilterBank& bank, MaskHandle source);

}  // namespace vexo::j2k
