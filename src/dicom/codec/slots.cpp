/*
 * Fills the J2K decoder slot from the toolkit module; @12 is the stdcall suffix for 12 bytes of
 * arguments.
 */
#include "dicom/codec/slots.h"

#include "platform/module.h"

namespace vexo {

DicomCodecSlots::DicomCodecSlots()
    : j2kDecompressFrame(
          platform::findExportAs<decltype(j2kDecompressFrame)>(toolkitModule(), "_fltJ2KDecompressFrame@12")),
      decoders{} {}

}  // namespace vexo
