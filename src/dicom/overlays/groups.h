// The sixteen repeating groups that hold overlay planes, and how the overlays in them are numbered.
#pragma once

#include <cstdint>
#include <optional>

#include "dicom/dataset/data_set.h"
#include "kernel/bitmap/overlay_block.h"

namespace vexo {

inline constexpr uint32_t kOverlaySlots = MAX_OVERLAYS;

constexpr uint32_t overlayTag(uint32_t slot, uint32_t firstGroupTag) { return firstGroupTag + (2 * slot << 16); }

constexpr bool isOverlayTag(uint32_t tag) {
  const uint32_t offset = groupOf(tag) - uint32_t{groupOf(TAG_OVERLAY_ROWS)};
  return offset % 2 == 0 && offset / 2 < kOverlaySlots;
}

// The first in the whole data set.
inline DicomElement* findOverlayElement(CDicomDataSet& dataSet, uint32_t slot, uint32_t firstGroupTag) {
  return dataSet.FindFirstElement(nullptr, overlayTag(slot, firstGroupTag), FALSE);
}

// Which groups are in use, at the time it is made.
class OverlayGroups {
 public:
  explicit OverlayGroups(CDicomDataSet& dataSet);

  uint32_t count() const;
  std::optional<uint32_t> slotOf(uint32_t index) const;
  std::optional<uint32_t> slotOfActivation(uint32_t index) const;

  // Whether the slot has a size, and not just an activation layer.
  bool isComplete(uint32_t slot) const { return ((rows_ & columns_) >> slot & 1) != 0; }

 private:
  uint32_t rows_ = 0, columns_ = 0, activations_ = 0;  // a bit for each slot
};

// Gives a DCM_ code.
uint16_t readOverlayAttributes(CDicomDataSet& dataSet, uint32_t slot, OverlayAttributes& out);

// Writes the overlays of a bitmap that live in spare bits of its pixels into those bits. Gives a DCM_ code, or the
// kernel's code when the overlays cannot be counted.
uint16_t writeOverlayPlanes(BitmapDesc& image);

// Gives a decoded frame the overlays that belong to it, shown and following the image. Gives a DCM_ code.
uint16_t attachFrameOverlays(CDicomDataSet& dataSet, BitmapDesc& bitmap, uint32_t frame);

}  // namespace vexo
