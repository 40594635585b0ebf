// The library's own readers of a described frame. They give DCM_ codes.
#pragma once

#include <cstdint>

#include "dicom/codec/slots.h"

namespace vexo {

// Packed 12-bit samples become words. Those of 32 bits are scaled to words, between the image's smallest and largest.
uint16_t readNativeFrame(const DicomImageInfo& info, DicomFrameSamples& samples);
uint16_t readRleFrame(const DicomImageInfo& info, DicomFrameSamples& samples);

}  // namespace vexo
