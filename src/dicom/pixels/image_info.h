// What an image's description gives: the size of its frames. It also frees the palettes that it holds.
#pragma once

#include <cstdint>

#include "dicom/dataset/image_records.h"

namespace vexo {

// The bytes of one native frame, in which every sample takes whole bytes. Too many give more than a value can hold.
uint64_t nativeFrameSize(const DicomImageInfo& info);

void FreeImageInfo(DicomImageInfo* info);

}  // namespace vexo
