// A short recording with each allocation and each write failing in turn.
#include "filter/recording/recorder.h"

#include <gmock/gmock.h>

#include "dicom/dataset/attribute_writer.h"
#include "filter/recording/formats.h"
#include "platform/text.h"
#include "support/faults.h"
#include "support/pictures.h"

namespace vexo::test {
namespace {

constexpr int kWidth = 9, kHeight = 7, kFrames = 3;

struct Outcome {
  bool reported = false;  // some failure reached the caller
  bool saved = false;
  uint32_t stored = 0;
};

// What a file holds, apart from the values that differ from run to run.
struct Contents {
  std::vector<uint32_t> tags;
  std::vector<Bytes> frames;
};

Contents contentsOf(const Path& name) {
  CDicomDataSet file;
  EXPECT_EQ(file.LoadDS(name.data(), 0), DCM_SUCCESS);
  Contents contents;
  for (auto* element = file.GetFirstElement(nullptr, FALSE, FALSE); element;
       element = file.GetNextElement(element, FALSE, FALSE)) {
    contents.tags.push_back(element->tag);
  }
  DicomElement* pixelData = file.FindChildElement(nullptr, TAG_PIXEL_DATA);
  const uint32_t* count = file.GetLongValue(file.FindChildElement(nullptr, TAG_NUMBER_OF_FRAMES), 0, 1);
  for (uint32_t index = 0; count && index < *count; ++index) {
    Bytes& frame = contents.frames.emplace_back(4096);
    auto size = static_cast<uint32_t>(frame.size());
    EXPECT_EQ(file.ReadFrameBytes(pixelData, index, frame.data(), &size), DCM_SUCCESS);
    frame.resize(size);
  }
  EXPECT_EQ(file.GetFrameCount(pixelData), contents.frames.size());
  return contents;
}

class Recording : public testing::TestWithParam<std::pair<int32_t, int32_t>> {
 protected:
  Recording() {
    copyText(files.outputFileName, dir.path("out.dcm"));
    for (int frame = 0; frame < kFrames; ++frame) {
      samples.push_back(toDibRows(noisePicture(kWidth, kHeight, 3, 8, frame), RowOrder::bottomUp));
    }
  }

  // As the filter does it, with a source that gives up at the first frame that is refused.
  Outcome record() {
    Recorder recorder;
    if (recorder.StartStreaming(format, {.Format = GetParam().first, .QFactor = GetParam().second}) != COMPRESSOR_OK) {
      return {true};
    }
    const Preparation preparation = recorder.LoadDICOMDS(files);
    if (preparation.outcome != Preparation::ready || preparation.templateCorrupted) return {true};
    Outcome outcome;
    while (outcome.stored < kFrames && recorder.ProcessSample(samples[outcome.stored]) == SampleResult::stored) {
      ++outcome.stored;
    }
    recorder.StopStreaming();
    outcome.saved = recorder.save(files.outputFileName.data()) == SaveResult::saved;
    outcome.reported = !outcome.saved || outcome.stored < kFrames;
    return outcome;
  }

  void failEverything() {
    ASSERT_FALSE(record().reported);
    const Contents whole = contentsOf(files.outputFileName);
    ASSERT_EQ(whole.frames.size(), size_t{kFrames});
    const Bytes earlier = dir.read("out.dcm");
    for (const Fault fault : {Fault::allocation, Fault::write, Fault::fullDisk}) {
      const auto check = [&](const Outcome& outcome) {
        ASSERT_THAT(dir.list(), testing::ElementsAre("out.dcm"));
        if (!outcome.saved) {
          ASSERT_EQ(dir.read("out.dcm"), earlier);
          return;
        }
        const Contents contents = contentsOf(files.outputFileName);
        EXPECT_EQ(contents.tags, whole.tags);
        EXPECT_EQ(contents.frames, std::vector(whole.frames.begin(), whole.frames.begin() + outcome.stored));
        dir.write("out.dcm", earlier);
      };
      EXPECT_GT(failEachInTurn(
                    fault, [&] { return record(); }, check),
                kFrames);
      dir.write("out.dcm", earlier);
    }
  }

  const ScratchDir dir;
  const VideoFormat format = rgbFormat(kWidth, kHeight);
  RecordingFiles files;
  std::vector<Bytes> samples;
};

TEST_P(Recording, OntoItsTemplateLosesNothingWhateverFails) {
  ASSERT_FALSE(record().reported);
  files.templateFileName = files.outputFileName;
  failEverything();
}

INSTANTIATE_TEST_SUITE_P(EachCompression, Recording,
                         testing::Values(std::pair(FORMAT_UNCOMPRESSED, 0), std::pair(FMT_JPEG_444, 25),
                                         std::pair(FMT_JPEG_444, 0), std::pair(FMT_J2K, 10), std::pair(FMT_J2K, 0)));

using ClassRecording = Recording;

TEST_P(ClassRecording, LosesNothingWhateverFails) {
  for (const uint32_t dicomClass : {DCM_CLASS_UNKNOWN, DCM_CLASS_SC_IMAGE}) {
    files.dicomClass = dicomClass;
    failEverything();
  }
}

INSTANTIATE_TEST_SUITE_P(Uncompressed, ClassRecording, testing::Values(std::pair(FORMAT_UNCOMPRESSED, 0)));

}  // namespace
}  // namespace vexo::test
