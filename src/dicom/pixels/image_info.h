// What an image's description gives: the size of its frames. It also frees the palettes that it holds.
#pragma once

#include <cstdint>
#include <optional>

#include "dicom/dataset/image_records.h"

namespace vexo {

// The bytes of one native frame, in which every sample takes whole bytes. Too many give more than a value can hold.
uint64_t nativeFrameSize(const DicomImageInfo& info);

// The items after the offset table. A lone item that is not an empty table is a frame.
uint32_t encapsulatedFrameCount(const DicomElement& pixelData);

// The frames among those items, as Number of Frames counts them. Nothing when there are more items than frames and the
// kind has no mark that tells the items that begin frames from those in between.
std::optional<uint32_t> encapsulatedFramesOf(uint32_t items, std::optional<uint32_t> stated, uint32_t kind);

void FreeImageInfo(DicomImageInfo* info);

}  // namespace vexo
