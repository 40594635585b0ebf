// The transfer syntax that the coded bytes of a frame show, for a data set that names none.
#pragma once

#include <span>

#include "dicom/element/element.h"
#include "dicom/element/stream.h"

namespace vexo {

// Of a frame whose fragment the end of the file cut, from the bytes of it that are there.
const char* syntaxOfCutFrame(DicomStream& stream, uint64_t valueStart, uint64_t valueBytes);

// What a data set that names no syntax is saved in, and its frames decoded by, where its Pixel Data is encapsulated:
// the syntax of its first frame, or where it holds none now, the one that its frames showed at load.
const char* syntaxOfFrames(const DicomElement& pixelData, const char* shownAtLoad);

// What a save names for them: the same, but that lossless JPEG-LS holds only where NEAR is 0 in every scan of every
// frame, which a save reads anyway. Every other look at the frames takes the first for the kind of all.
const char* syntaxOfEveryFrame(const DicomElement& pixelData, const char* shownAtLoad);

}  // namespace vexo
