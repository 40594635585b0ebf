// The image pixel attributes of a data set, kept while its frames change.
#pragma once

#include <cstdint>

#include "dicom/dataset/image_records.h"

namespace vexo {

class CDicomDataSet;

// It is about the top-level image, and leaves Rows and Columns out.
class CDicomPixelModuleBackup {
 public:
  void Clear() { valid_ = false; }

  // Gives the code of describing the first frame.
  uint16_t Save(CDicomDataSet& dataSet);

  // Attributes that have gone are not made again. DCM_BAD_PARAMETER when nothing was saved.
  uint16_t Restore(CDicomDataSet& dataSet) const;

  // The same, where the saved attributes are a true account of the frames that are there now; else it does nothing.
  uint16_t restoreIfTrue(CDicomDataSet& dataSet) const;

 private:
  bool valid_ = false;
  DicomFrameInfo info_{};
};

}  // namespace vexo
