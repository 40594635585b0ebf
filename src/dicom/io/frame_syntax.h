// The transfer syntax that the coded bytes of a frame show, for a data set that names none.
#pragma once

#include <span>

#include "dicom/element/element.h"

namespace vexo {

// Of the first frame of encapsulated Pixel Data, from its start marker and the segment after it: SOI and its SOF for
// the JPEG processes, SOC and SIZ for JPEG 2000, the segment header of RLE. Null when the bytes show none of them, or
// cannot be read.
const char* syntaxOfFirstFrame(const DicomElement& pixelData);

}  // namespace vexo
