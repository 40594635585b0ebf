/*
 * Encodes generated pictures in memory with the JPEG writer and checks the streams from outside.
 * Decoders other than the writer's own turn them back into pixels, which must match exactly for
 * lossless coding and within a PSNR or a largest difference for lossy coding. Further tests
 * compare two streams byte for byte, to show that a source layout or flag makes no difference, or
 * take a stream apart with markersOf and findSegment. save yields the finished stream, while
 * trySave and direct calls of fltSaveBufferCMP expose the result code and the capacity.
 */
#include "dicom_wrapper.h"
#include "fixture.h"
#include "jpeg/markers.h"
#include "platform/bytes.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using namespace jpeg;
using namespace std::string_view_literals;
using testing::Each;
using testing::ElementsAre;

constexpr int32_t kJpegFormats[]{FMT_JPEG_444, FMT_JPEG_422, FMT_JPEG_411};

TEST(SaveBuffer, LosslessStreamsAreExactInAnIndependentDecoder) {
  // The first pair alone names its type: nested braces take no part in deduction, so the list gets
  // its element type from it.
  for (const auto& [channels, bits] : {std::pair{1, 8}, {1, 12}, {1, 16}, {3, 8}}) {
    // Wider than one staged run, with both extremes of difference.
    Picture picture = noisePicture(1031, 9, channels, bits);
    // At 16 bits top is 65535 and middle 32768. Lossless JPEG takes differences modulo 65536, so
    // in a gray first row the step from 0 to 32768 needs category 16, the one that carries no
    // extra bits.
    const int top = picture.maxValue(), middle = (top + 1) / 2;
    std::ranges::copy(std::array{0, top, 0, middle, 0, middle, middle, top}, picture.samples.begin());
    const Bytes stream = save(toDib(picture, RowOrder::bottomUp), FMT_JPEG_444, FLT_QUALITY_LOSSLESS);
    EXPECT_EQ(dcmdjpeg(stream, picture, DicomWrapper::kLossless), picture) << channels << " x " << bits;
    // The first body byte of a frame header is the sample precision.
    EXPECT_EQ(findSegment(stream, kSof3).body[0], bits);
  }
}

TEST(SaveBuffer, LosslessColourDoesNotClaimToBeYCbCr) {
  const Picture picture = noisePicture(10, 6, 3);
  const Bytes stream = save(picture, FMT_JPEG_444, FLT_QUALITY_LOSSLESS);
  // There is no APP0 in the list, because a JFIF header would declare three components to be
  // YCbCr.
  EXPECT_THAT(markersOf(stream), ElementsAre(kSoi, kCom, kDht, kSof3, kSos, kEoi));
  const ScratchDir dir;
  dir.write("in.dcm", DicomWrapper::wrapStream(picture, DicomWrapper::kLossless, stream));
  // The raw conversion decodes the stream, so a colour transform applied by mistake would break
  // the exact comparison below.
  dir.run("gdcmconv --raw in.dcm out.dcm");
  EXPECT_EQ(DicomWrapper::unwrapPixels(dir.read("out.dcm"), picture), picture);
}

TEST(SaveBuffer, LossyStreamsDecodeIndependently) {
  // The sizes are no multiples of 8 or 16, so the right and bottom blocks are partly filled: 211
  // is 13 * 16 + 3.
  const Picture colour = photoPicture(211, 77, 3), gray = photoPicture(203, 61, 1);
  for (const int32_t format : kJpegFormats) {
    // The formats that subsample chroma lose more colour detail, hence their lower bar.
    EXPECT_GT(psnr(djpeg(save(colour, format, 2)), colour), format == FMT_JPEG_444 ? 44 : 41) << format;
    EXPECT_GT(psnr(djpeg(save(colour, format, 50)), colour), 35) << format;
  }
  // Gray has no chroma to lose, so the bar is higher even though a subsampled format is asked for.
  EXPECT_GT(psnr(djpeg(save(gray, FMT_JPEG_422, 2)), gray), 48);

  // Noise at the finest steps takes the long codes, and at the coarsest the long runs.
  const Picture noise = noisePicture(40, 24, 3);
  EXPECT_GT(psnr(djpeg(save(noise, FMT_JPEG_444, 2)), noise), 42);
  EXPECT_GT(psnr(djpeg(save(noise, FMT_JPEG_444, 255)), noise), 11);
}

TEST(SaveBuffer, TwelveBitGrayDecodesIndependently) {
  Picture picture = photoPicture(75, 37, 1, 12);
  for (int y = 0; y < 16; ++y) {
    // Columns 0 to 15 make one black and one white block, which gives extreme DC differences.
    // Columns 16 to 31 change every 4 pixels, so the edge falls inside a block and gives large AC
    // coefficients.
    for (int x = 0; x < 32; ++x) picture.at(x, y) = (x < 16 ? x / 8 : x / 4) % 2 == 0 ? 0 : 4095;
  }
  const Bytes stream = save(picture, FMT_JPEG_444, 2);
  // Baseline frames hold 8-bit samples only, so 12 bits need the extended SOF1.
  EXPECT_EQ(findSegment(stream, kSof1).body[0], 12);
  // A table is one class and id byte, 16 counts and then its symbols. With 16 symbols the next
  // table starts at 17 + 16 = 33, and its 0x10 means AC table 0.
  EXPECT_EQ(findSegment(stream, kDht).body[17 + 16], 0x10) << "the DC table has the 16 symbols of DCT coding";
  EXPECT_GT(psnr(dcmdjpeg(stream, picture, DicomWrapper::kExtended), picture), 54);
}

// Its studio levels are stretched to full ones: luma from 16 to 235, chroma from 16 to 240 about 128.
TEST(SaveBuffer, YuvIsCodedAsItsOwnComponents) {
  Picture yuv = photoPicture(45, 19, 3), rgb = yuv;
  for (int y = 0; y < yuv.height; ++y) {
    for (int x = 0; x < yuv.width; ++x) {
      // x / 2 gives both pixels of a pair the same chroma, as the packed layouts store it once per
      // pair. Both chroma ramps are gentle, so subsampling costs little.
      yuv.at(x, y, 1) = static_cast<uint16_t>(100 + x / 2);
      yuv.at(x, y, 2) = static_cast<uint16_t>(160 - y);
      // A luma of 126 becomes 110 * 255 / 219, about 128. The clamp takes care of photo values
      // outside 16 to 235.
      const double luma = std::clamp((yuv.at(x, y) - 16) * 255 / 219.0, 0.0, 255.0);
      const double u = (yuv.at(x, y, 1) - 128) * 255 / 224.0, v = (yuv.at(x, y, 2) - 128) * 255 / 224.0;
      const double channels[]{luma + 1.402 * v, luma - 0.344 * u - 0.714 * v, luma + 1.772 * u};
      // Adding 0.5 before the cast, which truncates, rounds to the nearest level.
      for (int c = 0; c < 3; ++c) rgb.at(x, y, c) = static_cast<uint16_t>(std::clamp(channels[c] + 0.5, 0.0, 255.0));
    }
  }
  for (const int32_t format : kJpegFormats) {
    const Bytes stream = save(toYuv(yuv, fourCC("YUY2")), format, 4);
    EXPECT_LE(maxDifference(djpeg(stream), rgb), 6) << format;
    // UYVY holds the same samples in another byte order, so the streams must be identical and not
    // merely similar.
    EXPECT_EQ(save(toYuv(yuv, fourCC("UYVY")), format, 4), stream);
  }
}

TEST(SaveBuffer, TheSourcesLayoutLeavesNoTrace) {
  const Picture colour = photoPicture(37, 21, 3), gray = photoPicture(37, 21, 1);
  for (const int32_t quality : {0, 10}) {
    const Bytes stream = save(colour, FMT_JPEG_411, quality);
    EXPECT_EQ(save(toDib(colour, RowOrder::bottomUp), FMT_JPEG_411, quality), stream);
    EXPECT_EQ(save(withFourthByte(colour), FMT_JPEG_411, quality), stream);
    // This format is expected to give the very same stream as FMT_JPEG_411.
    EXPECT_EQ(save(colour, FMT_JPEG_411_172, quality), stream);
  }
  for (const RowOrder order : {RowOrder::topDown, RowOrder::bottomUp}) {
    Dib video = toDib(gray, order);
    video.header.biCompression = fourCC("VGRY");
    // Negating the height turns round what its sign says about the row order. Both orders must
    // still give the upright stream, so for this code the sign is read the opposite way from a
    // plain DIB.
    video.header.biHeight = -video.header.biHeight;
    EXPECT_EQ(save(video, FMT_JPEG_444, 10), save(gray, FMT_JPEG_444, 10));
  }
}

TEST(SaveBuffer, ExtraRowsReplaceTheFirstOnes) {
  const Picture picture = photoPicture(20, 12, 3), banner = noisePicture(20, 5, 3);
  Picture expected = picture;
  // The banner's 5 rows overwrite the first 5 of 12; the picture does not grow.
  std::ranges::copy(banner.samples, expected.samples.begin());
  const Dib dib = toDib(picture, RowOrder::bottomUp);
  for (const uint32_t flags : {0u, FLT_SAVE_TWO_FIELDS}) {
    Bytes stream(8192);
    // The size goes in as the capacity of the buffer and comes back as the number of bytes
    // written, so it is set anew for each call.
    auto size = static_cast<uint32_t>(stream.size());
    // The temporary made by toDib(banner) lives until the whole comparison is done, so its rows
    // stay valid during the call.
    ASSERT_EQ(fltSaveBufferCMP(dib.rows.data(), &dib.header, stream.data(), &size, 0, flags, FMT_JPEG_444,
                               toDib(banner).rows.data(), banner.height),
              SUCCESS);
    EXPECT_EQ(slice(stream, 0, size), save(expected, FMT_JPEG_444, 0, flags));
  }
}

TEST(SaveBuffer, WritesTheUsualSegments) {
  const Picture picture = photoPicture(17, 17, 3);
  Dib dib = toDib(picture);
  // Only the horizontal density is set, which is why the JFIF body below has 0x012C = 300 for x
  // and 0 for y.
  dib.header.biXPelsPerMeter = kPelsPerMeterAt300Dpi;
  const Bytes stream = save(dib, FMT_JPEG_411, 50);
  EXPECT_THAT(markersOf(stream), ElementsAre(kSoi, kApp0, kCom, kDqt, kDht, kSof0, kSos, kEoi));
  // The sv suffix keeps the length of the literal, zero bytes included; a plain C string would end
  // after JFIF.
  EXPECT_EQ(findSegment(stream, kApp0).body, bytesOf("JFIF\0\1\0\1\x01\x2C\0\0\0\0"sv));
  EXPECT_EQ(findSegment(stream, kCom).body, bytesOf("VEXO Technologies Inc. V1.01\0"sv));
  // Precision 8, height 17, width 17, then three components: luma sampled 2x2 with quantization
  // table 0, both chroma 1x1 with table 1.
  EXPECT_THAT(findSegment(stream, kSof0).body, ElementsAre(8, 0, 17, 0, 17, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1));
  // Luma uses DC and AC table 0 and chroma table 1 of both. The closing 0, 63, 0 is one sequential
  // scan over all coefficients.
  EXPECT_THAT(findSegment(stream, kSos).body, ElementsAre(3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0));

  // At its quality 50 the independent encoder writes the tables of Annex K too, one to a segment.
  const Bytes peer = cjpeg(picture, "-quality 50");
  // Joins the bodies of the peer's segments in the given order, since the stream under test puts
  // all its tables into one segment.
  const auto joined = [&](uint8_t code, std::initializer_list<int> order) {
    Bytes bodies;
    for (const int index : order) std::ranges::copy(findSegment(peer, code, index).body, std::back_inserter(bodies));
    return bodies;
  };
  EXPECT_EQ(findSegment(stream, kDqt).body, joined(kDqt, {0, 1}));
  // The peer writes DC 0, AC 0, DC 1, AC 1, while the tested stream has both DC tables first.
  EXPECT_EQ(findSegment(stream, kDht).body, joined(kDht, {0, 2, 1, 3}));

  // Byte 0 is the table's id and bytes 1 to 64 are its steps in zigzag order, so this slice is the
  // last 25 luma steps. All reach 255, the most that an 8-bit entry holds.
  EXPECT_THAT(slice(findSegment(save(picture, FMT_JPEG_411, 255), kDqt).body, 40, 65), Each(255));
  // Leaving out the application segments drops the comment as well as the JFIF header.
  EXPECT_THAT(markersOf(save(picture, FMT_JPEG_411, 50, FLT_SAVE_NO_APP | FLT_SAVE_NO_DHT)),
              ElementsAre(kSoi, kDqt, kSof0, kSos, kEoi));
  // Readers of video frames supply the tables that are left out.
  EXPECT_EQ(djpeg(save(picture, FMT_JPEG_411, 50, FLT_SAVE_FRAME_MODE | FLT_SAVE_NO_DHT)), djpeg(stream));
}

TEST(SaveBuffer, KeepsTheHuffmanTablesThatNoReaderKnows) {
  const Picture picture = noisePicture(16, 16, 1, 12);
  // The tables that readers assume when none are present suit 8-bit baseline coding, so neither
  // lossless nor 12-bit streams could be read without their own. The flag must therefore leave the
  // loaded result unchanged.
  for (const int32_t quality : {FLT_QUALITY_LOSSLESS, FLT_QUALITY_FINEST}) {
    EXPECT_EQ(load(save(picture, FMT_JPEG_444, quality, FLT_SAVE_FRAME_MODE | FLT_SAVE_NO_DHT), picture),
              load(save(picture, FMT_JPEG_444, quality), picture));
  }
}

TEST(SaveBuffer, TwoFieldsAreTwoPaddedStreams) {
  // An odd height gives fields of unequal length: 15 odd rows and 16 even ones.
  const Picture picture = photoPicture(24, 31, 3);
  Bytes rest = save(picture, FMT_JPEG_444, 2, FLT_SAVE_TWO_FIELDS | FLT_SAVE_FRAME_MODE);
  // Polarity 1 comes first and holds rows 1, 3, 5 and so on; polarity 2 holds rows 0, 2, 4.
  for (const int polarity : {1, 2}) {
    const Bytes avi1 = findSegment(rest, kApp0).body;
    // Both sizes are big-endian and follow the tag, the polarity and a zero byte: first the padded
    // size, then the size without padding.
    const auto padded = loadBig<uint32_t>(&avi1[6]), unpadded = loadBig<uint32_t>(&avi1[10]);
    EXPECT_THAT(slice(avi1, 0, 6), ElementsAre('A', 'V', 'I', '1', polarity, 0));
    // Rounds up to a multiple of 8, so 100 becomes 107 / 8 * 8 = 104. These checks are assertions
    // because the slices below rely on both sizes.
    ASSERT_EQ(padded, (unpadded + 7) / 8 * 8);
    ASSERT_LE(padded, rest.size());
    EXPECT_THAT(slice(rest, unpadded, padded), Each(0xFF));
    const Bytes field = slice(rest, 0, unpadded);
    EXPECT_THAT(markersOf(field), ElementsAre(kSoi, kApp0, kDri, kDqt, kDht, kSof0, kSos, kEoi));

    // A field is padded to whole blocks with its last row.
    Picture expected = rowsOf(picture, 2 - polarity, 2);
    while (expected.height % 8 != 0) appendBelow(expected, rowsOf(expected, expected.height - 1, 1));
    EXPECT_GT(psnr(djpeg(field), expected), 43);
    // The next field starts right after the padding, and nothing may remain after the second.
    rest = slice(rest, padded);
  }
  EXPECT_TRUE(rest.empty());
}

TEST(SaveBuffer, NeedsExactlyItsOwnSize) {
  // The picture is tiny because the loop below encodes it once for each possible capacity.
  const Dib dib = toDib(noisePicture(9, 10, 3));
  const struct {
    int32_t format, quality;
    uint32_t flags;
  } cases[]{{FMT_JPEG_444, 0, 0},
            {FMT_JPEG_422, 60, FLT_SAVE_TWO_FIELDS | FLT_SAVE_FRAME_MODE | FLT_SAVE_NO_DHT},
            {FMT_CMP, 60, 0},
            {FMT_CMP, 60, FLT_SAVE_FRAME_MODE}};
  for (const auto& [format, quality, flags] : cases) {
    const auto size = static_cast<uint32_t>(save(dib, format, quality, flags).size());
    for (uint32_t capacity = 0; capacity <= size; ++capacity) {
      // One byte too few must be reported, and the exact size must do without any spare room.
      ASSERT_EQ(trySave(dib, format, quality, flags, capacity), capacity < size ? ERR_FILE_WRITE : SUCCESS)
          << format << ": " << capacity << " of " << size;
    }
  }
}

TEST(SaveBuffer, RefusesWhatItCannotWrite) {
  constexpr int32_t kNoSuchFormat = 6;
  // A row is the source's shape, the requested format and quality, and the code expected for them.
  // The dimensions include 65536, one more than a 16-bit JPEG field holds, and INT32_MIN, which
  // has no positive counterpart in 32 bits.
  const struct {
    int32_t width, height, bits;
    uint32_t compression;
    int32_t format, quality, result;
  } cases[]{
      {8, 8, 16, 0, FMT_JPEG_444, 2, ERR_BAD_QUALITY},
      {8, 8, 16, fourCC("YUY2"), FMT_JPEG_444, 0, ERR_BAD_QUALITY},
      {8, 8, 24, 0, FMT_JPEG_444, 1, ERR_BAD_QUALITY},
      {8, 8, 24, 0, FMT_JPEG_444, -1, ERR_BAD_QUALITY},
      {8, 8, 24, 0, FMT_JPEG_444, 256, ERR_BAD_QUALITY},
      {8, 8, 24, 0, FMT_JPEG_444_11, 0, ERR_BAD_QUALITY},
      {8, 8, 24, 0, FMT_CMP, 0, ERR_BAD_QUALITY},
      {8, 8, 24, 0, FMT_CMP, -10, ERR_BAD_QUALITY},
      {8, 8, 24, 0, kNoSuchFormat, 2, ERR_CODEC_FORMAT},
      {8, 8, 4, 0, FMT_JPEG_444, 2, ERR_INVALID_BITS},
      {8, 8, 12, 0, FMT_CMP, 2, ERR_INVALID_BITS},
      {0, 8, 8, 0, FMT_JPEG_444, 2, ERR_BAD_DIMENSIONS},
      {-8, 8, 8, 0, FMT_JPEG_444, 2, ERR_BAD_DIMENSIONS},
      {8, 0, 8, 0, FMT_JPEG_444, 2, ERR_BAD_DIMENSIONS},
      {65536, 1, 8, 0, FMT_JPEG_444, 2, ERR_BAD_DIMENSIONS},
      {1, INT32_MIN, 8, 0, FMT_JPEG_444, 2, ERR_BAD_DIMENSIONS},
  };
  for (const auto& c : cases) {
    // 256 bytes cover the 8 by 8 cases, of which 24 bits need 192. The huge dimensions would reach
    // far beyond them, so those must be refused before pixels are read.
    const Dib dib{{sizeof(BITMAPINFOHEADER), c.width, c.height, 1, static_cast<WORD>(c.bits), c.compression},
                  Bytes(256)};
    // The pointer difference prints the index of the failing row.
    EXPECT_EQ(trySave(dib, c.format, c.quality), c.result) << &c - cases;
  }
  uint8_t byte = 0;
  uint32_t size = 1;
  EXPECT_EQ(fltSaveBufferCMP(&byte, nullptr, &byte, &size, 2, 0, FMT_CMP, nullptr, 0), ERR_INVALID_PARAMETER);
}

TEST(SaveBuffer, ReportsEveryFailedAllocation) {
  const Dib dib = toDib(photoPicture(16, 16, 3));
  Bytes stream(4096);
  // The size is reset inside the lambda because a call may change it, and the lambda runs once per
  // injected failure.
  const auto attempt = [&] {
    auto size = static_cast<uint32_t>(stream.size());
    return fltSaveBufferCMP(dib.rows.data(), &dib.header, stream.data(), &size, 9, 0, FMT_JPEG_422, nullptr, 0);
  };
  // The count must be positive, or no allocation would have failed and the check in the callback
  // would have proved nothing.
  EXPECT_GT(failEachInTurn(Fault::allocation, attempt, [](int32_t code) { EXPECT_EQ(code, ERR_NO_MEMORY); }), 0);
}

}  // namespace
}  // namespace vexo::test
