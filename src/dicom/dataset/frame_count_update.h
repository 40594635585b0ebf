// Number of Frames rewritten where frames come or go.
#pragma once

#include <string>

#include "dicom/dataset/data_set.h"
#include "dicom/element/value_store.h"
#include "platform/guard.h"

namespace vexo {

// A new Number of Frames, made ready beforehand so that nothing can fail once the frames have changed.
class CDicomDataSet::FrameCountUpdate {
 public:
  FrameCountUpdate(CDicomDataSet& dataSet, DicomElement* parent, uint32_t count)
      : dataSet_(dataSet), element_(dataSet.FindChildElement(parent, TAG_NUMBER_OF_FRAMES)) {
    if (!guarded(false, [&] { return setValueInMemory(staged_, std::to_string(count)); })) {
      element_ = nullptr;
    } else if (!element_) {
      element_ = inserted_ = dataSet.linkElement(parent, TAG_NUMBER_OF_FRAMES, VR_IS, false, DCM_APPEND);
    }
  }
  FrameCountUpdate(const FrameCountUpdate&) = delete;
  FrameCountUpdate& operator=(const FrameCountUpdate&) = delete;
  ~FrameCountUpdate() {
    if (inserted_) dataSet_.unlinkElement(inserted_);
  }

  bool ready() const { return element_ != nullptr; }
  bool existed() const { return !inserted_; }

  void commit() {
    while (element_->lastChild) dataSet_.unlinkElement(element_->lastChild);
    swapValues(*element_, staged_);
    dataSet_.FreeValue(element_);
    inserted_ = nullptr;
  }

 private:
  CDicomDataSet& dataSet_;
  DicomElement* element_;
  DicomElement* inserted_ = nullptr;
  DicomElement staged_{.vr = VR_IS};
};

}  // namespace vexo
