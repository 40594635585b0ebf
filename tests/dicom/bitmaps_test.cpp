/*
 * Puts pictures into a data set as native or compressed frames and checks them against three
 * witnesses: our own decoder, other DICOM and JPEG programs run on the saved file, and the
 * attributes and bytes that were stored. Many tests insert a good frame first, then overwrite its
 * stream or its attributes, and compare the code that GetFrame returns. They work on the fixture's
 * one data set, which startOver empties between the cases of a loop. Loading another program's
 * file replaces that data set, so whatever is needed of the old one has to be read before.
 */
#include <gmock/gmock.h>

#include "bitmap_fixtures.h"
#include "dicom/codec/jpeg_frame_header.h"
#include "jpeg/buffer_codec.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "platform/bytes.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using namespace testing;
using namespace std::string_literals;

using Bitmaps = ImageTest;

// Long runs, short ones and noise, in rows longer than the longest run.
Picture mixedPicture(int channels, int bits, uint32_t seed = 1) {
  // Row 0 stays noise. Rows 1 and 2 hold one value over 301 pixels, which takes an RLE encoder at
  // least three runs in each row, since a run covers at most 128 bytes: 128 + 128 + 45.
  Picture picture = noisePicture(301, 5, channels, bits, seed);
  for (int x = 0; x < picture.width; ++x) {
    for (int channel = 0; channel < channels; ++channel) {
      picture.at(x, 1, channel) = picture.at(x, 2, channel) = picture.at(0, 0, channel);
      // Row 3 stretches the noise of row 4: each value is repeated twice in the first channel,
      // three times in the second and four times in the third, so the runs of the channels do not
      // line up.
      picture.at(x, 3, channel) = picture.at(x / (channel + 2), 4, channel);
    }
  }
  return picture;
}

TEST_F(Bitmaps, WithoutLossDecodeInOtherProgramsAndInOurs) {
  const std::pair<uint32_t, const char*> kinds[] = {
      {DCM_COMPRESSION_NONE, "dcmconv"}, {DCM_COMPRESSION_RLE, "dcmdrle"}, {DCM_COMPRESSION_JPEG_LOSSLESS, "dcmdjpeg"}};
  for (const auto& [kind, decoder] : kinds) {
    for (const auto& [channels, bits] : {std::pair(1, 8), {1, 16}, {3, 8}}) {
      SCOPED_TRACE(Message() << decoder << ' ' << channels << 'x' << bits);
      startOver();
      // The seeds differ, so frames that were swapped or stored twice would not compare equal. An
      // 8-bit gray frame has 301 * 5 = 1505 bytes, which makes the second native frame begin at an
      // odd offset.
      const std::vector frames{mixedPicture(channels, bits, 1), mixedPicture(channels, bits, 2)};
      ASSERT_EQ(dataSet.InsertFrames(nullptr, listOf(frames).get(), 0, kind,
                                     channels == 1 ? DCM_PHOTOMETRIC_MONOCHROME2 : DCM_PHOTOMETRIC_RGB, 0, 0, 0),
                DCM_SUCCESS);
      // Encapsulated pixel data is OB whatever its depth, so only the native 16-bit case is
      // written as words.
      EXPECT_EQ(pixelData()->vr, kind == DCM_COMPRESSION_NONE && bits == 16 ? VR_OW : VR_OB);
      EXPECT_TRUE(decodedBy(decoder, frames[0], 2) == frames);
      EXPECT_TRUE(decodedBy("gdcmconv --raw", frames[0], 2) == frames);
      // decodedBy only saves the data set, so this still decodes what our encoder stored and not
      // the output of the other programs.
      EXPECT_TRUE(picture(1) == frames[1]);
    }
  }
}

// The encoder has to choose the syntax from the depth, since baseline JPEG carries 8 bits only,
// and has to relabel RGB input because the colour frame is stored as luminance and subsampled
// colour differences. Being lossy, the frames are held to a signal-to-noise ratio and not to
// equality.
TEST_F(Bitmaps, InLossyJpegAreLabelledForWhatTheyHold) {
  const std::tuple<int, int, const char*, const char*> cases[] = {{1, 8, UID_JPEG_BASELINE, "MONOCHROME2"},
                                                                  {1, 12, UID_JPEG_EXTENDED, "MONOCHROME2"},
                                                                  {3, 8, UID_JPEG_BASELINE, "YBR_FULL_422"}};
  for (const auto& [channels, bits, syntax, photometric] : cases) {
    SCOPED_TRACE(Message() << channels << 'x' << bits);
    startOver();
    const Picture photo = photoPicture(45, 31, channels, bits);
    ASSERT_EQ(insert(photo, DCM_COMPRESSION_JPEG), DCM_SUCCESS);
    EXPECT_EQ(shown(TAG_TRANSFER_SYNTAX_UID), syntax);
    EXPECT_EQ(shown(TAG_PHOTOMETRIC_INTERPRETATION), photometric);
    EXPECT_EQ(shown(TAG_BITS_STORED), std::to_string(bits));
    EXPECT_GT(psnr(decodedBy("dcmdjpeg", photo)[0], photo), 40);
    if (channels == 1) {
      EXPECT_GT(psnr(decodedBy("gdcmconv --raw", photo)[0], photo), 40);
    } else {
      // This program leaves the samples as luminance and colour differences.
      dir.run("gdcmconv --raw in out");
      // The data set now holds the other program's native samples in place of our stream, so
      // picture below tests how we turn those into RGB.
      load("out");
    }
    Picture ours = picture();
    // pictureOf takes the depth from the bitmap's pixels, which may be wider than the 12 bits
    // stored. The photo's depth is set so that both pictures are measured on one scale.
    ours.bits = bits;
    EXPECT_GT(psnr(ours, photo), 40);
  }
}

TEST_F(Bitmaps, ComeFromFramesThatOtherProgramsEncoded) {
  for (const auto& [channels, bits] : {std::pair(1, 8), {1, 16}, {3, 8}}) {
    startOver();
    const Picture photo = photoPicture(46, 31, channels, bits);
    ASSERT_EQ(insert(photo, DCM_COMPRESSION_NONE), DCM_SUCCESS);
    save("in");
    // The files a to e are lossless: RLE and lossless JPEG from two toolkits, and native big
    // endian. The file f is baseline JPEG without subsampling, and is made for 8 bits only because
    // baseline takes no more.
    dir.run("dcmcrle in a && dcmcjpeg +e1 in b && gdcmconv --rle in c && gdcmconv --jpeg in d && dcmconv +tb in e" +
            (bits == 8 ? " && dcmcjpeg +eb +q 100 +s4 in f"s : ""s));
    for (const char* name : {"a", "b", "c", "d", "e"}) {
      load(name);
      EXPECT_TRUE(picture() == photo) << name << ' ' << channels << 'x' << bits;
    }
    if (bits > 8) continue;
    load("f");
    // A lossy frame cannot equal the photo, so it is compared with what another decoder makes of
    // the same stream. decodedBy saves over "in", which is harmless here as the six files have
    // been made from it already.
    EXPECT_GT(psnr(picture(), decodedBy("dcmdjpeg", photo)[0]), 45) << channels;
  }
}

// This program splits each frame into fragments of a kilobyte, with an offset table or without one. The frames are
// found whole, and saved as one fragment each behind a table that points at them, as the program writes them unsplit.
TEST_F(Bitmaps, OfJpegInSeveralFragmentsDecodeWhole) {
  // Noise hardly shrinks: a frame has 48 * 32 * 3 = 4608 bytes, so at a kilobyte each the three
  // frames give the more than 9 fragments that the script below asks for.
  const std::vector frames{noisePicture(48, 32, 3, 8, 1), noisePicture(48, 32, 3, 8, 2), noisePicture(48, 32, 3, 8, 3)};
  ASSERT_EQ(dataSet.InsertFrames(nullptr, listOf(frames).get(), 0, DCM_COMPRESSION_NONE, DCM_PHOTOMETRIC_RGB, 0, 0, 0),
            DCM_SUCCESS);
  save("native");
  dir.run("dcmcjpeg +e1 native whole");
  for (const char* options : {"", " -ot"}) {
    SCOPED_TRACE(options);
    dir.run("dcmcjpeg +e1 +fs 1"s + options + " native split");
    load("split");
    ASSERT_EQ(dataSet.GetFrameCount(nullptr), 3u);
    for (uint32_t frame = 0; frame < 3; ++frame) EXPECT_TRUE(picture(frame) == frames[frame]) << frame;
    EXPECT_TRUE(decodedBy("dcmdjpeg", frames[0], 3) == frames);
    // This reads the "in" that decodedBy has just saved, so it has to follow that call. Each
    // fragment is preceded by 8 bytes of item tag and length, so fragments of 1000 and 1200 bytes
    // put the three frames at offsets 0, 1008 and 2216.
    EXPECT_EQ(dir.runPython(R"(
import pydicom
from pydicom.encaps import get_frame_offsets, generate_pixel_data_fragment
from pydicom.filebase import DicomBytesIO
def parts(name):
  data = DicomBytesIO(pydicom.dcmread(name).PixelData)
  data.is_little_endian = True
  offsets = get_frame_offsets(data)[1]
  return offsets, list(generate_pixel_data_fragment(data))
offsets, ours = parts('in')
print(len(parts('split')[1]) > 9, ours == parts('whole')[1], offsets == [sum(8 + len(f) for f in ours[:n]) for n in range(3)]))"),
              "True True True\n");
  }
}

// The codec fills whatever buffer it is given, and takes a stream of half the height for one field of a frame. A
// stream must describe the picture that the attributes do, and hold bytes enough for it, before the buffer is had.
TEST_F(Bitmaps, OfJpegDecodeOnlyAsTheImageDescribesThem) {
  ASSERT_EQ(insert(photoPicture(16, 8, 1, 8), DCM_COMPRESSION_JPEG_LOSSLESS), DCM_SUCCESS);
  // The first item of encapsulated pixel data is the offset table, so the last one holds the
  // stream of the only frame.
  DicomElement* item = pixelData()->lastChild;
  const std::string stream = storedText(dataSet, item);
  const auto decodes = [&](uint16_t rows, uint16_t columns, uint16_t bits) {
    setWord(dataSet, TAG_ROWS, rows);
    setWord(dataSet, TAG_COLUMNS, columns);
    for (const uint32_t tag : {TAG_BITS_ALLOCATED, TAG_BITS_STORED}) setWord(dataSet, tag, bits);
    setWord(dataSet, TAG_HIGH_BIT, bits - 1);
    OwnedBitmap out;
    // The budget of 1 << 22 is 4194304, while the largest case below describes 65535 * 65535 =
    // 4294836225 samples. It lasts until the lambda returns, so it bears on this decode alone.
    const InjectedFault budget(Fault::budget, 1 << 22);
    return dataSet.GetFrame(nullptr, out.get(), sizeof *out, 0, 0, nullptr, 0);
  };
  // The stream holds 8 lines of 16 samples. An image of 16 rows makes it look like one field, one
  // of 4 rows is shorter than the stream, and one of 15 columns is a sample too narrow.
  const struct {
    uint16_t rows, columns, bits, code;
  } cases[] = {{8, 16, 8, DCM_SUCCESS},
               {16, 16, 8, DCM_BAD_IMAGE_ATTRIBUTES},
               {4, 16, 8, DCM_BAD_IMAGE_ATTRIBUTES},
               {8, 15, 8, DCM_BAD_IMAGE_ATTRIBUTES},
               {65535, 65535, 8, DCM_BAD_IMAGE_ATTRIBUTES}};
  for (const auto& row : cases) {
    EXPECT_EQ(decodes(row.rows, row.columns, row.bits), row.code) << row.rows << 'x' << row.columns << 'x' << row.bits;
  }

  // A frame header of a higher precision than the image's is refused, one that claims the large picture as well for
  // want of bytes, and so is a stream without one.
  std::string claims = stream;
  // FF C3 opens the frame header of a lossless stream. From the marker on, the length is at 2, the
  // precision at 4, the lines at 5 and the samples per line at 7, each in two bytes but for the
  // precision.
  const size_t header = claims.find("\xFF\xC3");
  ASSERT_NE(header, std::string::npos);
  claims[header + 4] = 12;
  ASSERT_TRUE(dataSet.SetBinaryValue(item, claims.data(), static_cast<uint32_t>(claims.size())));
  EXPECT_EQ(decodes(8, 16, 8), DCM_BAD_IMAGE_ATTRIBUTES);
  // The precision is put back first, and the four bytes of both dimensions then agree with the
  // attributes passed below. That leaves the missing bytes as the one reason to refuse, hence
  // another code than before.
  claims[header + 4] = 8;
  claims.replace(header + 5, 4, "\xFF\xFF\xFF\xFF");
  ASSERT_TRUE(dataSet.SetBinaryValue(item, claims.data(), static_cast<uint32_t>(claims.size())));
  EXPECT_EQ(decodes(65535, 65535, 8), DCM_READ_FAILED);
  claims.erase(header, 2);
  ASSERT_TRUE(dataSet.SetBinaryValue(item, claims.data(), static_cast<uint32_t>(claims.size())));
  EXPECT_EQ(decodes(8, 16, 8), DCM_READ_FAILED);
}

// Every block of each component takes a bit at the least, and every sample of a lossless frame, so a stream that is
// too short for the picture that it declares is refused before memory for the picture is had. One that is long enough
// but whose data ends before its last block or line fails as it decodes.
TEST_F(Bitmaps, OfJpegThatEndEarlyFailWithinTheirBytes) {
  // This leaves a fresh data set with one frame, and decodes writes into that frame's item. A call
  // such as decodes(stored(...)) works because the argument is made before the function is
  // entered.
  const auto stored = [&](const Picture& picture, uint32_t kind) {
    startOver();
    EXPECT_EQ(insert(picture, kind), DCM_SUCCESS);
    return storedText(dataSet, pixelData()->lastChild);
  };
  const auto decodes = [&](std::string stream, uint16_t rows, uint16_t columns) {
    // A stream has one of the two markers, and find gives npos, the largest size_t, for the other,
    // so the smaller result is the header. The dimensions are written high byte first: 16384
    // becomes 0x40, 0x00.
    const size_t header = std::min(stream.find("\xFF\xC0"), stream.find("\xFF\xC3"));
    EXPECT_NE(header, std::string::npos);
    stream[header + 5] = static_cast<char>(rows >> 8);
    stream[header + 6] = static_cast<char>(rows);
    stream[header + 7] = static_cast<char>(columns >> 8);
    stream[header + 8] = static_cast<char>(columns);
    EXPECT_TRUE(dataSet.SetBinaryValue(pixelData()->lastChild, stream.data(), static_cast<uint32_t>(stream.size())));
    setWord(dataSet, TAG_ROWS, rows);
    setWord(dataSet, TAG_COLUMNS, columns);
    OwnedBitmap out;
    const InjectedFault budget(Fault::budget, 1 << 22);
    const uint16_t code = dataSet.GetFrame(nullptr, out.get(), sizeof *out, 0, 0, nullptr, 0);
    // The refusal has to come from the check of the length. A decoder that asked for the whole
    // picture and failed for want of memory would give an error too, but would strike the budget.
    EXPECT_FALSE(budget.struck());
    return code;
  };
  // A flat strip codes a hundredth of the blocks of the picture declared, and a lossless one a thousandth of its lines.
  EXPECT_EQ(decodes(stored(blankPicture(16384, 160, 1), DCM_COMPRESSION_JPEG), 16384, 16384), DCM_READ_FAILED);
  EXPECT_EQ(decodes(stored(blankPicture(16384, 16, 1), DCM_COMPRESSION_JPEG_LOSSLESS), 16384, 16384), DCM_READ_FAILED);
  // Sampling factors past T.81's 4 would have a block of one component stand for a square of 120 pixels.
  std::string oversampled = stored(photoPicture(64, 32, 3), DCM_COMPRESSION_JPEG);
  const size_t frame = oversampled.find("\xFF\xC0");
  // The number of components is at 9 and three bytes for each follow, with the sampling factors in
  // the second: at 11 and 14. The high half is the horizontal factor and the low half the
  // vertical, so F1 and 1F reach 15 in both directions, and 15 * 8 = 120 pixels.
  ASSERT_EQ(oversampled[frame + 9], 3);
  oversampled[frame + 11] = '\xF1';
  oversampled[frame + 14] = '\x1F';
  // The length 0xC352 is 50002, the letters and its own two bytes. Both segments add 100008 bytes,
  // more than enough if a component needed one bit for each square of 120 pixels: 137 * 137 =
  // 18769 bits.
  const std::string comment = std::string("\xFF\xFE\xC3\x52", 4) + std::string(50000, 'x');
  oversampled.insert(2, comment + comment);
  EXPECT_EQ(decodes(oversampled, 16384, 16384), DCM_READ_FAILED);

  for (const uint32_t kind : {DCM_COMPRESSION_JPEG, DCM_COMPRESSION_JPEG_LOSSLESS}) {
    for (const int channels : {1, 3}) {
      SCOPED_TRACE(Message() << kind << ' ' << channels);
      const Picture photo = photoPicture(64, 32, channels);
      const std::string stream = stored(photo, kind);
      // The last FF D9 is the EOI marker. Cutting just there leaves the data of every block and
      // line in place, so the second decode succeeds, while the two shorter cuts take coded data
      // away.
      const size_t end = stream.rfind("\xFF\xD9");
      EXPECT_EQ(decodes(stream, 32, 64), DCM_SUCCESS);
      EXPECT_EQ(decodes(stream.substr(0, end), 32, 64), DCM_SUCCESS);
      // An odd length gains a zero byte, whose bits may end the last block or code the last samples in place of those
      // that were cut. Before them the data is missed.
      EXPECT_EQ(decodes(stream.substr(0, end - 64), 32, 64), DCM_READ_FAILED);
      EXPECT_EQ(decodes(stream.substr(0, end / 2), 32, 64), DCM_READ_FAILED);
    }
  }
}

// A frame header may leave the number of lines to a DNL segment after the first scan, and an 8-bit lossless stream may
// fill words. Neither is refused, and a DNL segment that gives fewer lines than the image has is.
TEST_F(Bitmaps, OfJpegTakeTheirLinesFromADnlSegmentAndTheirWordsFromAnyPrecision) {
  const Picture photo = photoPicture(16, 8, 1);
  ASSERT_EQ(insert(photo, DCM_COMPRESSION_JPEG_LOSSLESS), DCM_SUCCESS);
  DicomElement* item = pixelData()->lastChild;
  const std::string stream = storedText(dataSet, item);
  const size_t header = stream.find("\xFF\xC3");
  const size_t end = stream.rfind("\xFF\xD9");
  ASSERT_NE(header, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  // The image has 8 rows. With 7 the segment is one line short, and with 4 it gives exactly half,
  // which must not pass for one field of an interlaced frame.
  for (const uint8_t lines : {8, 7, 4}) {
    std::string later = stream;
    // The segment is the marker, a length of 4 and the number of lines in two bytes, put before
    // the EOI. The next line swaps two bytes for two, so the lines in the frame header become zero
    // and nothing moves.
    later.insert(end, "\xFF\xDC\x00\x04\x00"s + static_cast<char>(lines));
    later.replace(header + 5, 2, "\0\0"s);
    ASSERT_TRUE(dataSet.SetBinaryValue(item, later.data(), static_cast<uint32_t>(later.size())));
    OwnedBitmap out;
    const uint16_t code = dataSet.GetFrame(nullptr, out.get(), sizeof *out, 0, 0, nullptr, 0);
    EXPECT_EQ(code, lines == 8 ? DCM_SUCCESS : DCM_BAD_IMAGE_ATTRIBUTES) << int{lines};
    // The bitmap is filled only when the decode succeeds, so its pixels are looked at in that case
    // alone.
    EXPECT_TRUE(code != DCM_SUCCESS || pictureOf(*out) == photo);
  }

  // The item still holds the last altered stream, so the good one has to go back before the
  // attribute is changed. Bits Stored stays 8: the samples keep their values and only the words
  // that carry them grow.
  ASSERT_TRUE(dataSet.SetBinaryValue(item, stream.data(), static_cast<uint32_t>(stream.size())));
  setWord(dataSet, TAG_BITS_ALLOCATED, 16);
  Picture words = photo;
  words.bits = 16;
  EXPECT_TRUE(picture() == words);
}

// A video card may deliver an interlaced frame as its two fields, one stream after the other, each of half the height.
TEST_F(Bitmaps, OfJpegTakeBothFieldsOfAnInterlacedFrame) {
  // An odd height cannot be halved: 9 rows leave 5 for one field and 4 for the other, and both
  // still have to be taken as one frame.
  for (const int height : {8, 9}) {
    startOver();
    const Picture photo = photoPicture(16, height, 1);
    ASSERT_EQ(insert(photo, DCM_COMPRESSION_JPEG_LOSSLESS), DCM_SUCCESS);
    const Bytes rows = toDibRows(photo, RowOrder::topDown);
    // The negative height says that the rows run from the top down, as toDibRows has just laid
    // them out. With a positive one the encoder would take the picture upside down.
    const BITMAPINFOHEADER header{sizeof header, photo.width, -photo.height, 1, 8};
    const auto fields = [&](uint32_t flags) {
      Bytes stream(rows.size() + 4096);
      // The size goes in as the room in the buffer and comes back as the bytes written, to which
      // the buffer is then cut. The 4096 bytes on top of the raw rows leave room for headers and
      // tables.
      auto size = static_cast<uint32_t>(stream.size());
      EXPECT_EQ(fltSaveBufferCMP(rows.data(), &header, stream.data(), &size, 0, flags, FMT_JPEG_444, nullptr, 0),
                SUCCESS);
      stream.resize(size);
      return stream;
    };
    DicomElement* item = pixelData()->lastChild;
    const auto decodes = [&](const Bytes& stream) {
      EXPECT_TRUE(dataSet.SetBinaryValue(item, stream.data(), static_cast<uint32_t>(stream.size())));
      OwnedBitmap out;
      return dataSet.GetFrame(nullptr, out.get(), sizeof *out, 0, 0, nullptr, 0);
    };
    const Bytes both = fields(FLT_SAVE_TWO_FIELDS | FLT_SAVE_FRAME_MODE);
    ASSERT_EQ(decodes(both), DCM_SUCCESS) << height;
    EXPECT_TRUE(picture() == photo) << height;

    // Without the second field, or without the segment that names the first, the stream is one picture of half the
    // height.
    const size_t second = both.size() - afterFirstPicture(both).size();
    EXPECT_EQ(decodes(Bytes(both.begin(), both.begin() + static_cast<std::ptrdiff_t>(second))),
              DCM_BAD_IMAGE_ATTRIBUTES);
    EXPECT_EQ(decodes(fields(FLT_SAVE_TWO_FIELDS)), DCM_BAD_IMAGE_ATTRIBUTES) << height;
  }

  // A whole frame whose segment names it a field would be decoded as half of one.
  startOver();
  const Picture photo = photoPicture(16, 8, 1);
  ASSERT_EQ(insert(photo, DCM_COMPRESSION_JPEG_LOSSLESS), DCM_SUCCESS);
  DicomElement* item = pixelData()->lastChild;
  const std::string stream = storedText(dataSet, item);
  for (const char polarity : {'\0', '\1', '\2', '2'}) {
    std::string named = stream;
    // The length 0x10 counts its own two bytes, four letters, the polarity and nine zeros. The
    // literal is split before the letters because a hex escape runs on as far as it can and would
    // take the A for a third digit. The suffix keeps the zero bytes.
    named.insert(2,
                 "\xFF\xE0\x00\x10"
                 "AVI1"s +
                     polarity + std::string(9, '\0'));
    ASSERT_TRUE(dataSet.SetBinaryValue(item, named.data(), static_cast<uint32_t>(named.size())));
    OwnedBitmap out;
    const uint16_t code = dataSet.GetFrame(nullptr, out.get(), sizeof *out, 0, 0, nullptr, 0);
    EXPECT_EQ(code, polarity == 0 ? DCM_SUCCESS : DCM_BAD_IMAGE_ATTRIBUTES) << int{polarity};
    EXPECT_TRUE(code != DCM_SUCCESS || pictureOf(*out) == photo);
  }
}

constexpr uint8_t kApp0 = 0xE0, kApp14 = 0xEE, kSof0 = 0xC0, kSos = 0xDA;

// Where the segment of a marker begins, in the segments before the first scan.
size_t segmentAt(const Bytes& stream, uint8_t code) {
  // Each step passes the two bytes of the marker and the length, which counts itself: a segment at
  // 2 with length 16 is followed by one at 20. The bound keeps marker and length inside the
  // stream. The walk ends at the scan header, since the coded data behind it has no length, but
  // the code is compared first so that the scan header can be found too.
  for (size_t at = 2; at + 4 <= stream.size() && stream[at] == 0xFF; at += 2 + loadBig<uint16_t>(&stream[at + 2])) {
    if (stream[at + 1] == code) return at;
    if (stream[at + 1] == kSos) break;
  }
  throw std::runtime_error("no such segment");
}

Bytes withoutSegment(Bytes stream, uint8_t code) {
  const auto at = static_cast<std::ptrdiff_t>(segmentAt(stream, code));
  stream.erase(stream.begin() + at, stream.begin() + at + 2 + loadBig<uint16_t>(&stream[at + 2]));
  return stream;
}

// The first three components of the frame and of the first scan take these identifiers.
Bytes renamed(Bytes stream, std::array<uint8_t, 3> ids) {
  // In the frame header the identifiers begin at 10 and lie three bytes apart, in the scan header
  // at 5 and two bytes apart. Both have to change together, because the scan refers to the
  // components of the frame by these names.
  const size_t frame = segmentAt(stream, kSof0) + 10, scan = segmentAt(stream, kSos) + 5;
  for (size_t c = 0; c < ids.size(); ++c) stream[frame + 3 * c] = stream[scan + 2 * c] = ids[c];
  return stream;
}

// What a reader wrote as native pixels, as RGB.
Picture rgbOf(CDicomDataSet& dataSet) {
  OwnedBitmap out;
  if (dataSet.GetFrame(nullptr, out.get(), sizeof *out, 0, 0, nullptr, 0) != DCM_SUCCESS) {
    throw std::runtime_error("unreadable: " + storedText(dataSet, TAG_PHOTOMETRIC_INTERPRETATION));
  }
  return pictureOf(*out);
}

Bytes withAdobeSegment(Bytes stream, uint8_t transform) {
  // The length 14 counts its own two bytes, the five letters, a version of 100, two pairs of flag
  // bytes and the transform. A transform of 0 says that the components are RGB, and 1 that they
  // are YCbCr.
  const Bytes segment = {0xFF, kApp14, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, transform};
  stream.insert(stream.begin() + 2, segment.begin(), segment.end());
  return stream;
}

// An Adobe segment says whether three components are YCbCr, and else their names, or a JFIF segment, which says they
// are. A stream that says none of these holds what Photometric Interpretation says, as other readers take it. Where
// the stream and the label differ, those readers follow the label, and the stream is taken at its word here.
TEST_F(Bitmaps, OfJpegHoldTheColoursThatTheStreamOrElseTheLabelSays) {
  const Picture photo = photoPicture(32, 24, 3);
  dir.write("photo.ppm", toPnm(photo));
  dir.run("cjpeg -rgb -quality 95 photo.ppm > rgb.jpg && cjpeg -sample 1x1 -quality 95 photo.ppm > ycc.jpg");
  const Bytes rgb = dir.read("rgb.jpg"), ycc = dir.read("ycc.jpg");
  // With -rgb, cjpeg writes an Adobe segment and names the components R, G and B, so both hints
  // have to go before the stream says nothing. The YCbCr stream already uses 1, 2 and 3, and loses
  // only its JFIF segment.
  const Bytes unnamedRgb = renamed(withoutSegment(rgb, kApp14), {1, 2, 3}), unnamedYcc = withoutSegment(ycc, kApp0);
  const struct {
    const char* name;
    const char* photometric;
    Bytes stream;
    bool labelDiffers;
  } cases[] = {{"nothing but the label", "RGB", unnamedRgb, false},
               {"nothing but the label", "YBR_FULL_422", unnamedYcc, false},
               {"nothing but the label", "YBR_FULL", unnamedYcc, false},
               {"an Adobe segment", "RGB", withAdobeSegment(unnamedRgb, 0), false},
               {"an Adobe segment", "YBR_FULL_422", withAdobeSegment(unnamedYcc, 1), false},
               {"a JFIF segment", "YBR_FULL_422", ycc, false},
               {"an Adobe segment", "YBR_FULL_422", withAdobeSegment(unnamedRgb, 0), true},
               {"an Adobe segment", "RGB", withAdobeSegment(unnamedYcc, 1), true},
               {"names", "YBR_FULL_422", withoutSegment(rgb, kApp14), true},
               {"a JFIF segment", "RGB", ycc, true}};
  for (const auto& [name, photometric, stream, labelDiffers] : cases) {
    SCOPED_TRACE(Message() << name << ", labelled " << photometric);
    startOver();
    // The insert supplies attributes that fit the photo's size and depth. The stream and the label
    // are then replaced, so those two alone vary between the cases.
    ASSERT_EQ(insert(photo, DCM_COMPRESSION_JPEG), DCM_SUCCESS);
    ASSERT_TRUE(dataSet.SetBinaryValue(pixelData()->lastChild, stream.data(), static_cast<uint32_t>(stream.size())));
    dataSet.SetAttributeText(nullptr, TAG_PHOTOMETRIC_INTERPRETATION, photometric);
    const Picture ours = rgbOf(dataSet);
    EXPECT_GT(psnr(ours, photo), 35);
    if (labelDiffers) continue;
    save("in");
    dir.run("dcmdjpeg in a && gdcmconv --raw in b");
    // Each load replaces the data set, which is why ours was decoded before the first and the
    // first program's picture is kept before the second. The files are native by now, so rgbOf
    // only applies their label.
    load("a");
    const Picture byDcmtk = rgbOf(dataSet);
    load("b");
    EXPECT_LE(maxDifference(rgbOf(dataSet), byDcmtk), 4);
    EXPECT_LE(maxDifference(ours, byDcmtk), 4);
  }
}

// Another writer's fields: the first may hold the bytes of an EOI inside a segment, and anything may lie between the
// two. The first field fills the odd rows.
TEST_F(Bitmaps, OfJpegTakeFieldsThatOtherWritersJoined) {
  const Picture photo = photoPicture(16, 16, 1);
  ASSERT_EQ(insert(photo, DCM_COMPRESSION_JPEG), DCM_SUCCESS);
  // The steps in zigzag order begin 255, 217: the bytes of an EOI.
  std::string steps = "255";
  for (int i = 1; i < 64; ++i) steps += " 217";
  dir.writeText("steps.txt", steps);
  // Makes one field from every second row of the photo, beginning at the row given: with first =
  // 1, row 2 of the field is row 5 of the photo. It returns the stream with its polarity segment
  // and the rows as djpeg decodes them. A width below 16 takes the left part of each row.
  const auto field = [&](int first, uint8_t polarity, int width) {
    Picture rows = blankPicture(width, 8, 1);
    for (int y = 0; y < 8; ++y) {
      std::copy_n(photo.samples.begin() + (first + 2 * y) * photo.width, width, rows.samples.begin() + y * width);
    }
    dir.write("field.pgm", toPnm(rows));
    // Quality 50 scales a table by 100 percent, so the steps reach the stream as they were
    // written, and -baseline keeps them to one byte each. Another quality would change them and
    // lose the two bytes that the test needs.
    dir.run("cjpeg -quality 50 -baseline -qtables steps.txt field.pgm > field.jpg && djpeg field.jpg > decoded.pgm");
    Bytes stream = dir.read("field.jpg");
    const Bytes avi1 = {0xFF, kApp0, 0, 14, 'A', 'V', 'I', '1', polarity, 0, 0, 0, 0, 0, 0, 0};
    stream.insert(stream.begin() + 2, avi1.begin(), avi1.end());
    return std::pair(stream, fromPnm(dir.read("decoded.pgm")));
  };
  const auto [odd, oddRows] = field(1, 1, 16);
  const auto [even, evenRows] = field(0, 2, 16);
  const Bytes end = {0xFF, 0xD9};
  // The premise is checked: the first FF D9 in the stream must lie before the final two bytes, or
  // the search for the end of the field would not be put to the test.
  ASSERT_NE(std::search(odd.begin(), odd.end(), end.begin(), end.end()), odd.end() - 2);
  Picture woven = photo;
  for (int y = 0; y < 16; ++y) {
    // Odd rows come from the first field and even rows from the second: row 5 is row 2 of one, and
    // row 6 is row 3 of the other. The expectation is built from decoded rows, because steps this
    // coarse take the fields far from the photo.
    std::copy_n((y % 2 ? oddRows : evenRows).samples.begin() + y / 2 * 16, 16, woven.samples.begin() + y * 16);
  }

  const auto decodes = [&](const Bytes& first, const Bytes& between, const Bytes& second) {
    Bytes stream = first;
    stream.insert(stream.end(), between.begin(), between.end());
    stream.insert(stream.end(), second.begin(), second.end());
    EXPECT_TRUE(dataSet.SetBinaryValue(pixelData()->lastChild, stream.data(), static_cast<uint32_t>(stream.size())));
    OwnedBitmap out;
    const uint16_t code = dataSet.GetFrame(nullptr, out.get(), sizeof *out, 0, 0, nullptr, 0);
    EXPECT_TRUE(code != DCM_SUCCESS || maxDifference(pictureOf(*out), woven) <= 2);
    return code;
  };
  // A comment segment of length 4 whose two bytes of text are those of an EOI, so that the
  // marker's bytes also occur outside the quantization table.
  const Bytes comment = {0xFF, 0xFE, 0, 4, 0xFF, 0xD9};
  Bytes commented = odd;
  commented.insert(commented.begin() + 2, comment.begin(), comment.end());
  for (const Bytes& between : {Bytes{}, Bytes(3), Bytes(5000, 0x55)}) {
    EXPECT_EQ(decodes(odd, between, even), DCM_SUCCESS) << between.size();
    EXPECT_EQ(decodes(commented, between, even), DCM_SUCCESS) << between.size();
  }
  // Fields of other shapes, and a field without its other, are refused.
  EXPECT_EQ(decodes(odd, Bytes(3), field(0, 2, 8).first), DCM_BAD_IMAGE_ATTRIBUTES);
  EXPECT_EQ(decodes(odd, Bytes(3), {}), DCM_BAD_IMAGE_ATTRIBUTES);
}

TEST_F(Bitmaps, AreMadeFromEveryNativeLayout) {
  struct Case {
    const char* photometric;
    uint16_t samples, allocated, stored, planar;
    std::string bytes;
    std::vector<uint16_t> expected;
  };
  // The planar bytes 1 2, 3 4, 5 6 are the red, green and blue of two pixels. Of 12 bits stored,
  // 2048 becomes 128, and 0xF000 becomes 0 because its set bits lie above them. The alpha 7 is
  // dropped, and a black of 0x80 leaves 255 - 128 = 127. Two samples of 12 bits share the middle
  // byte 0x61: its low half tops 0x23 to make 0x123, its high half ends 0x456. The 32-bit values
  // are spread over the range of a word.
  const Case cases[] = {{"RGB", 3, 8, 8, 1, "\1\2\3\4\5\6", {1, 3, 5, 2, 4, 6}},
                        {"RGB",
                         3,
                         16,
                         12,
                         0,
                         word(4095) + word(0) + word(2048) + word(0xF000) + word(16) + word(0),
                         {255, 0, 128, 0, 1, 0}},
                        {"YBR_FULL", 3, 8, 8, 0, "\x0A\x80\x80\x4C\x55\xFF", {10, 10, 10, 254, 0, 0}},
                        {"ARGB", 4, 8, 8, 0, "\7\1\2\3\7\4\5\6", {1, 2, 3, 4, 5, 6}},
                        {"CMYK", 4, 8, 8, 0, "\xFF\0\0\0\0\0\0\x80"s, {0, 255, 255, 127, 127, 127}},
                        {"MONOCHROME2", 1, 12, 12, 0, "\x23\x61\x45", {0x123, 0x456}},
                        {"MONOCHROME2", 1, 32, 32, 0, longWord(70000) + longWord(90000), {0, 65535}}};
  for (const Case& test : cases) {
    // The data set is kept from case to case, so everything in which the layouts differ is written
    // anew for each.
    addImage(dataSet, 1, 2);
    setWord(dataSet, TAG_SAMPLES_PER_PIXEL, test.samples);
    setWord(dataSet, TAG_BITS_ALLOCATED, test.allocated);
    setWord(dataSet, TAG_BITS_STORED, test.stored);
    setWord(dataSet, TAG_HIGH_BIT, test.stored - 1);
    setWord(dataSet, TAG_PLANAR_CONFIGURATION, test.planar);
    dataSet.SetAttributeText(nullptr, TAG_PHOTOMETRIC_INTERPRETATION, test.photometric);
    put(dataSet, TAG_PIXEL_DATA, VR_OW, test.bytes);
    EXPECT_EQ(picture().samples, test.expected) << test.photometric << ' ' << test.allocated;
  }
}

TEST_F(Bitmaps, AreFittedToTheImageThatIsThere) {
  TestBitmap first = bitmapOf(blankPicture(4, 2, 1, 16));
  // Bits 2 to 13 are 12 bits with a high bit of 13. White in this image is therefore 4095 << 2 =
  // 0x3FFC, which the second frame has to reach below.
  first->lowBit = 2;
  first->highBit = 13;
  ASSERT_EQ(insert(*first, DCM_COMPRESSION_NONE, DCM_PHOTOMETRIC_MONOCHROME2), DCM_SUCCESS);
  EXPECT_EQ(shown(TAG_BITS_STORED) + ' ' + shown(TAG_HIGH_BIT), "12 13");
  put(dataSet, TAG_SLICE_VECTOR, VR_US, word(1));

  Picture whiteBelow = blankPicture(8, 4, 3);
  // A row has 8 * 3 = 24 samples, so the white begins with the third row of four. Read from the
  // bottom left the same rows show white on top, and scaled to 4 by 2 they give a white row above
  // a black one.
  std::fill(whiteBelow.samples.begin() + 48, whiteBelow.samples.end(), 255);
  TestBitmap upsideDown = bitmapOf(whiteBelow);
  upsideDown->viewPerspective = PERSP_BOTTOM_LEFT;
  ASSERT_EQ(dataSet.InsertFrame(nullptr, upsideDown.get(), 0, DCM_COMPRESSION_JPEG_LOSSLESS, DCM_PHOTOMETRIC_RGB, 0, 0,
                                0, nullptr, 0),
            DCM_SUCCESS);
  // The conversion to the image's size, depth and orientation must leave the caller's bitmap
  // alone. The frame also stays native although lossless JPEG was asked for, since the image that
  // is there decides.
  EXPECT_TRUE(pictureOf(*upsideDown) == whiteBelow);
  EXPECT_THAT(picture(0).samples, ElementsAre(0x3FFC, 0x3FFC, 0x3FFC, 0x3FFC, 0, 0, 0, 0));
  EXPECT_EQ(shown(TAG_TRANSFER_SYNTAX_UID), UID_EXPLICIT_LITTLE_ENDIAN);
  EXPECT_EQ(shown(TAG_NUMBER_OF_FRAMES), "2");
  EXPECT_FALSE(has(TAG_SLICE_VECTOR));
}

TEST_F(Bitmaps, JoinAYbrImageInItsOwnModel) {
  const Picture photo = photoPicture(9, 7, 3);
  ASSERT_EQ(insert(photo, DCM_COMPRESSION_NONE), DCM_SUCCESS);
  dataSet.SetAttributeText(nullptr, TAG_PHOTOMETRIC_INTERPRETATION, "YBR_FULL");
  // The first frame only sets up an image with this label, and its samples are not looked at. The
  // second is turned into YBR as it joins and back as it is decoded, which may cost a rounding
  // step of 1.
  ASSERT_EQ(insert(photo, DCM_COMPRESSION_NONE), DCM_SUCCESS);
  EXPECT_LE(maxDifference(picture(1), photo), 1);
}

TEST_F(Bitmaps, KeepTheirColoursInAPaletteImage) {
  const auto indexed = [](std::array<RGBQUAD, 2> colours) {
    TestBitmap bitmap = blankBitmap(2, 1, 8);
    std::fill_n(bitmap->palette, bitmap->colors, grayQuad(0));
    std::copy(colours.begin(), colours.end(), bitmap->palette + 1);
    setValues(*bitmap, {1, 2});
    return bitmap;
  };
  const RGBQUAD red = rgbQuad(200, 10, 20), blue = rgbQuad(30, 40, 180);
  ASSERT_EQ(insert(*indexed({red, blue}), DCM_COMPRESSION_RLE, DCM_PHOTOMETRIC_PALETTE_COLOR), DCM_SUCCESS);
  // Both bitmaps hold the indices 1 and 2, but here they mean blue and red, while the image's
  // palette has red at 1 and blue at 2. The indices must be exchanged to 2 and 1 for the colours
  // to stay.
  ASSERT_EQ(insert(*indexed({blue, red}), DCM_COMPRESSION_RLE, DCM_PHOTOMETRIC_PALETTE_COLOR), DCM_SUCCESS);
  EXPECT_THAT(valuesOf(*decoded(1)), ElementsAre(2, 1));
  EXPECT_TRUE(sameColor(decoded(1)->palette[2], blue));
  save("in");
  // The frames are counted from 1 here, so this is the second one, whose pixels must come out as
  // blue and then red.
  dir.run("dcm2pnm +F 2 in out");
  EXPECT_THAT(fromPnm(dir.read("out")).samples, ElementsAre(30, 40, 180, 200, 10, 20));

  startOver();
  EXPECT_EQ(insert(*indexed({red, blue}), DCM_COMPRESSION_J2K_LOSSLESS, DCM_PHOTOMETRIC_PALETTE_COLOR),
            DCM_BAD_PHOTOMETRIC);
  EXPECT_EQ(insert(*indexed({red, blue}), DCM_COMPRESSION_NONE, DCM_PHOTOMETRIC_ARGB), DCM_BAD_PARAMETER);
  EXPECT_EQ(insert(*indexed({red, blue}), DCM_COMPRESSION_JPEG_LS, DCM_PHOTOMETRIC_RGB), DCM_UNSUPPORTED_COMPRESSION);
  // A refused insert must not leave part of an image behind: neither pixels nor size nor palette.
  EXPECT_FALSE(has(TAG_PIXEL_DATA) || has(TAG_ROWS) || has(TAG_RED_PALETTE_DATA));
}

TEST_F(Bitmaps, PassTheirRowsToCallbacksThatMayStopThem) {
  TestBitmap bitmap = bitmapOf(blankPicture(2, 3, 1));
  const auto encode = [&](int32_t answer) {
    // The callback writes 1, 2 and 3 into the first pixel of the three rows, which the log below
    // finds again, and returns the answer handed over as user data. Any answer but SUCCESS stops
    // the encoding: 77 comes back as it is, and 0 as a failure.
    const DicomRowCallback mark = [](BitmapDesc*, uint8_t* row, uint32_t y, uint32_t, UserData user) WINAPI {
      row[0] = static_cast<uint8_t>(y + 1);
      return static_cast<int32_t>(user);
    };
    return dataSet.EncodeFrame(nullptr, bitmap.get(), 0, DCM_COMPRESSION_RLE, DCM_PHOTOMETRIC_MONOCHROME1, 0, 0, 0,
                               mark, answer);
  };
  EXPECT_EQ(encode(77), 77);
  EXPECT_EQ(encode(0), DCM_OPERATION_FAILED);
  ASSERT_EQ(encode(SUCCESS), DCM_SUCCESS);
  // The two items are the offset table and one frame, so the two encodings that were stopped have
  // added none.
  EXPECT_EQ(pixelData()->childCount, 2u);
  EXPECT_EQ(imgGetGrayKind(decoded().get()), GRAY_FALLING);

  std::string log;
  const RowCallback hear = [](FileInfo* info, BitmapDesc*, uint8_t* row, uint32_t flags, int32_t, int32_t,
                              UserData user) WINAPI {
    *reinterpret_cast<std::string*>(user) +=
        info->compression + (' ' + std::to_string(flags)) + ':' + std::to_string(*row) + ' ';
    return SUCCESS;
  };
  const OwnedList list = listOf({});
  EXPECT_EQ(dataSet.GetFrames(pixelData(), list.get(), 0, DCM_ALL, 0, hear, reinterpret_cast<UserData>(&log)),
            DCM_SUCCESS);
  // Before the colon are the flags, after it the mark of the row. All rows share the bits of 3;
  // the first adds 4 to make 7, and the last adds 8 to make 11.
  EXPECT_EQ(log, "Run Length 7:1 Run Length 3:2 Run Length 11:3 ");

  BitmapDesc out;
  EXPECT_EQ(dataSet.GetFrame(nullptr, &out, sizeof out, 1, 0, nullptr, 0), DCM_NO_PIXEL_DATA);
  EXPECT_EQ(dataSet.GetFrame(nullptr, &out, 4, 0, 0, nullptr, 0), static_cast<uint16_t>(ERR_STRUCT_SIZE));
  // This comes last, since without the function no frame of this data set can be decoded any more.
  dataSet.CodecSlots().decoders.makeBitmap = nullptr;
  EXPECT_EQ(dataSet.GetFrame(nullptr, &out, sizeof out, 0, 0, nullptr, 0), DCM_DECODER_MISSING);
}

TEST_F(Bitmaps, ReplaceAllFramesOrNone) {
  const Picture old = photoPicture(9, 7, 1);
  const std::vector fresh{photoPicture(6, 5, 3, 8, 2), photoPicture(6, 5, 3, 8, 3)};
  const OwnedList list = listOf(fresh);
  for (const Fault fault : {Fault::write, Fault::allocation}) {
    // The text saved before is taken once and compared after each failure, so every call has to
    // build the same data set again.
    const auto prepare = [&] {
      dataSet.ClearDS();
      EXPECT_EQ(insert(old, DCM_COMPRESSION_RLE), DCM_SUCCESS);
      return savedText(dataSet);
    };
    const std::string before = prepare();
    const auto replace = [&] {
      return dataSet.SetFrames(nullptr, list.get(), DCM_COMPRESSION_NONE, DCM_PHOTOMETRIC_RGB, 0, 0, 0);
    };
    // A fault may also be survived. The new frames must then be complete, and the old image is put
    // back for the next turn. The checks behind the loop see the new frames, so they rely on a
    // last replacement that this callback does not undo.
    const int struck = failEachInTurn(fault, replace, [&](uint16_t code) {
      if (code != DCM_SUCCESS) {
        EXPECT_TRUE(savedText(dataSet) == before);
      } else {
        EXPECT_TRUE(picture(0) == fresh[0] && picture(1) == fresh[1]);
        prepare();
      }
    });
    EXPECT_GT(struck, 1);
    EXPECT_EQ(dataSet.GetFrameCount(nullptr), 2u);
    EXPECT_TRUE(picture(1) == fresh[1]);
  }
}

TEST_F(Bitmaps, LeaveTheWindowAndTheFlagWhenThePixelModuleIsKept) {
  put(dataSet, TAG_WINDOW_CENTER, VR_DS, "40");
  // The icon has pixel data of its own, in a sequence whose tag sorts before that of the image's
  // pixel data. A search from the front could therefore meet the wrong element first.
  put(dataSet, TAG_PIXEL_DATA, VR_OB, "", addItem(dataSet, put(dataSet, TAG_ICON_IMAGE_SEQUENCE, VR_SQ, "")));
  put(dataSet, TAG_PIXEL_DATA, VR_OB, "");
  dataSet.SetKeepPixelModule(TRUE);
  const Picture photo = photoPicture(4, 3, 3);
  ASSERT_EQ(
      dataSet.SetFrame(nullptr, bitmapOf(photo).get(), DCM_COMPRESSION_NONE, DCM_PHOTOMETRIC_RGB, 0, 0, 0, nullptr, 0),
      DCM_SUCCESS);
  EXPECT_EQ(dataSet.FindFirstElement(nullptr, TAG_PIXEL_DATA, FALSE), pixelData());
  EXPECT_EQ(storedText(dataSet, TAG_WINDOW_CENTER), "40");

  const OwnedList list = listOf({photo});
  // The list now holds one good bitmap and an empty descriptor. The good one goes in before the
  // other fails, so the count is 2 with the frame set above: unlike SetFrames, this call keeps
  // what it had inserted.
  imgInsertBitmapListItem(list.get(), LIST_END, nullptr);
  EXPECT_EQ(dataSet.InsertFrames(nullptr, list.get(), DCM_APPEND, DCM_COMPRESSION_NONE, DCM_PHOTOMETRIC_RGB, 0, 0, 0),
            DCM_IMAGE_CONVERSION_FAILED);
  EXPECT_EQ(dataSet.GetFrameCount(nullptr), 2u);
  EXPECT_TRUE(dataSet.GetKeepPixelModule());
}

}  // namespace
}  // namespace vexo::test
