#include "dicom/io/frame_layout.h"

#include <algorithm>
#include <string_view>

#include "dicom/base/allocator.h"
#include "dicom/codec/rle.h"
#include "dicom/dataset/data_set.h"
#include "dicom/dataset/level.h"
#include "dicom/tables/transfer_syntax.h"
#include "dicom/values/number_text.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

// The characters of an IS value and more: a longer value holds more than one.
constexpr uint32_t kLongestCountText = 16;

constexpr uint32_t kRleHeaderBytes = (1 + kMaxRleSegments) * sizeof(uint32_t);

// How much of a value is read at a time, looking back from its end.
constexpr uint32_t kTailBytes = 4096;

template <const auto& marker>
bool beginsWith(std::span<const uint8_t> bytes) {
  return std::equal(bytes.begin(), bytes.begin() + std::min(bytes.size(), marker.size()), marker.begin());
}

template <const auto& marker>
bool opensWith(std::span<const uint8_t> opening) {
  return opening.size() >= marker.size() && beginsWith<marker>(opening);
}

// Whether bytes agree with such an opening as far as they go, as the first bytes of a frame of which no more were
// written do.
bool beginsJpegFrame(std::span<const uint8_t> bytes) { return beginsWith<kJpegStart>(bytes); }
bool beginsJ2kFrame(std::span<const uint8_t> bytes) { return beginsWith<kJ2kStart>(bytes); }

// Two little-endian words: the count of segments, whose low byte alone is not zero, then the offset of the first, which
// follows the header.
bool beginsRleFrame(std::span<const uint8_t> bytes) {
  constexpr size_t kOffsetAt = sizeof(uint32_t);
  for (size_t at = 0; at < std::min<size_t>(bytes.size(), kRleOpeningBytes); ++at) {
    const bool agrees = at == 0           ? bytes[0] >= 1 && bytes[0] <= kMaxRleSegments
                        : at == kOffsetAt ? bytes[at] == kRleHeaderBytes
                                          : bytes[at] == 0;
    if (!agrees) return false;
  }
  return true;
}

// Where the coded data of a frame begin, past the marker segments of its header, which may hold any bytes: after SOS
// for the JPEG family, after the first SOD for JPEG 2000. Nothing where the header is not all there. A header that
// does not read as marker segments is no header to pass, and the data are taken to begin after the start marker.
std::optional<uint32_t> codedDataStart(const DicomElement& frame, bool j2k) {
  constexpr uint8_t kMarker = 0xFF, kStartOfScan = 0xDA, kStartOfData = 0x93;
  constexpr uint32_t kSegmentsFrom = 2;  // after SOI or SOC
  std::array<uint8_t, 4> marker{};
  for (uint64_t at = kSegmentsFrom; at + marker.size() <= frame.unpaddedLength();) {
    if (!ValueReader(frame, static_cast<uint32_t>(at)).read(marker.data(), marker.size())) return std::nullopt;
    if (marker[0] != kMarker) return kSegmentsFrom;
    if (marker[1] == kMarker) {  // a fill byte
      ++at;
      continue;
    }
    if (j2k && marker[1] == kStartOfData) return static_cast<uint32_t>(at + 2);
    const uint16_t length = loadBig<uint16_t>(&marker[2]);
    if (length < 2) return kSegmentsFrom;
    at += 2 + uint64_t{length};
    if (!j2k && marker[1] == kStartOfScan && at <= frame.unpaddedLength()) return static_cast<uint32_t>(at);
  }
  return std::nullopt;
}

// EOI ends a JPEG stream and EOC a JPEG 2000 codestream, both FFD9, which the coded data hold nowhere else. Bytes after
// it do not matter.
bool holdsStreamEnd(const DicomElement& frame, uint32_t from) {
  constexpr uint8_t kMarker = 0xFF, kEnd = 0xD9;
  std::array<uint8_t, kTailBytes> chunk{};
  bool endFollows = false;  // the byte after the chunk
  for (uint32_t end = frame.unpaddedLength(); end > from;) {
    const uint32_t bytes = std::min(end - from, kTailBytes);
    end -= bytes;
    if (!ValueReader(frame, end).read(chunk.data(), bytes)) return false;
    for (uint32_t at = bytes; at > 0; --at) {
      const bool isEnd = at < bytes ? chunk[at] == kEnd : endFollows;
      if (chunk[at - 1] == kMarker && isEnd) return true;
    }
    endFollows = chunk[0] == kEnd;
  }
  return false;
}

// A header that is there in part lists segments that are not. A segment cut within its runs shows only in decoding it,
// which nothing tells where memory cannot be had for it.
std::optional<bool> holdsItsRleSegments(const DicomElement& frame, const RleShape* shape) {
  const uint32_t length = frame.unpaddedLength();
  std::array<uint8_t, kRleHeaderBytes> header{};
  const uint32_t present = std::min<uint32_t>(length, header.size());
  if (present < sizeof(uint32_t) || !ValueReader(frame).read(header.data(), present)) return true;
  const auto segments = loadLittle<uint32_t>(header.data());
  if (segments < 1 || segments > kMaxRleSegments) return true;
  for (uint32_t at = sizeof(uint32_t); at <= segments * sizeof(uint32_t); at += sizeof(uint32_t)) {
    if (at + sizeof(uint32_t) > present || loadLittle<uint32_t>(&header[at]) >= length) return false;
  }
  if (!shape) return true;
  if (shape->size() > uint64_t{length} * kMaxRleExpansion) return false;
  DicomArray<uint8_t> stream, pixels;
  if (!stream.resize(length) || !pixels.resize(shape->size())) return std::nullopt;
  return ValueReader(frame).read(stream.data(), length) &&
         decodeRle({stream.data(), stream.size()}, *shape, {pixels.data(), pixels.size()});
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

void dropExtendedTable(CDicomDataSet& dataSet, const DicomElement& pixelData) {
  DicomLevel::beside(dataSet, &pixelData).remove({TAG_EXTENDED_OFFSET_TABLE, TAG_EXTENDED_OFFSET_TABLE_LENGTHS});
}

std::optional<uint32_t> encapsulatedFramesOf(uint32_t items, std::optional<uint32_t> stated, uint32_t kind) {
  if (!stated || items <= *stated) return items;
  return framesOpenWithMarker(kind) ? stated : std::nullopt;
}

bool opensJpegFrame(std::span<const uint8_t> opening) { return opensWith<kJpegStart>(opening); }
bool opensJ2kFrame(std::span<const uint8_t> opening) { return opensWith<kJ2kStart>(opening); }
bool opensRleFrame(std::span<const uint8_t> opening) {
  return opening.size() >= kRleOpeningBytes && beginsRleFrame(opening);
}

FrameOpening frameOpeningOf(uint32_t kind) {
  switch (kind) {
    case DCM_COMPRESSION_RLE: return {kRleOpeningBytes, opensRleFrame, beginsRleFrame};
    case DCM_COMPRESSION_JPEG_LOSSLESS:
    case DCM_COMPRESSION_JPEG:
    case DCM_COMPRESSION_JPEG_LS_LOSSLESS:
    case DCM_COMPRESSION_JPEG_LS: return {kJpegStart.size(), opensJpegFrame, beginsJpegFrame};
    case DCM_COMPRESSION_J2K_LOSSLESS:
    case DCM_COMPRESSION_J2K: return {kJ2kStart.size(), opensJ2kFrame, beginsJ2kFrame};
    default: return {};
  }
}

bool framesOpenWithMarker(uint32_t kind) { return frameOpeningOf(kind).opens != nullptr; }

// The kinds whose frames open with a mark are RLE and the JPEG and JPEG 2000 families.
std::optional<bool> endsAsFramesOfKindDo(const DicomElement& frame, uint32_t kind, uint32_t lastFragment,
                                         const RleShape* shape) {
  if (kind == DCM_COMPRESSION_RLE) return holdsItsRleSegments(frame, shape);
  if (!framesOpenWithMarker(kind)) return true;
  const std::optional<uint32_t> coded =
      codedDataStart(frame, kind == DCM_COMPRESSION_J2K || kind == DCM_COMPRESSION_J2K_LOSSLESS);
  return coded && holdsStreamEnd(frame, std::max(*coded, lastFragment > 0 ? lastFragment - 1 : 0));
}

}  // namespace vexo
