// What tells the frames of Pixel Data apart: Number of Frames, and for encapsulated frames the mark that opens each.
#pragma once

#include <cstdint>
#include <optional>

namespace vexo {

class CDicomDataSet;
struct DicomElement;

// Number of Frames at the level of the Pixel Data element, where it names at least one frame. Without it, or at 0, the
// element's own bytes or items are all there is to count.
std::optional<uint32_t> statedFrameCount(CDicomDataSet& dataSet, DicomElement& pixelData);

// Whether every frame of a compression kind opens with a mark that tells where it begins among the fragments.
bool framesOpenWithMarker(uint32_t kind);

}  // namespace vexo
