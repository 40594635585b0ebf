#include "dicom/io/frame_syntax.h"

#include <algorithm>
#include <array>

#include "dicom/base/allocator.h"
#include "dicom/codec/jpeg_frame_header.h"
#include "dicom/element/value_store.h"
#include "dicom/io/frame_layout.h"
#include "dicom/tables/transfer_syntax.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

constexpr char UID_JPEG_PROGRESSIVE[] = "1.2.840.10008.1.2.4.55";

// Room for the application segments that a JPEG stream may put before its frame header, and what most need.
constexpr uint32_t kMostBytesRead = 1 << 20;
constexpr uint32_t kFirstBytesRead = 4096;

// By the second byte of the SOF marker. Lossless frames get the syntax of any predictor, and JPEG 2000 frames the one
// that holds lossless and lossy streams alike, so that no label says more of a frame than its bytes do.
const char* jpegSyntaxOf(uint8_t process) {
  switch (process) {
    case 0xC0: return UID_JPEG_BASELINE;
    case 0xC1: return UID_JPEG_EXTENDED;
    case 0xC2: return UID_JPEG_PROGRESSIVE;
    case 0xC3: return UID_JPEG_LOSSLESS;
    default: return nullptr;
  }
}

// The first item after the offset table, or a lone item that is itself a frame.
const DicomElement* firstFrameOf(const DicomElement& pixelData) {
  if (encapsulatedFrameCount(pixelData) == 0) return nullptr;
  return pixelData.childCount == 1 ? pixelData.firstChild : pixelData.firstChild->next;
}

const char* syntaxOfFrameStart(std::span<const uint8_t> start) {
  if (opensJ2kFrame(start)) return UID_J2K;
  if (const auto header = readJpegFrameHeader(start)) return jpegSyntaxOf(header->process);
  return opensRleFrame(start) ? UID_RLE_LOSSLESS : nullptr;
}

// Whether the marker segments of a JPEG stream run on past these bytes of it, where no frame header, scan or end came.
bool segmentsGoOn(std::span<const uint8_t> start) {
  constexpr uint8_t kMarker = 0xFF, kHuffmanTables = 0xC4, kArithmeticTables = 0xCC, kStartOfScan = 0xDA;
  constexpr uint8_t kEnd = 0xD9, kLsFrame = 0xF7;
  if (!opensJpegFrame(start)) return false;
  for (size_t at = kJpegStart.size(); at + 4 <= start.size();) {
    const uint8_t marker = start[at + 1];
    if (start[at] != kMarker) return false;
    if (marker == kMarker) {  // a fill byte
      ++at;
      continue;
    }
    const bool frameHeader =
        marker >= 0xC0 && marker <= 0xCF && marker != kHuffmanTables && marker != kArithmeticTables;
    if (frameHeader || marker == kLsFrame || marker == kStartOfScan || marker == kEnd) return false;
    at += 2 + size_t{loadBig<uint16_t>(&start[at + 2])};
  }
  return true;
}

// The syntax that a frame's first bytes show, as `read(bytes, count)` reads them. Most frames show it in their first
// kibibytes, which are read without allocating; only a JPEG stream whose segments before its frame header hold more is
// read further.
template <class Read>
const char* syntaxOfBytes(uint64_t length, Read read) {
  std::array<uint8_t, kFirstBytesRead> first{};
  const auto count = static_cast<uint32_t>(std::min<uint64_t>(length, first.size()));
  if (!read(first.data(), count)) return nullptr;
  const std::span<const uint8_t> start(first.data(), count);
  if (const char* uid = syntaxOfFrameStart(start); uid || count == length || !segmentsGoOn(start)) return uid;
  DicomArray<uint8_t> bytes;
  if (!bytes.resize(static_cast<size_t>(std::min<uint64_t>(length, kMostBytesRead)))) return nullptr;
  if (!read(bytes.data(), static_cast<uint32_t>(bytes.size()))) return nullptr;
  return syntaxOfFrameStart({bytes.data(), bytes.size()});
}

// Of the first frame of encapsulated Pixel Data, from its start marker and the segment after it: SOI and its SOF for
// the JPEG processes, SOC and SIZ for JPEG 2000, the segment header of RLE. Null when the bytes show none of them, or
// cannot be read.
const char* syntaxOfFirstFrame(const DicomElement& pixelData) {
  const DicomElement* frame = firstFrameOf(pixelData);
  if (!frame || !frame->isItem() || !frame->hasValue()) return nullptr;
  return syntaxOfBytes(frame->length,
                       [&](uint8_t* bytes, uint32_t count) { return ValueReader(*frame).read(bytes, count); });
}

}  // namespace

const char* syntaxOfCutFrame(DicomStream& stream, uint64_t valueStart, uint64_t valueBytes) {
  return syntaxOfBytes(valueBytes,
                       [&](uint8_t* bytes, uint32_t count) { return stream.readAt(valueStart, bytes, count); });
}

const char* syntaxOfFrames(const DicomElement& pixelData, const char* shownAtLoad) {
  if (!pixelData.hasUndefinedLength()) return nullptr;
  return encapsulatedFrameCount(pixelData) > 0 ? syntaxOfFirstFrame(pixelData) : shownAtLoad;
}

}  // namespace vexo
