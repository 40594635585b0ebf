#include "dicom/codec/jpeg_frame_header.h"

#include <algorithm>
#include <iterator>

#include "platform/bytes.h"

namespace vexo {
namespace {

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kDnl = 0xDC;
constexpr uint8_t kApp0 = 0xE0;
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

// The lines that a DNL segment after the first scan gives (T.81 section B.2.5), 0 when there is none. Coded data
// holds no marker but RSTn, so the first segment after the scan's data is the one wanted.
uint16_t linesDefinedLater(ByteReader& reader) {
  constexpr size_t kDnlBodyBytes = 2;
  for (auto code = nextMarker(reader); code && *code != kEoi; code = nextMarker(reader)) {
    if (*code == 0 || standsAlone(*code)) continue;
    auto body = segmentBody(reader);
    if (!body) return 0;
    if (*code == kDnl && body->remaining() == kDnlBodyBytes) return body->big<uint16_t>();
  }
  return 0;
}

}  // namespace

std::optional<JpegFrameHeader> readJpegFrameHeader(std::span<const uint8_t> stream) {
  ByteReader reader(stream);
  if (reader.byte() != kMarkerPrefix || reader.byte() != kSoi) return std::nullopt;
  uint8_t field = kWholeFrame;
  for (auto code = nextMarker(reader); code && *code != kSos && *code != kEoi; code = nextMarker(reader)) {
    if (*code == 0 || standsAlone(*code)) continue;
    auto body = segmentBody(reader);
    if (!body) return std::nullopt;
    if (*code == kApp0) field |= fieldNamed(body->take(body->remaining()));
    if (!isFrameMarker(*code)) continue;
    JpegFrameHeader header{.process = *code, .field = field};
    header.precision = body->byte();
    header.lines = body->big<uint16_t>();
    header.samplesPerLine = body->big<uint16_t>();
    header.components = body->byte();
    if (body->failed()) return std::nullopt;
    if (header.lines == 0) header.lines = linesDefinedLater(reader);
    return header;
  }
  return std::nullopt;
}

std::span<const uint8_t> afterFirstPicture(std::span<const uint8_t> stream) {
  for (size_t at = 0; at + 1 < stream.size(); ++at) {
    if (stream[at] != kMarkerPrefix || stream[at + 1] != kEoi) continue;
    // Writers may fill to the next picture's SOI with more 0xFF bytes.
    for (at += 2; at + 1 < stream.size() && stream[at] == kMarkerPrefix && stream[at + 1] == kMarkerPrefix;) ++at;
    return stream.subspan(at);
  }
  return {};
}

}  // namespace vexo
