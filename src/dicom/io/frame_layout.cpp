#include "dicom/io/frame_layout.h"

#include <algorithm>
#include <string_view>

#include "dicom/codec/rle.h"
#include "dicom/dataset/data_set.h"
#include "dicom/tables/transfer_syntax.h"
#include "dicom/values/number_text.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

// The characters of an IS value and more: a longer value holds more than one.
constexpr uint32_t kLongestCountText = 16;

template <const auto& marker>
bool opensWith(std::span<const uint8_t> opening) {
  return opening.size() >= marker.size() && std::equal(marker.begin(), marker.end(), opening.begin());
}

}  // namespace

// Read without allocating, so that a count is never lost for want of memory.
std::optional<uint32_t> statedFrameCount(CDicomDataSet& dataSet, DicomElement& pixelData) {
  const DicomElement* element = dataSet.FindChildElement(pixelData.parent, TAG_NUMBER_OF_FRAMES);
  if (!element || !element->hasValue() || element->vr != VR_IS) return std::nullopt;
  std::array<char, kLongestCountText> text{};
  const uint32_t length = std::min<uint32_t>(element->length, text.size());
  if (!ValueReader(*element).read(text.data(), length)) return std::nullopt;
  std::string_view first(text.data(), length);
  const int32_t count = takeSigned(first);
  return count >= 1 ? std::optional(static_cast<uint32_t>(count)) : std::nullopt;
}

uint32_t encapsulatedFrameCount(const DicomElement& pixelData) {
  if (pixelData.childCount == 1) return pixelData.firstChild->length >= sizeof(uint32_t) ? 1 : 0;
  return pixelData.childCount > 0 ? pixelData.childCount - 1 : 0;
}

std::optional<uint32_t> encapsulatedFramesOf(uint32_t items, std::optional<uint32_t> stated, uint32_t kind) {
  if (!stated || items <= *stated) return items;
  return framesOpenWithMarker(kind) ? stated : std::nullopt;
}

bool opensJpegFrame(std::span<const uint8_t> opening) { return opensWith<kJpegStart>(opening); }
bool opensJ2kFrame(std::span<const uint8_t> opening) { return opensWith<kJ2kStart>(opening); }

bool opensRleFrame(std::span<const uint8_t> opening) {
  constexpr uint32_t kRleHeaderBytes = (1 + kMaxRleSegments) * sizeof(uint32_t);
  if (opening.size() < kRleOpeningBytes) return false;
  const auto segments = loadLittle<uint32_t>(opening.data());
  return segments >= 1 && segments <= kMaxRleSegments && loadLittle<uint32_t>(&opening[4]) == kRleHeaderBytes;
}

FrameOpening frameOpeningOf(uint32_t kind) {
  switch (kind) {
    case DCM_COMPRESSION_RLE: return {kRleOpeningBytes, opensRleFrame};
    case DCM_COMPRESSION_JPEG_LOSSLESS:
    case DCM_COMPRESSION_JPEG:
    case DCM_COMPRESSION_JPEG_LS_LOSSLESS:
    case DCM_COMPRESSION_JPEG_LS: return {kJpegStart.size(), opensJpegFrame};
    case DCM_COMPRESSION_J2K_LOSSLESS:
    case DCM_COMPRESSION_J2K: return {kJ2kStart.size(), opensJ2kFrame};
    default: return {};
  }
}

bool framesOpenWithMarker(uint32_t kind) { return frameOpeningOf(kind).opens != nullptr; }

}  // namespace vexo
