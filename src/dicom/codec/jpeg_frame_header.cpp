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
constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kTem = 0x01;
constexpr uint8_t kFirstRestart = 0xD0;
constexpr uint8_t kLastRestart = 0xD7;

// SOF0 to SOF15, less DHT, JPG and DAC, which share the range.
constexpr bool isFrameMarker(uint8_t code) {
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// "AVI1" and the field's polarity, 1 for the first of two, as a number or a digit.
bool namesFirstField(std::span<const uint8_t> body) {
  constexpr uint8_t kIdentifier[] = {'A', 'V', 'I', '1'};
  return body.size() > sizeof kIdentifier && std::equal(std::begin(kIdentifier), std::end(kIdentifier), body.begin()) &&
         (body[sizeof kIdentifier] == 1 || body[sizeof kIdentifier] == '1');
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

}  // namespace

std::optional<JpegFrameHeader> readJpegFrameHeader(std::span<const uint8_t> stream) {
  ByteReader reader(stream);
  if (reader.byte() != kMarkerPrefix || reader.byte() != kSoi) return std::nullopt;
  bool firstField = false;
  for (auto code = nextMarker(reader); code && *code != kSos && *code != kEoi; code = nextMarker(reader)) {
    if (*code == 0 || standsAlone(*code)) continue;
    const auto length = reader.big<uint16_t>();
    if (length < sizeof length) return std::nullopt;
    ByteReader body(reader.take(length - sizeof length));
    if (reader.failed()) return std::nullopt;
    if (*code == kApp0 && namesFirstField(body.take(body.remaining()))) firstField = true;
    if (!isFrameMarker(*code)) continue;
    JpegFrameHeader header{.process = *code, .firstField = firstField};
    header.precision = body.byte();
    header.lines = body.big<uint16_t>();
    header.samplesPerLine = body.big<uint16_t>();
    header.components = body.byte();
    return body.failed() ? std::nullopt : std::optional(header);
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
