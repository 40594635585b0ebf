#include "dicom/codec/slots.h"

#include "dicom/bitmaps/frame_readers.h"
#include "dicom/bitmaps/from_samples.h"
#include "dicom/lut/to_bitmap.h"
#include "dicom/overlays/groups.h"
#include "platform/module.h"

namespace vexo {

DicomCodecSlots::DicomCodecSlots()
    : j2kDecompressFrame(
          platform::findExportAs<decltype(j2kDecompressFrame)>(toolkitModule(), "_fltJ2KDecompressFrame@12")),
      decoders{attachFrameOverlays, applyPresentationLuts, readNativeFrame, readRleFrame, makeFrameBitmap} {}

}  // namespace vexo
