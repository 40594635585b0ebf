#include "dicom/io/frame_syntax.h"

#include <algorithm>
#include <array>

#include "dicom/base/allocator.h"
#include "dicom/codec/jpeg_frame_header.h"
#include "dicom/codec/rle.h"
#include "dicom/element/value_store.h"
#include "dicom/tables/transfer_syntax.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

constexpr char UID_JPEG_PROGRESSIVE[] = "1.2.840.10008.1.2.4.55";
constexpr std::array<uint8_t, 4> kJ2kStart = {0xFF, 0x4F, 0xFF, 0x51};  // SOC, then SIZ
constexpr uint32_t kRleHeaderBytes = 64;

// Room for the application segments that a JPEG stream may put before its frame header.
constexpr uint32_t kMostBytesRead = 1 << 20;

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

// DICOM Part 5 section G.5: a count of 1 to 15 segments, the first right after the header, offsets that rise, and
// zeros after the last.
bool opensRleFrame(std::span<const uint8_t> bytes) {
  if (bytes.size() < kRleHeaderBytes) return false;
  const uint32_t segments = loadLittle<uint32_t>(bytes.data());
  if (segments < 1 || segments > kMaxRleSegments) return false;
  uint32_t previous = 0;
  for (uint32_t index = 0; index < kMaxRleSegments; ++index) {
    const uint32_t offset = loadLittle<uint32_t>(&bytes[sizeof(uint32_t) * (index + 1)]);
    const bool fits = index == 0 ? offset == kRleHeaderBytes : index < segments ? offset > previous : offset == 0;
    if (!fits) return false;
    previous = offset;
  }
  return true;
}

// A lone item of a few bytes is a frame of its own, else the first item is the offset table.
const DicomElement* firstFrameOf(const DicomElement& pixelData) {
  const DicomElement* first = pixelData.firstChild;
  if (!first || !first->next) return first && first->length >= sizeof(uint32_t) ? first : nullptr;
  return first->next;
}

}  // namespace

const char* syntaxOfFirstFrame(const DicomElement& pixelData) {
  const DicomElement* frame = firstFrameOf(pixelData);
  if (!frame || !frame->isItem() || !frame->hasValue()) return nullptr;
  DicomArray<uint8_t> bytes;
  if (!bytes.resize(std::min(frame->length, kMostBytesRead))) return nullptr;
  if (!ValueReader(*frame).read(bytes.data(), static_cast<uint32_t>(bytes.size()))) return nullptr;
  const std::span<const uint8_t> start(bytes.data(), bytes.size());
  if (start.size() >= kJ2kStart.size() && std::equal(kJ2kStart.begin(), kJ2kStart.end(), start.begin())) return UID_J2K;
  if (const auto header = readJpegFrameHeader(start)) return jpegSyntaxOf(header->process);
  return opensRleFrame(start) ? UID_RLE_LOSSLESS : nullptr;
}

}  // namespace vexo
