// Every input in every compression, as independent readers show it.
#include "end_to_end/writer_test.h"

namespace vexo::test {
namespace {

using Pixels = WriterTest;

// None of these begins another, so starts_with can tell them apart in checkRecording.
const std::string kNative = "1.2.840.10008.1.2.1", kJpeg = "1.2.840.10008.1.2.4.50",
                  kLosslessJpeg = "1.2.840.10008.1.2.4.70", kLosslessJ2k = "1.2.840.10008.1.2.4.90",
                  kJ2k = "1.2.840.10008.1.2.4.91";

// The transfer syntax and the photometric interpretation, for each DICOMCOMPRESSION in turn.
using Stored = std::array<std::string, 5>;

Stored always(const std::string& stored) { return {stored, stored, stored, stored, stored}; }

// Says what a recording's text file must hold. VGRY asked for JPEG comes out as lossless JPEG;
// palette, YUV and ready-made JPEG samples are stored one way whatever is set.
Stored storedAs(Input input) {
  const std::string gray = " MONOCHROME2";
  switch (input) {
    case Input::rgb:
    case Input::rgbTopDown:
      return {kNative + " RGB", kJpeg + " YBR_FULL_422", kLosslessJpeg + " RGB", kJ2k + " YBR_ICT",
              kLosslessJ2k + " YBR_RCT"};
    case Input::gray: return {kNative + gray, kJpeg + gray, kLosslessJpeg + gray, kJ2k + gray, kLosslessJ2k + gray};
    case Input::vgry:
    case Input::vgryTopDown:
      return {kNative + gray, kLosslessJpeg + gray, kLosslessJpeg + gray, kJ2k + gray, kLosslessJ2k + gray};
    case Input::palette: return always(kNative + " PALETTE COLOR");
    case Input::losslessJpeg: return always(kLosslessJpeg + " RGB");
    default: return always(kJpeg + " YBR_FULL_422");
  }
}

struct Recording {
  std::string name;
  std::string stored;
  Picture shown;
  int tolerance;  // of a lossy frame, in 255ths of the range
};

// Compares the files that read_back.py left for one recording: the text with its expected form,
// and the pictures that GDCM and DCMTK read. JPEG 2000 is compared through GDCM's picture alone.
void checkRecording(const ScratchDir& dir, const Recording& recording) {
  SCOPED_TRACE(recording.name);
  EXPECT_EQ(dir.readText(recording.name + ".txt"), recording.stored);
  const bool isJ2k = recording.stored.starts_with(kJ2k) || recording.stored.starts_with(kLosslessJ2k);
  const bool isLossy = recording.stored.starts_with(kJ2k) || recording.stored.starts_with(kJpeg);
  // A 16-bit picture here has twelve significant bits, so a tolerance of 24 in 255 becomes 24 <<
  // 4, or 384 in 4095. Lossless and native frames must match exactly.
  const int allowed = isLossy ? recording.tolerance << (recording.shown.bits == 16 ? 4 : 0) : 0;
  EXPECT_LE(maxDifference(fromPnm(dir.read(recording.name + ".gdcm.pnm")), recording.shown), allowed);
  if (!isJ2k) {
    EXPECT_LE(maxDifference(fromPnm(dir.read(recording.name + ".dcmtk.pnm")), recording.shown), allowed);
  }
}

TEST_F(Pixels, EachInputInEachCompression) {
  // 3 by 3 is smaller than one JPEG block of 8 by 8, and the odd sizes leave part blocks at the
  // edges.
  const struct {
    int width, height;
    bool noise;
    int tolerance;  // of noise only the lossless compressions promise anything
  } shapes[] = {{67, 45, false, 24}, {3, 3, false, 24}, {37, 19, true, 255}};

  std::vector<Recording> recordings;
  // Relies on losslessJpeg being the last Input. Ten inputs, three shapes and five compressions
  // make 150 recordings.
  for (int kind = 0; kind <= static_cast<int>(Input::losslessJpeg); ++kind) {
    for (const auto& [width, height, noise, tolerance] : shapes) {
      const auto input = static_cast<Input>(kind);
      const Clip video = makeClip(input, width, height, 3, noise);
      for (int compression = COMP_UNCOMPRESSED; compression <= COMP_LOSSLESSJPEG2000; ++compression) {
        // Only the width names the shape, so no two shapes may share one, or the later recording
        // would replace the earlier.
        const std::string name = "input" + std::to_string(kind) + "-width" + std::to_string(width) + "-compression" +
                                 std::to_string(compression);
        WriterGraph graph(dir.path(name + ".dcm"), video.type);
        // GDCM reads many frames in a single-frame class, but will not write them out again.
        require(graph.writer->put_DefaultDICOMClass(US_MULTI_FRAME_IMAGE_STORAGE));
        require(graph.writer->put_CompressionQuality(2));
        require(graph.writer->put_CompressionFormat(compression));
        graph.record(video.samples);
        recordings.push_back({name, storedAs(input)[compression], video.shown, tolerance});
      }
    }
  }
  // One run of the script reads all the recordings, so it has to follow the last of them and
  // precede the checks.
  dir.run("/usr/bin/python3 " + sourcePath("tests/end_to_end/read_back.py"));
  for (const Recording& recording : recordings) checkRecording(dir, recording);
}

// Two fields cannot be a DICOM frame, so a recording ignores the flag that asks for them.
TEST_F(Pixels, RawSettingsChooseTheCompression) {
  constexpr LONG kTwoFields = 8;
  // The rows show the rules: quality 0 turns JPEG into lossless JPEG, lossless JPEG ignores its
  // quality, the off flag beats the format, and the formats of the last two rows are stored
  // uncompressed.
  const struct {
    CompressionRecord settings;
    std::string syntax;
  } cases[] = {{{FMT_JPEG_422, 2, 0}, kJpeg},
               {{FMT_JPEG_422, 0, 0}, kLosslessJpeg},
               {{FORMAT_LOSSLESS_JPEG, 50, 0}, kLosslessJpeg},
               {{FMT_JPEG_444, 2, kTwoFields}, kJpeg},
               {{FMT_JPEG_444, 25, SETTING_COMPRESSION_OFF}, kNative},
               {{FMT_CMP, 25, 0}, kNative},
               {{FMT_JPEG_411, 25, 0}, kNative}};
  for (const auto& [settings, syntax] : cases) {
    WriterGraph graph(output, clip.type);
    require(graph.as<IFilterInfoDisp>()->SetCompression(&settings));
    graph.record(clip.samples);
    EXPECT_EQ(attributesOf()["TransferSyntaxUID"], "UI [" + syntax + "]");
    EXPECT_LE(maxDifference(shownIn(), clip.shown), syntax == kJpeg ? 14 : 0);
  }
}

TEST_F(Pixels, YuvForcesItsSettingsAndCanBeFlipped) {
  const Clip video = makeClip(Input::yuy2, 32, 24, 1);
  WriterGraph graph(output, video.type);
  require(graph.settings->put_Flags(SETTING_COMPRESSION_OFF | SETTING_FLIP_YUV));
  graph.record(video.samples);
  CompressionRecord forced{};
  graph.as<IFilterInfoDisp>()->GetCompression(&forced, nullptr);
  // YUY2 drops the off flag and is recorded as JPEG 4:2:2 at the default quality, while the flip
  // flag stays.
  EXPECT_THAT(forced, testing::FieldsAre(FMT_JPEG_422, kDefaultJpegQuality, SETTING_FLIP_YUV | SETTING_NOT_SAVED));
  const Picture upsideDown = fromDibRows(toDibRows(video.shown, RowOrder::topDown), 32, 24, 3, 8, RowOrder::bottomUp);
  EXPECT_GT(psnr(shownIn(), upsideDown), 35);
}

TEST_F(Pixels, SeventyThousandFramesOutnumberEveryHandleTable) {
  const Clip video = makeClip(Input::gray, 4, 4, 1);
  WriterGraph graph(output, video.type);
  require(graph.writer->put_CompressionFormat(COMP_LOSSLESSJPEG));
  // 70,000 is more than the 65,536 values of a 16-bit number. One distinct frame among them shows
  // that the same sample was encoded alike each time.
  graph.record(std::vector(70'000, video.samples[0]));
  EXPECT_EQ(dir.runPython(R"(
import pydicom
data = pydicom.dcmread("out.dcm")
frames = list(pydicom.encaps.decode_data_sequence(data.PixelData))
print(data.NumberOfFrames, len(frames), len(set(frames))))"),
            "70000 70000 1\n");
}

using HugeRecording = WriterTest;

TEST_F(HugeRecording, NativeFramesEndAtTheFourGiBLimitAndAreKept) {
  constexpr long kFrameBytes = 1920 * 1080 * 3;
  // 4,294,967,295 / 6,220,800 gives 690 whole frames with 2,615,295 bytes to spare, too few for a
  // 691st.
  constexpr int kFramesBelowTheLimit = static_cast<int>(UINT32_MAX / kFrameBytes);
  WriterGraph graph(output, videoType(MEDIASUBTYPE_RGB24, BI_RGB, 1920, 1080, 24),
                    [](int frame, std::span<uint8_t> buffer) {
                      std::ranges::fill(buffer, static_cast<uint8_t>(frame));
                      return kFrameBytes;
                    });
  graph.run();
  // The painter supplies frames without end, so the recording has to end with an abort at the
  // limit.
  EXPECT_EQ(graph.waitForEnd(), EC_ERRORABORT);
  graph.stop();
  ASSERT_EQ(framesOf(), kFramesBelowTheLimit);
  // Frames 0, 345 and 689 were filled with 0, 89 and 177, so a lost or shifted frame would show.
  // dcm2pnm counts from 1.
  for (const int frame : {0, kFramesBelowTheLimit / 2, kFramesBelowTheLimit - 1}) {
    dir.run("dcm2pnm +F " + std::to_string(frame + 1) + " out.dcm frame");
    EXPECT_THAT(fromPnm(dir.read("frame")).samples, testing::Each(frame % 256));
  }
}

}  // namespace
}  // namespace vexo::test
