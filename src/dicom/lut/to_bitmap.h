// An image's palette and presentation attributes as the colours of a bitmap.
#pragma once

#include <cstdint>

#include "dicom/dataset/image_records.h"
#include "kernel/descriptor/descriptor.h"

namespace vexo {

class CDicomDataSet;

// The colours of a PALETTE COLOR image. The description must have been made with palettes, and outlive this.
class PaletteColours {
 public:
  explicit PaletteColours(const DicomImageInfo& info);

  bool complete() const { return info_.red.data && info_.green.data && info_.blue.data; }
  RGBQUAD operator()(int32_t value) const;

 private:
  const DicomImageInfo& info_;
  uint32_t shift_ = 0;
};

// Shows a gray bitmap through the data set's modality transformation and its first window or VOI LUT, as far as the
// DCM_FRAME_ flags ask for them and it has them. Gives a DCM_ code.
uint16_t applyPresentationLuts(CDicomDataSet& dataSet, const DicomImageInfo& info, BitmapDesc& bitmap, uint32_t flags);

}  // namespace vexo
