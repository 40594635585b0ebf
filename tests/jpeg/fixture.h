// What the codec's tests share: calling it on pictures, taking streams apart, and the independent codecs.
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "jpeg/buffer_codec.h"
#include "jpeg/codec_state.h"
#include "support/pictures.h"

namespace vexo::test {

struct Dib {
  BITMAPINFOHEADER header;
  Bytes rows;
};

// The resolutions of 72 and 300 dots an inch, as a bitmap header gives them.
inline constexpr int32_t kPelsPerMeterAt72Dpi = 2835, kPelsPerMeterAt300Dpi = 11811;

Dib toDib(const Picture& picture, RowOrder order = RowOrder::topDown);
Dib withFourthByte(const Picture& picture);

// The picture's channels are taken as Y, U and V; even columns give a pair's chroma.
Dib toYuv(const Picture& picture, uint32_t compression);

// RGB 5-5-5 words, blue in the low bits.
Dib toRgb555(const Picture& picture);

// These fail the test unless the call succeeds.
Bytes save(const Dib& dib, int32_t format, int32_t quality, uint32_t flags = 0);
Bytes save(const Picture& picture, int32_t format, int32_t quality, uint32_t flags = 0);
Picture load(const Bytes& stream, const Picture& shape, int32_t format = FLT_FORMAT_DETECT, uint32_t flags = 0,
             const CmpFrameDescriptor* descriptor = nullptr);

// The result of saving into exactly `capacity` bytes, or loading into exactly the shape's.
int32_t trySave(const Dib& dib, int32_t format, int32_t quality, uint32_t flags = 0, uint32_t capacity = 1 << 16);
int32_t tryLoad(const Bytes& stream, const Picture& shape, int32_t format = FLT_FORMAT_DETECT,
                const CmpFrameDescriptor* descriptor = nullptr, uint32_t flags = 0);

// A state for a JFIF stream of the picture, and the whole pipeline run on it.
jpeg::JpegCodecState stateFor(const Picture& picture, uint32_t colourMode);
int32_t tryCompress(jpeg::JpegCodecState& state, const Dib& dib, Bytes& stream);
Bytes compress(jpeg::JpegCodecState& state, const Picture& picture);

jpeg::JpegCodecState stateReading(const Bytes& stream);

// Top-down rows of `stride` bytes that start out as `fill`. These go on after damage that a restart marker ends.
Bytes decompress(jpeg::JpegCodecState& state, size_t stride, uint8_t fill = 0);
Picture decompress(jpeg::JpegCodecState& state, const Picture& shape);

struct Segment {
  uint8_t code;
  size_t offset;  // of the marker
  Bytes body;
  size_t end() const { return offset + (body.empty() ? 2 : 4 + body.size()); }
};

// Every marker of a JPEG stream, those within scan data too.
std::vector<Segment> segmentsOf(const Bytes& stream);
Bytes markersOf(const Bytes& stream);
Segment findSegment(const Bytes& stream, uint8_t code, int skipped = 0);

Bytes slice(const Bytes& bytes, size_t begin, size_t end = SIZE_MAX);
Bytes replaced(const Bytes& bytes, size_t begin, size_t end, const Bytes& with);
Bytes withByte(Bytes bytes, size_t offset, uint8_t value);
Bytes segmentBytes(uint8_t code, const Bytes& body);

// Every `step`th row from `first` on, and a rectangle.
Picture rowsOf(const Picture& picture, int first, int step);
Picture cropOf(const Picture& picture, const jpeg::Area& area);

// Chroma is replicated, as in our decoder, and any warning is a failure.
Picture djpeg(const Bytes& stream);
Bytes cjpeg(const Picture& picture, const std::string& options, std::string_view scanScript = "");

// For the streams that those two do not take: lossless and 12-bit ones.
Picture dcmdjpeg(const Bytes& stream, const Picture& shape, std::string_view syntax);
Bytes dcmcjpeg(const Picture& picture, const std::string& options);

}  // namespace vexo::test
