/*
 * Loads JPEG streams from memory and compares the pixels, or the error code, with what the stream
 * should give. Streams come from the project's own encoder, from cjpeg, dcmcjpeg or Pillow, and
 * are then edited segment by segment to make odd or broken ones. Lossless results must match
 * exactly, while lossy ones are held against an independent decoder within a few levels or against
 * the source picture. Offsets come from the stream before an edit, so edits run from the back to
 * the front or keep the length, or else the later offsets would no longer fit.
 */
#include <numeric>

#include "dicom_wrapper.h"
#include "fixture.h"
#include "jpeg/markers.h"
#include "platform/bytes.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using namespace jpeg;

// Cuts the segment out from its marker to its end and returns the rest as a new stream.
Bytes without(const Bytes& stream, uint8_t code) {
  const Segment segment = findSegment(stream, code);
  return replaced(stream, segment.offset, segment.end(), {});
}

// An empty range is replaced, so nothing is lost. Of two insertions at the same place, the later
// one ends up in front.
Bytes insertedBefore(const Bytes& stream, const Segment& place, const Bytes& bytes) {
  return replaced(stream, place.offset, place.offset, bytes);
}

// A scan script for cjpeg that gives each component a scan of its own.
constexpr std::string_view kThreeScans = "0;1;2;";

TEST(LoadBuffer, OurLosslessStreamsComeBackExactly) {
  for (const auto& [channels, bits] : {std::pair{1, 8}, {1, 12}, {1, 16}, {3, 8}}) {
    Picture picture = noisePicture(331, 83, channels, bits);
    // The first sample of a lossless scan is predicted as half the range, so a zero here gives the
    // largest possible difference, 32768 for 16 bits.
    picture.samples[0] = 0;
    const Bytes stream = save(picture, FMT_JPEG_444, FLT_QUALITY_LOSSLESS);
    EXPECT_EQ(load(stream, picture), picture) << channels << " x " << bits;
    if (channels == 3) continue;
    // Only the destination widens. The samples must arrive with their own values and not scaled up
    // to 16 bits.
    picture.bits = 16;
    EXPECT_EQ(load(stream, picture), picture) << bits << " bits as words";
  }
  const Picture dot = noisePicture(1, 1, 1);
  EXPECT_EQ(load(save(dot, FMT_JPEG_444, FLT_QUALITY_LOSSLESS), dot), dot);
}

TEST(LoadBuffer, FollowsEveryPredictorAndThePointTransform) {
  for (int predictor = 1; predictor <= 7; ++predictor) {
    // The shifts run 1, 2, 0, 1, 2, 0, 1, so predictors are met with and without a point
    // transform.
    const int shift = predictor % 3;
    for (Picture picture : {noisePicture(21, 8, 1, 16), noisePicture(21, 8, 3)}) {
      const Bytes stream = dcmcjpeg(picture, "+el +sv " + std::to_string(predictor) + " +pt " + std::to_string(shift));
      // The point transform drops the low bits before coding, and the decoder shifts back with
      // zeros: at a shift of 2, 255 comes back as 252.
      for (uint16_t& sample : picture.samples) sample = static_cast<uint16_t>(sample >> shift << shift);
      EXPECT_EQ(load(stream, picture), picture) << "predictor " << predictor << ", " << picture.bits << " bits";
    }
  }
}

// A band's scan data, twice with a restart marker between, is an image of twice the height.
TEST(LoadBuffer, ALosslessRestartBeginsLikeTheFirstRow) {
  const Picture band = noisePicture(10, 3, 1);
  Bytes stream = dcmcjpeg(band, "+el +sv 4");
  const Segment sof = findSegment(stream, kSof3), eoi = findSegment(stream, kEoi);
  // The copy of the scan data goes in first because it lies furthest back, which leaves the frame
  // header's offset valid for the next step. Predictor 4 uses the row above, so the second band
  // only matches if the restart makes the decoder forget the first one.
  stream = insertedBefore(stream, eoi,
                          replaced(slice(stream, findSegment(stream, kSos).end(), eoi.offset), 0, 0, {0xFF, kRst0}));
  // Byte 6 of the frame segment is the low byte of the height. It is set before the insertion,
  // which would move it. The interval of 30 is one band, 10 samples by 3 lines.
  stream = insertedBefore(withByte(stream, sof.offset + 6, 6), sof, segmentBytes(kDri, {0, 30}));
  const Picture twice = load(stream, blankPicture(10, 6, 1));
  EXPECT_EQ(cropOf(twice, {0, 0, 10, 3}), band);
  EXPECT_EQ(cropOf(twice, {0, 3, 10, 6}), band);
}

TEST(LoadBuffer, TakesALosslessScanForEachComponent) {
  const Picture picture = noisePicture(7, 5, 3);
  Bytes stream = save(picture, FMT_JPEG_444, 0);
  // Only the headers of the colour stream remain, so its Huffman tables also have to serve the
  // scans taken from the gray streams below, whose own tables are not copied.
  stream.resize(findSegment(stream, kSos).offset);
  // The scans come in another order than the frame lists its components, so each must be placed by
  // its identifier.
  for (const uint8_t component : {2, 0, 1}) {
    Picture plane = blankPicture(7, 5, 1);
    for (size_t i = 0; i < plane.samples.size(); ++i) plane.samples[i] = picture.samples[3 * i + component];
    const Bytes gray = save(plane, FMT_JPEG_444, 0);
    // The slice runs from the scan header up to the two bytes of EOI, which is left off even after
    // the last scan.
    const Bytes scan = slice(gray, findSegment(gray, kSos).offset, gray.size() - 2);
    // Byte 5 of the scan segment names the component. A gray stream calls its only one 1, so this
    // becomes 3, 1 or 2.
    std::ranges::copy(withByte(scan, 5, component + 1), std::back_inserter(stream));
  }
  EXPECT_EQ(load(stream, picture), picture);
}

TEST(LoadBuffer, AgreesWithAnIndependentDecoderOnItsEncodersStreams) {
  const Picture colour = photoPicture(213, 51, 3), gray = photoPicture(35, 27, 1);
  const struct {
    const Picture& picture;
    const char* options;
    std::string_view script;
  } cases[]{
      {colour, "-sample 1x1 -quality 100"},
      {colour, "-sample 2x1 -optimize"},
      {colour, "-sample 2x2 -restart 3B"},
      {colour, "-sample 4x1 -restart 1"},
      {colour, "-sample 1x2 -quality 5"},
      {colour, "-sample 3x2,1x2,1x1"},
      {colour, "-sample 1x1,2x2,1x1"},
      {colour, "-rgb"},
      {colour, "-progressive -quality 95"},
      {colour, "-progressive -sample 2x1 -restart 5B"},
      {colour, "-sample 2x2 -restart 2B", kThreeScans},
      {gray, "-sample 2x2"},
      {gray, "-progressive"},
  };
  for (const auto& [picture, options, script] : cases) {
    // A restart option with B counts MCUs and one without it counts MCU rows. Cases that give no
    // script leave the order of scans to the options.
    const Bytes stream = cjpeg(picture, options, script);
    EXPECT_LE(maxDifference(load(stream, picture), djpeg(stream)), 3) << options;
  }
}

TEST(LoadBuffer, DecodesTwelveBitGray) {
  Picture picture = photoPicture(43, 21, 1, 12);
  // Two blocks with hard edges between the extreme values: the ringing that quantisation adds
  // there goes beyond the twelve-bit range, so both decoders have to clip.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) picture.at(x, y) = x % 8 < 3 ? 0 : 4095;
  }
  const Bytes stream = dcmcjpeg(picture, "+ee +bt +q 60");
  Picture expected = dcmdjpeg(stream, picture, DicomWrapper::kExtended);
  const Picture packed = load(stream, picture);
  EXPECT_LE(maxDifference(packed, expected), 2);
  // The same stream read into 16-bit words has to give the values that the packed destination
  // gave.
  expected.bits = 16;
  EXPECT_EQ(load(stream, expected).samples, packed.samples);
}

TEST(LoadBuffer, DecodesFourComponents) {
  Picture picture = photoPicture(24, 16, 3);
  const ScratchDir dir;
  dir.write("in.ppm", toPnm(picture));
  // Converting RGB to CMYK in Pillow leaves black at 0, so the first file should load as the
  // picture itself. The second has 20 of black in each pixel.
  dir.runPython(R"(
from PIL import Image
inks = Image.open('in.ppm').convert('CMYK')
inks.save('plain.jpg', quality=100)
inks.putdata([(c, m, y, 20) for c, m, y, k in inks.getdata()])
inks.save('darker.jpg', quality=100))");
  const Bytes plain = dir.read("plain.jpg");
  EXPECT_LE(maxDifference(load(plain, picture), picture), 2);
  // The last byte of the Adobe segment names the colour transform. Changing it makes the same data
  // count as YCCK, so the colours are wrong as a picture but must be wrong in the same way as in
  // djpeg.
  const Bytes ycck = withByte(plain, findSegment(plain, kApp14).end() - 1, kAdobeYcck);
  EXPECT_LE(maxDifference(load(ycck, picture), djpeg(ycck)), 3);
  // Black is taken off each channel and stops at zero, so 12 becomes 0 and 200 becomes 180.
  for (uint16_t& sample : picture.samples) sample = static_cast<uint16_t>(std::max(sample - 20, 0));
  EXPECT_LE(maxDifference(load(dir.read("darker.jpg"), picture), picture), 2);
}

TEST(LoadBuffer, ReadsPastTheOdditiesOfRealStreams) {
  const Picture picture = photoPicture(24, 20, 3);
  const Bytes stream = save(picture, FMT_JPEG_422, 20);
  const Segment dqt = findSegment(stream, kDqt), dht = findSegment(stream, kDht), sof = findSegment(stream, kSof0);
  const Bytes litter{1, 2, 3};
  // The second argument goes in first and therefore ends up between the first one and the
  // quantisation table.
  const auto beforeDqt = [&](const Bytes& bytes, const Bytes& more = {}) {
    return insertedBefore(insertedBefore(stream, dqt, more), dqt, bytes);
  };
  // The DNL segment carries the true height of 20, and the frame header's low height byte is
  // cleared afterwards. That byte lies before the insertion, so its offset still holds.
  const Bytes heightAtEnd =
      withByte(insertedBefore(stream, findSegment(stream, kEoi), segmentBytes(kDnl, {0, 20})), sof.offset + 6, 0);
  const Bytes heightBeforeScan =
      withByte(insertedBefore(stream, findSegment(stream, kSos), segmentBytes(kDnl, {0, 20})), sof.offset + 6, 0);
  // The litter goes before the frame, then three empty Huffman segments before the tables, and the
  // comment before DQT comes last of all, so each edit moves only bytes behind the next place.
  Bytes litterAfterTables = insertedBefore(stream, sof, litter);
  for (int i = 0; i < 3; ++i) litterAfterTables = insertedBefore(litterAfterTables, dht, segmentBytes(kDht, {}));

  // The comment that claims too much has a length of 9, which announces seven bytes of text, but
  // only one is there before the DQT marker. Skipping by the length would swallow the start of the
  // table. The shortened DHT has the same conflict, as its length field still counts the four
  // bytes that are gone.
  const std::pair<const char*, Bytes> cases[]{
      {"bytes before SOI", replaced(stream, 0, 0, Bytes(100))},
      {"fill bytes", beforeDqt({0xFF, 0xFF, 0xFF})},
      {"a zero before a marker", beforeDqt({0})},
      {"litter after APP15", beforeDqt(segmentBytes(0xEF, {1}), litter)},
      {"a comment that claims too much", beforeDqt({0xFF, kCom, 0, 9, 'a'})},
      {"litter that a comment announces",
       insertedBefore(litterAfterTables, dqt, segmentBytes(kCom, bytesOf("WANG01")))},
      {"a table that the next marker cuts short", replaced(stream, dht.end() - 4, dht.end(), {})},
      {"height in DNL", heightAtEnd},
      {"height in DNL before the scan", heightBeforeScan},
      {"a video frame without DHT", save(picture, FMT_JPEG_422, 20, FLT_SAVE_FRAME_MODE | FLT_SAVE_NO_DHT)},
      {"no EOI", without(stream, kEoi)},
  };
  const Picture expected = load(stream, picture);
  for (const auto& [name, odd] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load(odd, picture), expected);
  }

  // The DNL of a progressive image follows its first scan, or the search for it passes the later scans' segments.
  const Bytes progressive = cjpeg(picture, "-progressive");
  const size_t heightAt = findSegment(progressive, kSof2).offset + 6;
  for (const Segment& place : {findSegment(progressive, kSos, 1), findSegment(progressive, kEoi)}) {
    const Bytes withDnl = withByte(insertedBefore(progressive, place, segmentBytes(kDnl, {0, 20})), heightAt, 0);
    EXPECT_EQ(load(withDnl, picture), load(progressive, picture)) << "DNL at " << place.offset;
  }
}

TEST(LoadBuffer, NamesOrAnAdobeSegmentSayThatComponentsAreRgb) {
  const Picture picture = photoPicture(16, 16, 3);
  const Bytes rgb = cjpeg(picture, "-rgb -quality 95");
  // Without the Adobe segment only the component names R, G and B are left to tell the colour
  // space.
  EXPECT_GT(psnr(load(without(rgb, kApp14), picture), picture), 38);
  // Transform 1 declares YCbCr and has to win over the names.
  const Bytes overruled = withByte(rgb, findSegment(rgb, kApp14).end() - 1, 1);
  EXPECT_LE(maxDifference(load(overruled, picture), djpeg(overruled)), 3);

  // A stream that says nothing holds YCbCr, unless the caller knows better; a JFIF segment says YCbCr.
  Bytes unnamed = without(rgb, kApp14);
  // Component entries start at byte 10 of the frame segment, three bytes each, and at byte 5 of
  // the scan segment, two bytes each. Both lists have to be renamed together, since the scan
  // refers to the frame by these numbers.
  const size_t frame = findSegment(unnamed, kSof0).offset + 10, scan = findSegment(unnamed, kSos).offset + 5;
  for (uint8_t c = 0; c < 3; ++c) unnamed[frame + 3 * c] = unnamed[scan + 2 * c] = c + 1;
  EXPECT_LT(psnr(load(unnamed, picture), picture), 30);
  EXPECT_GT(psnr(load(unnamed, picture, FLT_FORMAT_DETECT, FLT_LOAD_RGB_UNLESS_TOLD), picture), 38);
  const Bytes jfif = insertedBefore(unnamed, findSegment(unnamed, kDqt),
                                    segmentBytes(kApp0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
  // Once the JFIF segment has spoken, the flag must change nothing, so the result equals that of
  // the unnamed stream read as YCbCr.
  EXPECT_EQ(load(jfif, picture, FLT_FORMAT_DETECT, FLT_LOAD_RGB_UNLESS_TOLD), load(unnamed, picture));
}

TEST(LoadBuffer, TakesSegmentsBetweenScans) {
  const Picture picture = photoPicture(24, 20, 3);
  const Bytes stream = cjpeg(picture, "", kThreeScans);
  const Segment secondScan = findSegment(stream, kSos, 1), chromaSteps = findSegment(stream, kDqt, 1);
  // The chroma steps now arrive only just before the first scan that needs them, while the frame
  // header already refers to them. A missing table may therefore be reported no sooner than at the
  // scan that uses it.
  Bytes moved = insertedBefore(stream, secondScan, segmentBytes(kDqt, chromaSteps.body));
  moved =
      insertedBefore(insertedBefore(moved, secondScan, segmentBytes(kCom, {1})), secondScan, segmentBytes(kApp0, {}));
  // Luma is finished, so its slot may be used again.
  moved = insertedBefore(moved, secondScan, segmentBytes(kDqt, withByte(chromaSteps.body, 0, 0)));
  // The original table is removed last, since it lies before the second scan and its removal would
  // shift that scan's offset.
  EXPECT_EQ(load(replaced(moved, chromaSteps.offset, chromaSteps.end(), {}), picture), load(stream, picture));

  // Byte 1 of the body is the high byte of the height, so the second frame is 256 lines taller
  // than the first.
  const Bytes secondFrame = segmentBytes(kSof0, withByte(findSegment(stream, kSof0).body, 1, 1));
  EXPECT_EQ(tryLoad(insertedBefore(stream, secondScan, secondFrame), picture), ERR_INVALID_FORMAT);
}

TEST(LoadBuffer, RefusesBadStreams) {
  const Picture picture = noisePicture(24, 16, 3);
  const Bytes stream = save(picture, FMT_JPEG_444, 20), lossless = save(picture, FMT_JPEG_444, 0);
  const Bytes progressive = cjpeg(picture, "-progressive"), restarts = cjpeg(picture, "-sample 1x1 -restart 1B");
  const Segment sof = findSegment(stream, kSof0), sos = findSegment(stream, kSos), dht = findSegment(stream, kDht);
  // A scan header ends in the spectral start, the spectral end and the approximation bits, so
  // these are reached by counting back from its end. The second scan is used because it carries AC
  // coefficients.
  const size_t acScanEnd = findSegment(progressive, kSos, 1).end();
  // The position counts from the segment's body, after two bytes of marker and two of length. In
  // the frame, 2 is the low height byte, 4 the low width byte, 5 the component count, and 7 and 8
  // the first component's sampling and table.
  const auto patched = [&](const Segment& segment, size_t at, uint8_t value) {
    return withByte(stream, segment.offset + 4 + at, value);
  };
  // Puts bytes at the very start of the scan data. FF 00 FF 00 is sixteen one bits, which no JPEG
  // code may be. The longer case reads, with the standard luminance tables, as a DC difference of
  // 0, three runs of sixteen zeros and then a run of 15: from index 1 that leads to 49 and on to
  // 64, one past the block.
  const auto withData = [&](const Bytes& data) { return replaced(stream, sos.end(), sos.end(), data); };
  // The case with too many codes asks for five of two bits, where only four exist. In the last
  // case RST1 is turned into RST2, so the numbers skip one.
  const struct {
    const char* name;
    Bytes stream;
    int32_t result;
  } cases[]{
      {"one byte", {0xFF}, ERR_INVALID_PARAMETER},
      {"TIFF", replaced(stream, 0, 0, {'I', 'I'}), ERR_INVALID_FORMAT},
      {"compound file", replaced(stream, 0, 0, {0xD0, 0xCF, 0x11, 0xE0}), ERR_INVALID_FORMAT},
      {"SOI too far in", replaced(stream, 0, 0, Bytes(5000)), ERR_INVALID_FORMAT},
      {"header breaks off", slice(stream, 0, dht.offset + 9), ERR_NO_BUFFER_SPACE},
      {"length below 2", insertedBefore(stream, sof, {0xFF, kApp1, 0, 1}), ERR_INVALID_FORMAT},
      {"SOF5", withByte(stream, sof.offset + 1, 0xC5), ERR_INVALID_FORMAT},
      {"no SOF", without(stream, kSof0), ERR_INVALID_FORMAT},
      {"no DQT", without(stream, kDqt), ERR_INVALID_FORMAT},
      {"no DHT", without(stream, kDht), ERR_NO_HUFFMAN_TABLE},
      {"short DQT", insertedBefore(stream, sof, segmentBytes(kDqt, Bytes(64))), ERR_BAD_DQT},
      {"two components", patched(sof, 5, 2), ERR_INVALID_FORMAT},
      {"sampling 5", patched(sof, 7, 0x51), ERR_BAD_SAMPLING},
      {"sampling 0", patched(sof, 10, 0x01), ERR_BAD_SAMPLING},
      {"quantisation table 4", patched(sof, 8, 4), ERR_INVALID_FORMAT},
      {"quantisation table never defined", patched(sof, 8, 3), ERR_BAD_DQT},
      {"taller than the destination", patched(sof, 2, 17), ERR_BAD_DIMENSIONS},
      {"wider than the destination", patched(sof, 4, 25), ERR_BAD_DIMENSIONS},
      {"height 0 and no DNL", patched(sof, 2, 0), ERR_NO_MORE_INPUT},
      {"a length below 2 before the DNL", withByte(withData({0xFF, kApp1, 0, 1}), sof.offset + 6, 0),
       ERR_HUFFMAN_TABLE},
      {"too many codes of one length", withByte(patched(dht, 2, 5), dht.offset + 4 + 3, 1), ERR_INVALID_FORMAT},
      {"DC symbol 17", patched(dht, 17, 17), ERR_INVALID_FORMAT},
      {"five scan components", patched(sos, 0, 5), ERR_INVALID_FORMAT},
      {"a component twice", patched(sos, 3, 1), ERR_INVALID_FORMAT},
      {"a component that the frame lacks", patched(sos, 1, 9), ERR_INVALID_FORMAT},
      {"DC table never defined", patched(sos, 2, 0x20), ERR_NO_HUFFMAN_TABLE},
      {"AC table never defined", patched(sos, 2, 0x02), ERR_NO_AC_TABLE},
      {"Ss after Se", withByte(progressive, acScanEnd - 3, 64), ERR_INVALID_FORMAT},
      {"Al 14", withByte(progressive, acScanEnd - 1, 14), ERR_INVALID_FORMAT},
      {"predictor 8", withByte(lossless, findSegment(lossless, kSos).end() - 3, 8), ERR_INVALID_FORMAT},
      {"no such code", withData({0xFF, 0, 0xFF, 0}), ERR_BAD_SCAN_DATA},
      {"no such lossless code",
       replaced(lossless, findSegment(lossless, kSos).end(), findSegment(lossless, kSos).end(), {0xFF, 0, 0xFF, 0}),
       ERR_BAD_SCAN_DATA},
      {"a run past the block", withData({0x3F, 0xCF, 0xF9, 0xFF, 0, 0x3F, 0xFE, 0xBF}), ERR_BAD_SCAN_DATA},
      {"restart markers out of order", withByte(restarts, findSegment(restarts, kRst0 + 1).offset + 1, kRst0 + 2),
       ERR_RESYNC_NEEDED},
  };
  for (const auto& [name, bad, result] : cases) EXPECT_EQ(tryLoad(bad, picture), result) << name;

  const Picture gray = photoPicture(8, 8, 1);
  // The depth of the destination has to fit the stream: colour is not turned into gray, gray is
  // not turned into colour, and lossy eight-bit gray is not widened to words, although lossless
  // gray is.
  EXPECT_EQ(tryLoad(stream, blankPicture(24, 16, 1)), ERR_INVALID_BITS);
  EXPECT_EQ(tryLoad(save(gray, FMT_JPEG_444, 9), blankPicture(8, 8, 3)), ERR_INVALID_BITS);
  EXPECT_EQ(tryLoad(save(gray, FMT_JPEG_444, 9), blankPicture(8, 8, 1, 16)), ERR_INVALID_BITS);
}

TEST(LoadBuffer, DataThatBreaksOffLeavesTheRestAlone) {
  const Picture picture = photoPicture(40, 48, 1);
  for (const int32_t quality : {0, 5}) {
    const Bytes stream = save(picture, FMT_JPEG_444, quality);
    const size_t data = findSegment(stream, kSos).end();
    // The cuts are taken every seven bytes, starting with no scan data at all, and each of them
    // still counts as a success.
    for (size_t size = data; size < stream.size(); size += 7) {
      ASSERT_EQ(tryLoad(slice(stream, 0, size), picture), SUCCESS);
    }
    // With half the data the first 16 rows must be complete and the last 16 untouched. The rows
    // between are not checked, since the point where the data ends falls among them.
    const Picture half = load(slice(stream, 0, std::midpoint(data, stream.size())), picture);
    EXPECT_EQ(cropOf(half, {0, 0, 40, 16}), cropOf(load(stream, picture), {0, 0, 40, 16}));
    EXPECT_EQ(cropOf(half, {0, 32, 40, 48}), blankPicture(40, 16, 1));
  }
  // A progressive image shows the scans that it has.
  const Bytes stream = cjpeg(picture, "-progressive");
  // The cut keeps three whole scans and four bytes of the fourth one's data.
  EXPECT_GT(psnr(load(slice(stream, 0, findSegment(stream, kSos, 3).end() + 4), picture), picture), 30);
  // So does one that breaks off inside a segment between scans.
  const size_t between = findSegment(stream, kSos, 3).offset;
  // The shorter slice ends three bytes inside the segment before the fourth scan. Such a remnant
  // must not spoil the scans already decoded.
  EXPECT_EQ(load(slice(stream, 0, between - 3), picture), load(slice(stream, 0, between), picture));
}

// A caller that needs the whole picture hears of data that ends before a scan's last block or line, also inside the
// last one, with or without restart markers, and of input that ends before the last scan. Data that lacks only its EOI
// is whole, and so is a progression that an EOI ends early.
TEST(LoadBuffer, DataThatBreaksOffFailsWhereTheCallerAsks) {
  const Picture picture = photoPicture(40, 48, 1);
  const Bytes progressive = cjpeg(picture, "-progressive");
  for (const Bytes& stream :
       {save(picture, FMT_JPEG_444, 0), save(picture, FMT_JPEG_444, 5), cjpeg(picture, "-restart 1"), progressive}) {
    const auto loads = [&](size_t size) {
      return tryLoad(slice(stream, 0, size), picture, FLT_FORMAT_DETECT, nullptr, FLT_LOAD_WHOLE_SCANS);
    };
    // The stream may lose its last two bytes, which are the EOI, but one byte more is missing from
    // the scan data itself.
    EXPECT_EQ(loads(stream.size()), SUCCESS);
    EXPECT_EQ(loads(stream.size() - 2), SUCCESS);
    EXPECT_EQ(loads(stream.size() - 3), ERR_FILE_READ);
    const std::vector<Segment> segments = segmentsOf(stream);
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
      if (segments[i].code != kSos) continue;
      const size_t data = segments[i].end();
      // Restart markers are listed as segments too but belong to the scan's data, so the scan ends
      // at the first marker of another kind. EOI comes last in these streams, so one is always
      // found.
      const auto next = std::find_if(segments.begin() + i + 1, segments.end(),
                                     [](const Segment& segment) { return !isRestart(segment.code); });
      // Fewer than three bytes of data are refused before decoding starts.
      for (size_t size = data + 3; size < next->offset; size += 11) EXPECT_EQ(loads(size), ERR_FILE_READ) << size;
      const bool last = next->code == kEoi;
      EXPECT_EQ(loads(next->offset), last ? SUCCESS : ERR_FILE_READ) << next->offset;
      // The same cut succeeds once an EOI follows it, because the stream then declares itself
      // finished.
      Bytes ended = slice(stream, 0, next->offset);
      ended.insert(ended.end(), {0xFF, kEoi});
      EXPECT_EQ(tryLoad(ended, picture, FLT_FORMAT_DETECT, nullptr, FLT_LOAD_WHOLE_SCANS), SUCCESS) << next->offset;
    }
  }
}

TEST(LoadBuffer, PlacesRowsAsTheDestinationAsks) {
  const Picture picture = photoPicture(13, 10, 3);
  const Bytes stream = save(picture, FMT_JPEG_411, 10);
  // The image is smaller than the destination on both axes. It goes to the top left, and the
  // remaining pixels keep the zeros they had.
  Picture expected = blankPicture(40, 11, 3);
  const Picture exact = load(stream, picture);
  for (int y = 0; y < 10; ++y) std::copy_n(&exact.samples[y * 13 * 3], 13 * 3, &expected.at(0, y));
  // A row takes 40 * 3 = 120 bytes, already a multiple of four, so the buffer needs no padding.
  Bytes rows(40 * 11 * 3);
  // The height of -11 asks for rows from the bottom up, which is the opposite of what the sign
  // means in a Windows bitmap header.
  ASSERT_EQ(fltLoadBufferCMP(stream.data(), static_cast<uint32_t>(stream.size()), rows.data(), FMT_JPEG_444, 40, -11,
                             24, nullptr, 0),
            SUCCESS);
  EXPECT_EQ(rows, toDibRows(expected, RowOrder::bottomUp));
}

TEST(LoadBuffer, ADoubleHeightDestinationMakesTheImageAField) {
  for (const int bits : {8, 12, 16}) {
    const Picture field = noisePicture(21, 4, 1, bits);
    const Bytes stream = save(field, FMT_JPEG_444, 0);
    for (const int first : {0, 1}) {
      Picture expected = blankPicture(21, 8, 1, bits);
      for (int y = 0; y < 8; ++y) {
        // A destination row between two field rows is their mean, rounded down. Counting from row
        // 0, destination row 1 mixes field rows 0 and 1, and row 7 repeats field row 3 since none
        // follows. Counting from row 1, rows 0 and 1 both repeat field row 0 and row 2 is the
        // first mixture.
        const int above = std::max(y - first, 0) / 2, below = std::min((y - first + 1) / 2, 3);
        for (int x = 0; x < 21; ++x) expected.at(x, y) = (field.at(x, above) + field.at(x, below)) / 2;
      }
      EXPECT_EQ(load(stream, expected, FLT_FORMAT_DETECT, first * FLT_ROWS_FROM_SECOND), expected) << bits;
    }
  }
}

TEST(LoadBuffer, WeavesTwoFieldStreams) {
  for (const int height : {1, 10, 11}) {
    const Picture picture = noisePicture(9, height, 3);
    const Bytes stream = save(picture, FMT_JPEG_444, 0, FLT_SAVE_TWO_FIELDS | FLT_SAVE_FRAME_MODE);
    EXPECT_EQ(load(stream, picture), picture);
    // Two 32-bit sizes stand side by side in the APP0 segment, which is why eight bytes are
    // cleared. Without them the second field has to be found from the stream itself.
    const size_t sizes = findSegment(stream, kApp0).offset + 4 + kAvi1FieldSize;
    EXPECT_EQ(load(replaced(stream, sizes, sizes + 8, Bytes(8)), picture), picture) << "without sizes";

    // Some writers give the first field's size little-endian, and text in place of the second size. Another
    // image between the fields shows whether the size was taken.
    const size_t firstSize = loadBig<uint32_t>(&stream[sizes]);
    Bytes little = stream;
    storeLittle<uint32_t>(&little[sizes], static_cast<uint32_t>(2 * firstSize));
    std::ranges::copy(bytesOf("96 A"), &little[sizes + 4]);
    // A copy of the first field is put between the two, and the stored size was doubled to span
    // both. A reader that ignored that size would take the copy for the second field and weave the
    // wrong rows.
    little = replaced(little, firstSize, firstSize, slice(stream, 0, firstSize));
    EXPECT_EQ(load(little, picture), picture) << "a little-endian size";

    const Picture first = load(stream, picture, FLT_FORMAT_DETECT, FLT_LOAD_FIRST_FIELD);
    // The first field holds the rows 1, 3, 5 and so on. The others stay blank, and for an odd
    // height there is one more of them: 6 of 11.
    EXPECT_EQ(rowsOf(first, 1, 2), rowsOf(picture, 1, 2));
    EXPECT_EQ(rowsOf(first, 0, 2), blankPicture(9, (height + 1) / 2, 3));
  }
}

TEST(LoadBuffer, CanStartEveryLosslessRowAfresh) {
  Picture picture = noisePicture(5, 3, 1);
  // With a constant first column the encoder stores 100 - 128 = -28 for the first row and,
  // predicting from the row above, 0 for the others. A decoder that starts each row from 128
  // therefore reads 100, 128, 128.
  for (int y = 0; y < 3; ++y) picture.at(0, y) = 100;
  const Picture reset = load(save(picture, FMT_JPEG_444, 0), picture, FLT_FORMAT_DETECT, FLT_LOAD_ROW_PREDICTOR_RESET);
  EXPECT_THAT((std::array{reset.at(0, 0), reset.at(0, 1), reset.at(0, 2)}), testing::ElementsAre(100, 128, 128));
}

TEST(LoadBuffer, ReportsEveryFailedAllocation) {
  // A progressive image has to keep its coefficients from scan to scan, so decoding it needs
  // memory besides the caller's rows.
  const Bytes stream = cjpeg(photoPicture(16, 16, 3), "-progressive");
  Bytes rows(16 * 16 * 3);
  const auto attempt = [&] {
    return fltLoadBufferCMP(stream.data(), static_cast<uint32_t>(stream.size()), rows.data(), 0, 16, 16, 24, nullptr,
                            0);
  };
  // The count must be above zero, or no allocation was made to fail and the check on the code
  // never ran.
  EXPECT_GT(failEachInTurn(Fault::allocation, attempt, [](int32_t code) { EXPECT_EQ(code, ERR_NO_MEMORY); }), 0);
}

}  // namespace
}  // namespace vexo::test
