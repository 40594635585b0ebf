#include "dicom/io/frame_syntax.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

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

// JPEG-LS frames get the near-lossless syntax, which holds lossless streams too, until their scans show more.
const char* syntaxOfFrameStart(std::span<const uint8_t> start) {
  if (opensJ2kFrame(start)) return UID_J2K;
  if (readJpegLsFrameHeader(start)) return UID_JPEG_LS;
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

// The bytes of a frame from an offset on, as `read(offset, bytes, count)` reads them, a buffer's worth at a time.
template <class Read>
class FrameBytes {
 public:
  // The buffer holds the frame's first `held` bytes.
  FrameBytes(uint64_t length, Read& read, std::span<uint8_t> buffer, uint32_t held)
      : length_(length), read_(read), buffer_(buffer), held_(held) {}

  // Those from `at` on that the buffer holds, at least `wanted` where the frame has them and they fit. Empty past the
  // end of the frame or where it cannot be read.
  std::span<const uint8_t> from(uint64_t at, uint32_t wanted) {
    if (at >= length_) return {};
    const uint64_t end = start_ + held_;
    if (at < start_ || at > end || (at + wanted > end && end < length_)) {
      start_ = at;
      held_ = static_cast<uint32_t>(std::min<uint64_t>(length_ - at, buffer_.size()));
      if (!read_(at, buffer_.data(), held_)) held_ = 0;
    }
    const auto offset = static_cast<size_t>(at - start_);
    return offset < held_ ? std::span<const uint8_t>(buffer_).subspan(offset, held_ - offset)
                          : std::span<const uint8_t>();
  }

 private:
  uint64_t length_;
  Read& read_;
  std::span<uint8_t> buffer_;
  uint64_t start_ = 0;
  uint32_t held_;
};

// RSTn stand alone, with no segment after them, and lie within coded data.
constexpr bool isRestartMarker(uint8_t code) { return code >= 0xD0 && code <= 0xD7; }

// A byte after 0xFF that is below 0x80 is one that the coder stuffed (T.87), so the coded data end at the next 0xFF
// that any other byte but a restart marker's follows. Nothing where the frame ends first.
template <class Read>
std::optional<uint64_t> jpegLsCodedDataEnd(FrameBytes<Read>& bytes, uint64_t at) {
  constexpr uint8_t kMarker = 0xFF, kLeastMarkerCode = 0x80;
  for (;;) {
    const std::span<const uint8_t> data = bytes.from(at, 2);
    if (data.size() < 2) return std::nullopt;
    for (size_t index = 0; index + 1 < data.size(); ++index) {
      const uint8_t code = data[index + 1];
      if (data[index] != kMarker || code < kLeastMarkerCode) continue;
      if (!isRestartMarker(code)) return at + index;
      ++index;
    }
    at += data.size() - 1;  // the last byte may be the 0xFF of a marker
  }
}

// Whether NEAR is 0 in every scan of a JPEG-LS stream (T.87 section C.2.3), as only one that reaches its EOI shows: one
// that ends before it may have lost a scan. The segments are passed by their lengths, and the coded data after each
// scan's header by their markers. A stream that does not read as those shows no lossless scan.
template <class Read>
bool everyJpegLsScanIsLossless(FrameBytes<Read>& bytes) {
  constexpr uint8_t kMarker = 0xFF, kStartOfScan = 0xDA, kEnd = 0xD9, kTem = 0x01;
  constexpr uint32_t kLongestScanStart = 1 + 2 * UINT8_MAX + 1;  // Ns, two bytes a component, NEAR
  bool scanned = false;
  for (uint64_t at = kJpegStart.size();;) {
    const std::span<const uint8_t> marker = bytes.from(at, 4);
    if (marker.size() < 2 || marker[0] != kMarker) return false;
    const uint8_t code = marker[1];
    if (code == kEnd) return scanned;
    if (code == kMarker) {  // a fill byte
      ++at;
      continue;
    }
    if (code == kTem || isRestartMarker(code)) {
      at += 2;
      continue;
    }
    const uint16_t length = marker.size() >= 4 ? loadBig<uint16_t>(&marker[2]) : 0;
    if (length < 2) return false;
    const uint64_t body = at + 4;
    at += 2 + uint64_t{length};
    if (code != kStartOfScan) continue;
    const std::span<const uint8_t> start = bytes.from(body, kLongestScanStart);
    ByteReader scan(start.first(std::min<size_t>(start.size(), length - 2)));
    scan.skip(2 * uint64_t{scan.byte()});
    if (scan.byte() != 0 || scan.failed()) return false;
    scanned = true;
    const std::optional<uint64_t> end = jpegLsCodedDataEnd(bytes, at);
    if (!end) return false;
    at = *end;
  }
}

// Where the marker segments of a JPEG stream run on past its first kibibytes, the syntax that its first mebibyte shows.
template <class Read>
const char* syntaxOfLongStart(uint64_t length, Read& read) {
  DicomArray<uint8_t> bytes;
  if (!bytes.resize(static_cast<size_t>(std::min<uint64_t>(length, kMostBytesRead)))) return nullptr;
  if (!read(0, bytes.data(), static_cast<uint32_t>(bytes.size()))) return nullptr;
  return syntaxOfFrameStart({bytes.data(), bytes.size()});
}

// The syntax that a frame's bytes show, as `read(offset, bytes, count)` reads them. Most frames show it in their first
// kibibytes, which are read without allocating; only a JPEG stream whose segments before its frame header hold more is
// read further, and a JPEG-LS stream is walked to its end a buffer at a time.
template <class Read>
const char* syntaxOfBytes(uint64_t length, Read read) {
  std::array<uint8_t, kFirstBytesRead> first{};
  const auto count = static_cast<uint32_t>(std::min<uint64_t>(length, first.size()));
  if (!read(0, first.data(), count)) return nullptr;
  const std::span<const uint8_t> start(first.data(), count);
  const char* uid = syntaxOfFrameStart(start);
  if (!uid && count < length && segmentsGoOn(start)) uid = syntaxOfLongStart(length, read);
  if (!uid || std::string_view(uid) != UID_JPEG_LS) return uid;
  FrameBytes<Read> bytes(length, read, first, count);
  return everyJpegLsScanIsLossless(bytes) ? UID_JPEG_LS_LOSSLESS : UID_JPEG_LS;
}

// Of a frame of encapsulated Pixel Data, from its start marker and the segment after it: SOI and its SOF for the JPEG
// processes, and for JPEG-LS its scans too, SOC and SIZ for JPEG 2000, the segment header of RLE. Null when the bytes
// show none of them, or cannot be read.
const char* syntaxOfFrame(const DicomElement* frame) {
  if (!frame || !frame->isItem() || !frame->hasValue()) return nullptr;
  return syntaxOfBytes(frame->length, [&](uint64_t at, uint8_t* bytes, uint32_t count) {
    return ValueReader(*frame, static_cast<uint32_t>(at)).read(bytes, count);
  });
}

}  // namespace

const char* syntaxOfCutFrame(DicomStream& stream, uint64_t valueStart, uint64_t valueBytes) {
  return syntaxOfBytes(valueBytes, [&](uint64_t at, uint8_t* bytes, uint32_t count) {
    return stream.readAt(valueStart + at, bytes, count);
  });
}

const char* syntaxOfFrames(const DicomElement& pixelData, const char* shownAtLoad) {
  if (!pixelData.hasUndefinedLength()) return nullptr;
  return encapsulatedFrameCount(pixelData) > 0 ? syntaxOfFrame(firstFrameOf(pixelData)) : shownAtLoad;
}

const char* syntaxOfEveryFrame(const DicomElement& pixelData, const char* shownAtLoad) {
  const char* uid = syntaxOfFrames(pixelData, shownAtLoad);
  if (!uid || std::string_view(uid) != UID_JPEG_LS_LOSSLESS || encapsulatedFrameCount(pixelData) == 0) return uid;
  for (const DicomElement* frame = firstFrameOf(pixelData)->next; frame; frame = frame->next) {
    const char* shown = syntaxOfFrame(frame);
    if (!shown || std::string_view(shown) != UID_JPEG_LS_LOSSLESS) return UID_JPEG_LS;
  }
  return uid;
}

}  // namespace vexo
