// The last step of decoding: a frame's samples as a bitmap.
#pragma once

#include <cstdint>

#include "dicom/codec/slots.h"

namespace vexo {

// Gray samples and palette indices keep their stored bits, and get a palette or a LUT where they need one. Everything
// else becomes 24-bit BGR. Gives a DCM_ code; the caller frees the bitmap, also after a failure.
uint16_t makeFrameBitmap(const DicomImageInfo& info, const DicomFrameSamples& samples, BitmapDesc& bitmap);

}  // namespace vexo
