#include "dicom/codec/jpeg_frame_header.h"

#include <algorithm>
#include <iterator>

#include "platform/bytes.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kDnl = 0xDC;
constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kLosslessProcess = 0xC3;
constexpr uint8_t kJpegLsProcess = 0xF7;
constexpr uint8_t kTem = 0x01;
constexpr uint8_t kFirstRestart = 0xD0;
constexpr uint8_t kLastRestart = 0xD7;

// SOF0 to SOF15, less DHT, JPG and DAC, which share the range.
constexpr bool isFrameMarker(uint8_t code) {
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// "AVI1" and the field's polarity, 1 for the first of two and 2 for the second, as a number or a digit.
uint8_t fieldNamed(std::span<const uint8_t> body) {
  constexpr uint8_t kIdentifier[] = {'A', 'V', 'I', '1'};
  if (body.size() <= sizeof kIdentifier || !std::equal(std::begin(kIdentifier), std::end(kIdentifier), body.begin())) {
    return kWholeFrame;
  }
  const uint8_t polarity = body[sizeof kIdentifier];
  if (polarity == 1 || polarity == '1') return kFirstField;
  return polarity == 2 || polarity == '2' ? kSecondField : kWholeFrame;
}

constexpr bool standsAlone(uint8_t code) {
  return code == kTem || code == kSoi || (code >= kFirstRestart && code <= kLastRestart);
}

// Bytes between segments are not allowed, but decoders pass over them to the next marker.
std::optional<uint8_t> nextMarker(ByteReader& reader) {
  uint8_t code = 0;
  do {
    code = reader.byte();
  } while (!reader.failed() && code != kMarkerPrefix);
  do {
    code = reader.byte();
  } while (!reader.failed() && code == kMarkerPrefix);
  return reader.failed() ? std::nullopt : std::optional(code);
}

// The next segment after the marker, or null when its length is broken or runs past the stream.
std::optional<ByteReader> segmentBody(ByteReader& reader) {
  const auto length = reader.big<uint16_t>();
  if (length < sizeof length) return std::nullopt;
  ByteReader body(reader.take(length - sizeof length));
  return reader.failed() ? std::nullopt : std::optional(body);
}

// Visits the segments that follow, each found by the length of the one before. Coded data holds no marker but RSTn, so
// the segments between scans and after the last are known by their markers. True when the walk reached the EOI.
template <class Visit>
bool walkToEnd(ByteReader& reader, Visit visit) {
  for (auto code = nextMarker(reader); code; code = nextMarker(reader)) {
    if (*code == kEoi) return true;
    if (*code == 0 || standsAlone(*code)) continue;
    auto body = segmentBody(reader);
    if (!body || !visit(*code, *body)) return false;
  }
  return false;
}

// The lines that a DNL segment after the first scan gives (T.81 section B.2.5), 0 when there is none. Coded data
// holds no marker but RSTn, so the first segment after the scan's data is the one wanted.
uint16_t linesDefinedLater(ByteReader& reader) {
  constexpr size_t kDnlBodyBytes = 2;
  uint16_t lines = 0;
  walkToEnd(reader, [&](uint8_t code, ByteReader& body) {
    if (code == kDnl && body.remaining() == kDnlBodyBytes) lines = body.big<uint16_t>();
    return lines == 0;
  });
  return lines;
}

// The frame header of T.81, or with `jpegLs` the one of T.87, which has the same fields and which a JPEG-LS stream
// holds where the other would be: null where the stream holds the other kind first.
std::optional<JpegFrameHeader> readFrameHeader(std::span<const uint8_t> stream, bool jpegLs) {
  ByteReader reader(stream);
  if (reader.byte() != kMarkerPrefix || reader.byte() != kSoi) return std::nullopt;
  uint8_t field = kWholeFrame;
  for (auto code = nextMarker(reader); code && *code != kSos && *code != kEoi; code = nextMarker(reader)) {
    if (*code == 0 || standsAlone(*code)) continue;
    auto body = segmentBody(reader);
    if (!body) return std::nullopt;
    if (*code == kApp0) field |= fieldNamed(body->take(body->remaining()));
    if (jpegLs && isFrameMarker(*code)) return std::nullopt;
    if (jpegLs ? *code != kJpegLsProcess : !isFrameMarker(*code)) continue;
    JpegFrameHeader header{.process = *code, .field = field};
    header.precision = body->byte();
    header.lines = body->big<uint16_t>();
    header.samplesPerLine = body->big<uint16_t>();
    header.components = body->byte();
    for (size_t c = 0; c < std::min<size_t>(header.components, header.sampling.size()); ++c) {
      body->skip(1);
      header.sampling[c] = body->byte();
      body->skip(1);
    }
    if (body->failed()) return std::nullopt;
    if (header.lines == 0) header.lines = linesDefinedLater(reader);
    return header;
  }
  return std::nullopt;
}

}  // namespace

std::optional<JpegFrameHeader> readJpegFrameHeader(std::span<const uint8_t> stream) {
  return readFrameHeader(stream, false);
}

std::optional<JpegFrameHeader> readJpegLsFrameHeader(std::span<const uint8_t> stream) {
  return readFrameHeader(stream, true);
}

uint64_t fewestJpegBytes(const JpegFrameHeader& header, uint32_t columns, uint32_t rows) {
  constexpr uint32_t kBlockSide = 8;
  constexpr int kLargestFactor = 4;  // T.81 section B.2.2
  if (header.process == kLosslessProcess) return ceilDivide(uint64_t{columns} * rows * header.components, 8);
  const auto used = std::span(header.sampling).first(std::min<size_t>(header.components, header.sampling.size()));
  // One component is decoded whole whatever it says. Of several, larger factors than T.81's would let a few blocks
  // stand for a picture of any size, and no decoder takes them.
  const auto factor = [&](uint8_t sampling, int shift) { return used.size() == 1 ? 1 : sampling >> shift & 0xF; };
  const auto legal = [&](uint8_t sampling) {
    const int across = factor(sampling, 4), down = factor(sampling, 0);
    return across >= 1 && across <= kLargestFactor && down >= 1 && down <= kLargestFactor;
  };
  if (!std::ranges::all_of(used, legal)) return UINT64_MAX;
  int widest = 1, tallest = 1;
  for (const uint8_t sampling : used) {
    widest = std::max(widest, factor(sampling, 4));
    tallest = std::max(tallest, factor(sampling, 0));
  }
  uint64_t blocks = 0;
  for (const uint8_t sampling : used) {
    const uint64_t across = ceilDivide(ceilDivide(uint64_t{columns} * factor(sampling, 4), widest), kBlockSide);
    const uint64_t down = ceilDivide(ceilDivide(uint64_t{rows} * factor(sampling, 0), tallest), kBlockSide);
    blocks += across * down;
  }
  return ceilDivide(blocks, 8);
}

std::span<const uint8_t> afterFirstPicture(std::span<const uint8_t> stream) {
  constexpr uint8_t kStart[] = {kMarkerPrefix, kSoi};
  ByteReader reader(stream);
  if (reader.byte() != kMarkerPrefix || reader.byte() != kSoi) return {};
  if (!walkToEnd(reader, [](uint8_t, const ByteReader&) { return true; })) return {};
  const std::span<const uint8_t> rest = reader.rest();
  const auto next = std::search(rest.begin(), rest.end(), std::begin(kStart), std::end(kStart));
  return rest.subspan(static_cast<size_t>(next - rest.begin()));
}

}  // namespace vexo
