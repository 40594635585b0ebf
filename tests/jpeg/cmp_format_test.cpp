/*
 * Pins the masked stream format down to single bytes and checks that decoding gives the picture
 * back. Pictures go through the fixture's save or, where a test needs options set on the codec
 * state, through compress. The results are compared with literal header bytes, with the scan of an
 * ordinary JPEG once the mask is undone, and with the source by psnr. Edited copies of good
 * streams check the error codes. The tests share constants and helpers but no mutable state.
 */
#include "jpeg/cmp_format.h"

#include "fixture.h"
#include "jpeg/decode/decompress.h"
#include "jpeg/markers.h"
#include "platform/bytes.h"

namespace vexo::test {
namespace {

using namespace jpeg;
using testing::ElementsAre;

constexpr size_t kHeaderSize = 24;
constexpr uint8_t kMask = 0xA7;

// XOR is its own inverse, so the same call would also apply the mask. The parameter is a copy,
// which leaves the caller's stream masked.
Bytes unmasked(Bytes bytes) {
  for (uint8_t& byte : bytes) byte ^= kMask;
  return bytes;
}

TEST(CmpFormat, ThePayloadIsAJpegScanUnderTheMask) {
  // More than one input window.
  const Picture picture = noisePicture(450, 300, 3);
  Dib dib = toDib(picture);
  // 2835 × 0.0254 is 72.009 and 11811 × 0.0254 is 299.9994, so the header below must hold the
  // rounded 72 and 300.
  dib.header.biXPelsPerMeter = kPelsPerMeterAt72Dpi;
  dib.header.biYPelsPerMeter = kPelsPerMeterAt300Dpi;
  const Bytes stream = save(dib, FMT_JPEG_444_11, 50), jfif = save(dib, FMT_JPEG_444, 50);
  ASSERT_GT(stream.size(), 66000u);
  // Two-byte fields are little endian: 194, 1 is the width, 194 + 256 = 450, and 44, 1 is 300,
  // once as the vertical resolution and once as the height. Byte 6 is the colour code, byte 20 the
  // bits per pixel and byte 22 the factor.
  EXPECT_THAT(slice(stream, 0, kHeaderSize),
              ElementsAre('V', 'E', 'X', 'O', 0, 0, 0x20, 72, 0, 44, 1, 0, 0, 0, 0, 0, 194, 1, 44, 1, 24, 0x20, 50, 0));
  // The scan begins where the SOS header ends. The JFIF file's last two bytes are its EOI marker,
  // which this payload does not carry.
  EXPECT_EQ(unmasked(slice(stream, kHeaderSize)), slice(jfif, findSegment(jfif, kSos).end(), jfif.size() - 2));
  // A real copy, not a reference: it shows that loading does not unmask the caller's buffer in
  // place.
  const Bytes before = stream;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(load(stream, picture, FMT_CMP_20), load(jfif, picture));
  EXPECT_EQ(stream, before);

  const Picture small = photoPicture(9, 9, 3);
  // FMT_CMW is the bare scan, with neither header nor mask.
  EXPECT_EQ(save(small, FMT_CMW, 30), unmasked(slice(save(small, FMT_CMP_138, 30), kHeaderSize)));
}

// With FMT_CMP the quality picks sampling and factor together: 7 gives 7 + 6 = 13, while 101
// switches to one field with factor 101 / 2 = 50. At 8 rows, -8 and 150 still keep the whole
// frame. The explicit JPEG formats pass the quality on as the factor.
TEST(CmpFormat, QualityChoosesFactorSamplingAndField) {
  const struct {
    int32_t format, quality, height, colour, factor;
  } cases[]{
      {FMT_CMP, -1, 9, 0x20, 5},         {FMT_CMP, -2, 9, 0x00, 5},
      {FMT_CMP, -3, 9, 0x00, 15},        {FMT_CMP, -4, 9, 0x00, 30},
      {FMT_CMP, -5, 9, 0x10, 45},        {FMT_CMP, -6, 9, 0x10, 90},
      {FMT_CMP, -7, 9, 0x80, 55},        {FMT_CMP, -9, 9, 0x80, 93},
      {FMT_CMP, -8, 8, 0x00, 186},       {FMT_CMP, 7, 9, 0x20, 13},
      {FMT_CMP, 8, 9, 0x00, 14},         {FMT_CMP, 48, 9, 0x00, 54},
      {FMT_CMP, 49, 9, 0x10, 55},        {FMT_CMP, 94, 9, 0x10, 100},
      {FMT_CMP, 100, 9, 0x00, 106},      {FMT_CMP, 101, 9, 0x80, 50},
      {FMT_CMP, 150, 8, 0x00, 150},      {FMT_JPEG_411_22, 255, 9, 0x10, 255},
      {FMT_JPEG_411_101, 9, 9, 0x10, 9}, {FMT_JPEG_422_98, 200, 9, 0x00, 200},
  };
  for (const auto& [format, quality, height, colour, factor] : cases) {
    const Picture picture = photoPicture(20, height, 3);
    const Bytes stream = save(picture, format, quality);
    // Colour 0x80 marks a single field, whose header gives the field's own height: 9 rows leave 5
    // even ones.
    EXPECT_THAT((std::array{stream[6], stream[18], stream[22]}),
                ElementsAre(colour, colour == 0x80 ? 5 : height, factor))
        << quality;
    EXPECT_GT(psnr(load(stream, picture), picture), 28) << quality;
  }
  const Picture gray = photoPicture(20, 9, 1);
  const Bytes stream = save(gray, FMT_CMP_20, -1);
  EXPECT_THAT((std::array{stream[6], stream[20]}), ElementsAre(0x60, 8));
  EXPECT_GT(psnr(load(stream, gray), gray), 42);
}

TEST(CmpFormat, OneFieldIsTheEvenRowsAndTheOthersAreAveraged) {
  for (const int height : {20, 21}) {
    const Picture picture = noisePicture(24, height, 3), even = rowsOf(picture, 0, 2);
    const Picture frame = load(save(picture, FMT_CMP, 110), picture);
    EXPECT_EQ(rowsOf(frame, 0, 2), load(save(even, FMT_JPEG_422_24, 55), even));
    EXPECT_EQ(frame.at(3, 5), (frame.at(3, 4) + frame.at(3, 6)) / 2);
    // With 20 rows the last odd row has no even row beneath it, so row 18 is repeated; with 21 it
    // is averaged like the others.
    EXPECT_EQ(frame.at(3, 19), height == 20 ? frame.at(3, 18) : (frame.at(3, 18) + frame.at(3, 20)) / 2);
    // The stored height is that of the field, yet the caller must ask for the full frame; asking
    // for the field's height is refused.
    EXPECT_EQ(tryLoad(save(picture, FMT_CMP, 110), even), ERR_BAD_DIMENSIONS);
  }
}

TEST(CmpFormat, FramesLoadWithTheirDescriptor) {
  // Fields that differ much, so that weaving them wrongly shows.
  Picture picture = photoPicture(24, 17, 1);
  // Odd rows are halved and even rows stay as they are.
  for (size_t i = 0; i < picture.samples.size(); ++i) picture.samples[i] /= i / 24 % 2 + 1;
  const struct {
    int32_t format;
    uint32_t flags, frameFlags;
  } cases[]{{FMT_CMP, FLT_SAVE_FRAME_BIT, 1}, {FMT_CMP, FLT_SAVE_TWO_FIELDS, 6}, {FMT_CMP_138, FLT_SAVE_TWO_FIELDS, 2}};
  CmpFrameDescriptor descriptor;
  ASSERT_EQ(jpgBuildCmpFrameDescriptor(descriptor, 24, 17, 8, -1, FMT_CMP, 7), 0);
  for (const auto& [format, flags, frameFlags] : cases) {
    const Bytes stream = save(picture, format, -1, flags | FLT_SAVE_FRAME_MODE);
    // A frame has 8 bytes before its payload: four for the length, then the flags, the colour code
    // (0x60 for gray) and the factor, 5 for quality -1.
    EXPECT_THAT(slice(stream, 4, 8), ElementsAre(frameFlags, 0x60, 5, 0));
    EXPECT_EQ(loadLittle<uint32_t>(stream.data()) == stream.size(), format == FMT_CMP);
    EXPECT_GT(psnr(load(stream, picture, -FMT_CMP, 0, &descriptor), picture), 40) << frameFlags;
  }
  EXPECT_GT(
      psnr(load(save(picture, FMT_CMP, -1, FLT_SAVE_TWO_FIELDS), picture, FMT_CMP, FLT_ROWS_BOTH_FIELDS), picture), 40);

  const Bytes stream = save(picture, FMT_CMP, -1, FLT_SAVE_FRAME_MODE);
  // The length prefix now promises one byte more than the buffer holds.
  EXPECT_EQ(tryLoad(slice(stream, 0, stream.size() - 1), picture, -FMT_CMP_20, &descriptor), ERR_NO_BUFFER_SPACE);
  EXPECT_EQ(tryLoad(stream, picture, -FMT_CMP_20), ERR_INVALID_FORMAT);
  // Cutting out bytes 4 to 7 leaves a bare length, so colour and factor must come from the
  // descriptor. The length counts its own four bytes and has to be stored anew.
  Bytes lengthOnly = replaced(stream, 4, 8, {});
  storeLittle<uint32_t>(lengthOnly.data(), static_cast<uint32_t>(lengthOnly.size()));
  descriptor.framePrefix = kLengthPrefix;
  EXPECT_GT(psnr(load(lengthOnly, picture, -FMT_CMP, 0, &descriptor), picture), 40);
}

TEST(CmpFormat, RefusesBadHeadersAndSkipsAPalette) {
  const Picture picture = photoPicture(9, 9, 3);
  const Bytes stream = save(picture, FMT_CMP, 20);
  EXPECT_EQ(tryLoad(withByte(stream, 3, 'o'), picture), ERR_INVALID_FORMAT);
  EXPECT_EQ(tryLoad(withByte(stream, 6, 0x30), picture), ERR_INVALID_FORMAT);
  EXPECT_EQ(tryLoad(withByte(stream, 20, 1), picture), ERR_INVALID_FORMAT);
  EXPECT_EQ(tryLoad(withByte(stream, 22, 0), picture), ERR_QUALITY_FACTOR);
  // A 1 in byte 5 announces a palette of 256 × 3 = 768 bytes between header and payload, which the
  // loader must step over.
  EXPECT_EQ(load(replaced(withByte(stream, 5, 1), kHeaderSize, kHeaderSize, Bytes(768)), picture),
            load(stream, picture));
}

TEST(CmpFormat, ExtendedStreamsCarryTablesAndAUserBlock) {
  const Picture picture = photoPicture(40, 25, 3);
  const Bytes thumbnail{2, 1, 24, 1, 2, 3, 4, 5, 6};
  const Picture expected = load(save(picture, FMT_JPEG_411_22, 25), picture);
  for (const int scans : {1, 3, 10}) {
    JpegCodecState writer = stateFor(picture, JPG_MODE_420);
    writer.jfif = false;
    writer.flags |= JPGF_PROGRESSIVE;
    writer.scanCount = scans;
    writer.resolutionUnit = ResolutionUnit::centimetre;
    // 118 dots a centimetre × 2.54 is 299.7, which the reader reports as 300 an inch.
    writer.xDensity = writer.yDensity = 118;
    // The comma expression first points the span at the thumbnail and then returns 0 for success.
    writer.userCallback = [&](uint32_t, std::span<const uint8_t>& data) { return data = thumbnail, 0; };
    const Bytes stream = compress(writer, picture);
    EXPECT_THAT(slice(stream, 0, 6), ElementsAre('V', 'e', 'x', 'o', 0, 0x10));
    // Byte 34 holds the payload's offset: 46 without a user block, 55 with these nine bytes.
    // Unlike the plain format, this payload ends with an EOI.
    EXPECT_THAT((std::array{stream[24], stream[34]}), ElementsAre(scans == 1 ? 0x08 : 0x0C, 46 + 9));
    EXPECT_EQ(markersOf(unmasked(slice(stream, 46 + 9))).back(), kEoi);
    EXPECT_EQ(load(stream, picture), expected) << scans;

    JpegCodecState reader = stateReading(stream);
    Bytes block;
    reader.readCallback = [&](uint32_t code, std::span<const uint8_t> data) {
      if (code == kUserBlockCode) block.assign(data.begin(), data.end());
      return 0;
    };
    ASSERT_EQ(jpgStartDecompress(reader), 0);
    EXPECT_EQ(block, thumbnail);
    EXPECT_EQ(reader.xDensity, 300u);
  }
}

// The state is given no width or height. Fourteen header bytes come first, and the single zero
// written after them appears as kMask itself.
TEST(CmpFormat, TheShortHeaderLeavesOutTheSize) {
  JpegCodecState state = jpgInitState(JPG_MODE_420);
  Bytes stream(15);
  state.output.destination = jpgMemoryDestination(stream);
  ASSERT_EQ(jpgWriteCmpFrameHeader(state), 0);
  jpgWriteBytes(state.output, Bytes{0});
  ASSERT_EQ(jpgFinishCmp(state), 0);
  EXPECT_THAT(stream, ElementsAre(14, 0, 0, 0, 0, 0x10, 0, 0, 25, 0, 14, 0, 0, 0, kMask));
}

TEST(CmpFormat, ItsOwnColourTransformComesBack) {
  const Picture picture = photoPicture(40, 25, 3);
  for (const uint32_t mode : {JPG_MODE_444, JPG_MODE_422, JPG_MODE_420}) {
    JpegCodecState writer = stateFor(picture, mode);
    writer.flags |= JPGF_CMP_TRANSFORM;
    writer.quality = 2;
    const Bytes stream = compress(writer, picture);
    JpegCodecState reader = stateReading(stream);
    reader.flags |= JPGF_CMP_TRANSFORM;
    EXPECT_GT(psnr(decompress(reader, picture), picture), 39);
    // Without the flag the ordinary transform is applied and the colours come out wrong, so the
    // caller has to know which one was used.
    EXPECT_LT(psnr(load(stream, picture), picture), 33);
  }
}

}  // namespace
}  // namespace vexo::test
