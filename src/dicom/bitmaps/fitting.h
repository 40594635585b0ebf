// A copy of a caller's bitmap, brought step by step to the form of an image's frames.
#pragma once

#include <cstdint>

#include "dicom/bitmaps/frame_request.h"
#include "dicom/dataset/image_records.h"
#include "kernel/bitmap/clone.h"

namespace vexo {

// Each step gives a DCM_ code, and may throw std::bad_alloc.
class FittedBitmap {
 public:
  // The copy is top-left.
  uint16_t copy(BitmapDesc& source);

  // For the first frame of an image: the depth that the request comes to.
  uint16_t fitToRequest(const FrameRequest& request);

  // The size, depth and colours of an image that was described with its palettes.
  uint16_t fitToImage(const DicomImageInfo& image, uint32_t kind);

  // Shows each row to the request's callback, then moves the bits and the channels to where the image has them.
  uint16_t finishRows(const DicomImageInfo& image, const FrameRequest& request);

  BitmapDesc& bitmap() { return *bitmap_; }

 private:
  bool toGray(int32_t bits);
  bool toDepth(int32_t bits);
  bool toPalette(const DicomImageInfo& image);

  OwnedBitmap bitmap_;
  bool stretched_ = false;  // the gray levels were spread over all the bits of a sample
};

}  // namespace vexo
