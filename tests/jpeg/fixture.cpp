/*
 * Carries pictures to and from the codec and to independent tools for comparison. A Picture
 * becomes a Dib, which either goes through the one-call buffer functions or is fed to a codec
 * state row area by row area; decoded rows are turned back into a Picture of the shape the caller
 * names. The marker helpers split streams and rebuild them with chosen damage. The external codecs
 * exchange files in a scratch directory, wrapped in DICOM where the tool requires it.
 */
#include "fixture.h"

#include "dicom_wrapper.h"
#include "jpeg/decode/decompress.h"
#include "jpeg/encode/compress.h"
#include "jpeg/markers.h"
#include "platform/bytes.h"
#include "platform/row_layout.h"

namespace vexo::test {
namespace {

// The negative height marks the rows as top-down. Header fields not listed are zero, and so are
// the rows, whose size includes the padding.
Dib blankDib(const Picture& picture, int bits) {
  return {{sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, static_cast<WORD>(bits)},
          Bytes(imageLayout(picture.width, picture.height, bits).value().size)};
}

}  // namespace

Dib toDib(const Picture& picture, RowOrder order) {
  Dib dib = blankDib(picture, picture.channels * picture.bits);
  if (order == RowOrder::bottomUp) dib.header.biHeight = picture.height;
  dib.rows = toDibRows(picture, order);
  return dib;
}

Dib withFourthByte(const Picture& picture) {
  Dib dib = blankDib(picture, 32);
  // Needs 8-bit RGB. Byte 5 is pixel 1's green: 5 / 4 * 3 + 2 - 1 = sample 4. The fourth bytes
  // vary (7 * 37 = 259, stored as 3), so a codec that mixes them into the colours is noticed. Rows
  // of 32-bit pixels have no padding, so one index runs through them all.
  for (size_t i = 0; i < dib.rows.size(); ++i) {
    dib.rows[i] = static_cast<uint8_t>(i % 4 == 3 ? i * 37 : picture.samples[i / 4 * 3 + 2 - i % 4]);
  }
  return dib;
}

Dib toYuv(const Picture& picture, uint32_t compression) {
  Dib dib = blankDib(picture, 16);
  // YUV bitmaps are stored top row first even with a positive height.
  dib.header.biHeight = picture.height;
  dib.header.biCompression = compression;
  const int lumaAt = compression == fourCC("YUY2") ? 0 : 1;
  uint8_t* pixel = dib.rows.data();
  for (int y = 0; y < picture.height; ++y) {
    // An odd width is rounded up to a whole pair, whose extra luma is 0. The pair also fills the
    // four-byte row alignment, which is why `pixel` can run on from row to row.
    for (int x = 0; x < roundUp(picture.width, 2); ++x, pixel += 2) {
      pixel[lumaAt] = static_cast<uint8_t>(x < picture.width ? picture.at(x, y) : 0);
      // Both pixels of a pair read the even column, the first for U and the second for V.
      pixel[1 - lumaAt] = static_cast<uint8_t>(picture.at(x - x % 2, y, 1 + x % 2));
    }
  }
  return dib;
}

Dib toRgb555(const Picture& picture) {
  Dib dib = blankDib(picture, 16);
  const size_t stride = dib.rows.size() / picture.height;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Keeps the top five bits: red 200, green 100 and blue 50 become 25, 12 and 6, packed as 25
      // << 10 | 12 << 5 | 6 = 25990.
      const auto field = [&](int c) { return uint32_t{picture.at(x, y, c)} >> 3; };
      storeLittle<uint16_t>(&dib.rows[y * stride + 2 * x],
                            static_cast<uint16_t>(field(2) | field(1) << 5 | field(0) << 10));
    }
  }
  return dib;
}

Bytes save(const Dib& dib, int32_t format, int32_t quality, uint32_t flags) {
  Bytes stream(4 * dib.rows.size() + 4096);
  // Goes in as the buffer's capacity and comes back as the number of bytes written.
  auto size = static_cast<uint32_t>(stream.size());
  EXPECT_EQ(fltSaveBufferCMP(dib.rows.data(), &dib.header, stream.data(), &size, quality, flags, format, nullptr, 0),
            SUCCESS);
  return slice(stream, 0, size);
}

Bytes save(const Picture& picture, int32_t format, int32_t quality, uint32_t flags) {
  return save(toDib(picture), format, quality, flags);
}

int32_t trySave(const Dib& dib, int32_t format, int32_t quality, uint32_t flags, uint32_t capacity) {
  // Allocated at exactly `capacity`, so a write past the limit leaves the allocation instead of
  // landing in spare room.
  const auto buffer = std::make_unique<uint8_t[]>(capacity);
  return fltSaveBufferCMP(dib.rows.data(), &dib.header, buffer.get(), &capacity, quality, flags, format, nullptr, 0);
}

Picture load(const Bytes& stream, const Picture& shape, int32_t format, uint32_t flags,
             const CmpFrameDescriptor* descriptor) {
  Dib dib = blankDib(shape, shape.channels * shape.bits);
  EXPECT_EQ(fltLoadBufferCMP(stream.data(), static_cast<uint32_t>(stream.size()), dib.rows.data(), format, shape.width,
                             shape.height, dib.header.biBitCount, descriptor, flags),
            SUCCESS);
  return fromDibRows(dib.rows, shape.width, shape.height, shape.channels, shape.bits, RowOrder::topDown);
}

// The descriptor comes before the flags here, the reverse of load().
int32_t tryLoad(const Bytes& stream, const Picture& shape, int32_t format, const CmpFrameDescriptor* descriptor,
                uint32_t flags) {
  Dib dib = blankDib(shape, shape.channels * shape.bits);
  return fltLoadBufferCMP(stream.data(), static_cast<uint32_t>(stream.size()), dib.rows.data(), format, shape.width,
                          shape.height, dib.header.biBitCount, descriptor, flags);
}

jpeg::JpegCodecState stateFor(const Picture& picture, uint32_t colourMode) {
  jpeg::JpegCodecState state = jpeg::jpgInitState(colourMode);
  state.width = picture.width;
  state.height = state.fullHeight = picture.height;
  state.jfif = true;
  if (picture.bits == 12) state.channelBits = {12};
  if (jpeg::isLosslessMode(colourMode)) state.flags |= jpeg::JPGF_LOSSLESS;
  return state;
}

// Returns the first error code, with the stream cut to what had been written by then. A
// destination set by the caller is kept, and `stream` then does not receive the output.
int32_t tryCompress(jpeg::JpegCodecState& state, const Dib& dib, Bytes& stream) {
  // Has to precede the memory destination, since a later reallocation would move the storage away
  // from under it.
  stream.resize(4 * dib.rows.size() + 65536);
  if (!state.output.destination) state.output.destination = jpeg::jpgMemoryDestination(stream);
  std::vector<const uint8_t*> rows(std::abs(dib.header.biHeight));
  // Multiplying first gives each row's exact offset, padding included. Rows go in as they are
  // stored, whatever the sign of the height.
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = &dib.rows[y * dib.rows.size() / rows.size()];
  int32_t code = jpgStartCompress(state);
  for (jpeg::Area next; code == 0 && next != jpeg::kNoArea;) code = jpgWriteRows(state, rows, next);
  stream.resize(state.output.bytesWritten);
  return code;
}

Bytes compress(jpeg::JpegCodecState& state, const Picture& picture) {
  Bytes stream;
  EXPECT_EQ(tryCompress(state, toDib(picture), stream), 0);
  return stream;
}

jpeg::JpegCodecState stateReading(const Bytes& stream) {
  jpeg::JpegCodecState state;
  state.input.source = jpeg::jpgMemorySource(stream);
  // Tells "VEXO" and "Vexo" streams from JPEG by one byte. Streams that open with a length, such
  // as frames, are not recognised, and an empty stream must not be passed.
  state.jfif = stream[0] != 'V';
  return state;
}

Bytes decompress(jpeg::JpegCodecState& state, size_t stride, uint8_t fill) {
  // The header has to be read first, because the state's height sizes the rows. `stride` must hold
  // a full decoded row.
  EXPECT_EQ(jpgReadHeader(state), 0);
  Bytes pixels(stride * state.height, fill);
  std::vector<uint8_t*> rows(state.height);
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = &pixels[y * stride];
  int32_t code = 0;
  // ERR_RESYNC_NEEDED leads to another call; other errors end the loop and fail the check below. A
  // default Area must differ from kNoArea, or nothing would be read.
  for (jpeg::Area written; code == ERR_RESYNC_NEEDED || (code == 0 && written != jpeg::kNoArea);) {
    code = jpgReadRows(state, rows, written);
  }
  EXPECT_EQ(code, 0);
  return pixels;
}

Picture decompress(jpeg::JpegCodecState& state, const Picture& shape) {
  // The bitmap stride, which fromDibRows expects.
  const Bytes rows = decompress(state, paddedRowBytes(shape.width, shape.channels * shape.bits));
  return fromDibRows(rows, shape.width, shape.height, shape.channels, shape.bits, RowOrder::topDown);
}

std::vector<Segment> segmentsOf(const Bytes& stream) {
  std::vector<Segment> segments;
  for (size_t at = 0; at + 1 < stream.size();) {
    const uint8_t code = stream[at + 1];
    // Steps over entropy-coded bytes, stuffed FF 00 pairs and FF fill bytes, one byte at a time.
    if (stream[at] != 0xFF || code == 0 || code == 0xFF) {
      ++at;
      continue;
    }
    const bool bare = code >= jpeg::kRst0 && code <= jpeg::kEoi;
    // The length counts its own two bytes: FF DD 00 04 00 08 has the length 4, so the body is
    // bytes 4 and 5 and the next search starts at 6. RST, SOI and EOI have no length.
    segments.push_back({code, at, bare ? Bytes{} : slice(stream, at + 4, at + 2 + loadBig<uint16_t>(&stream[at + 2]))});
    at = segments.back().end();
  }
  return segments;
}

Bytes markersOf(const Bytes& stream) {
  Bytes codes;
  for (const Segment& segment : segmentsOf(stream)) codes.push_back(segment.code);
  return codes;
}

Segment findSegment(const Bytes& stream, uint8_t code, int skipped) {
  for (const Segment& segment : segmentsOf(stream)) {
    // `skipped` goes down only on a matching code, so 1 finds the second such segment.
    if (segment.code == code && skipped-- == 0) return segment;
  }
  throw std::runtime_error("no marker " + std::to_string(code));
}

// An `end` past the data is clamped; `begin` is not and must lie within it.
Bytes slice(const Bytes& bytes, size_t begin, size_t end) {
  return {bytes.data() + begin, bytes.data() + std::min(end, bytes.size())};
}

// Equal bounds insert `with`, and an empty `with` deletes the range.
Bytes replaced(const Bytes& bytes, size_t begin, size_t end, const Bytes& with) {
  Bytes result = slice(bytes, 0, begin);
  for (const Bytes& part : {with, slice(bytes, end)}) std::ranges::copy(part, std::back_inserter(result));
  return result;
}

Bytes withByte(Bytes bytes, size_t offset, uint8_t value) {
  // at() throws on an offset outside the stream, so a test cannot silently leave it undamaged.
  bytes.at(offset) = value;
  return bytes;
}

Bytes segmentBytes(uint8_t code, const Bytes& body) {
  // The marker's length field includes itself, high byte first: a 3-byte body gives 00 05.
  const size_t length = body.size() + 2;
  return replaced(body, 0, 0, {0xFF, code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
}

Picture rowsOf(const Picture& picture, int first, int step) {
  // Rounds up, so 21 rows with step 2 give 11 from row 0 and 10 from row 1.
  Picture rows = blankPicture(picture.width, ceilDivide(picture.height - first, step), picture.channels, picture.bits);
  const size_t length = size_t{1} * picture.width * picture.channels;
  for (int y = 0; y < rows.height; ++y) {
    std::copy_n(&picture.samples[(first + y * step) * length], length, &rows.at(0, y));
  }
  return rows;
}

Picture cropOf(const Picture& picture, const jpeg::Area& area) {
  Picture crop = blankPicture(area.width(), area.height(), picture.channels, picture.bits);
  for (int y = 0; y < crop.height; ++y) {
    const size_t first = ((area.top + y) * picture.width + area.left) * picture.channels;
    std::copy_n(&picture.samples[first], crop.width * crop.channels, &crop.at(0, y));
  }
  return crop;
}

Picture djpeg(const Bytes& stream) {
  const ScratchDir dir;
  dir.write("in.jpg", stream);
  // With -pnm the file is gray or colour as the stream is, and fromPnm gets the channel count from
  // it.
  dir.run("djpeg -strict -nosmooth -pnm -outfile out.pnm in.jpg");
  return fromPnm(dir.read("out.pnm"));
}

Bytes cjpeg(const Picture& picture, const std::string& options, std::string_view scanScript) {
  const ScratchDir dir;
  dir.write("in.pnm", toPnm(picture));
  dir.writeText("scans", scanScript);
  dir.run("cjpeg " + options + (scanScript.empty() ? "" : " -scans scans") + " -outfile out.jpg in.pnm");
  return dir.read("out.jpg");
}

Picture dcmdjpeg(const Bytes& stream, const Picture& shape, std::string_view syntax) {
  const ScratchDir dir;
  dir.write("in.dcm", DicomWrapper::wrapStream(shape, syntax, stream));
  dir.run("dcmdjpeg in.dcm out.dcm");
  // The shape must be right: unwrapPixels takes the size from it, not from the DICOM header.
  return DicomWrapper::unwrapPixels(dir.read("out.dcm"), shape);
}

Bytes dcmcjpeg(const Picture& picture, const std::string& options) {
  const ScratchDir dir;
  dir.write("in.dcm", DicomWrapper::wrapPixels(picture));
  dir.run("dcmcjpeg " + options + " in.dcm out.dcm");
  // Bytes that follow the image in the DICOM file remain after the EOI.
  return DicomWrapper::unwrapStream(dir.read("out.dcm"));
}

}  // namespace vexo::test
