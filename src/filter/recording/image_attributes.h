// The attributes that say what a recording's frames hold, and the element that receives them.
#pragma once

#include <cstdint>

#include "dicom/dataset/attribute_writer.h"
#include "filter/recording/video_format.h"

namespace vexo {

// Writes the meta header, the capture time and the image attributes, and drops what described other pixels.
void SetImageAttrib(AttributeWriter& attributes, const VideoFormat& format, uint32_t compressionKind);

// Replaces Pixel Data by one without frames, which is valid as it is. Null on failure.
DicomElement* resetPixelData(AttributeWriter& attributes, const VideoFormat& format, uint32_t compressionKind);

// Whether the element, which may be null, is already described as holding frames of this size and compression.
bool takesFrames(CDicomDataSet& dataSet, DicomElement* pixelData, const VideoFormat& format, uint32_t compressionKind);

}  // namespace vexo
