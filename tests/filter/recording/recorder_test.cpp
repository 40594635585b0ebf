// A short recording with each allocation and each write failing in turn.
#include "filter/recording/recorder.h"

#include <gmock/gmock.h>

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "dicom/dataset/attribute_writer.h"
#include "filter/recording/formats.h"
#include "platform/text.h"
#include "platform/workers.h"
#include "support/faults.h"
#include "support/pictures.h"

namespace vexo::test {
namespace {

constexpr int kWidth = 9, kHeight = 7, kFrames = 3;

struct Outcome {
  bool reported = false;  // some failure reached the caller
  bool saved = false;     // under the output's name
  Path savedElsewhere{};
  uint32_t stored = 0;
  uint32_t kept = 0;  // frames that the data set held after the save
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

int threadsOfProcess() {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

// The system may list a joined thread a moment longer.
int threadsOfProcessSettledAt(int expected) {
  int count = threadsOfProcess();
  for (int tries = 0; count != expected && tries < 100; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    count = threadsOfProcess();
  }
  return count;
}

// A frame big enough to be coded on every processor. The threads stay from the first frame to Stop, and a recorder let
// go without a Stop, as a filter released while running, takes them along.
TEST(RecordingThreads, JpegTwoThousandThreadsLastFromTheFirstFrameToStopOrRelease) {
  const ScratchDir dir;
  RecordingFiles files;
  copyText(files.outputFileName, dir.path("out.dcm"));
  const Bytes sample = toDibRows(noisePicture(640, 480, 3), RowOrder::bottomUp);
  const bool threaded = platform::usableProcessors() > 1;
  const int before = threadsOfProcess();
  for (const bool stopped : {true, false}) {
    Recorder recorder;
    ASSERT_EQ(recorder.StartStreaming(rgbFormat(640, 480), {.Format = FMT_J2K, .QFactor = 0}), COMPRESSOR_OK);
    ASSERT_EQ(recorder.LoadDICOMDS(files).outcome, Preparation::ready);
    ASSERT_EQ(recorder.ProcessSample(sample), SampleResult::stored);
    EXPECT_EQ(threadsOfProcess() > before, threaded) << "one processor starts none";
    if (!stopped) continue;
    recorder.StopStreaming();
    EXPECT_EQ(threadsOfProcessSettledAt(before), before) << "at Stop";
  }
  EXPECT_EQ(threadsOfProcessSettledAt(before), before) << "at release";
}

class Recording : public testing::TestWithParam<std::pair<int32_t, int32_t>> {
 protected:
  // The values of the data set and the recordings that cannot have their names go to the system's directory.
  Recording() : earlierTemporaryDirectory(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "") {
    setenv("TMPDIR", temporaryDirectory.path().c_str(), 1);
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
    const SaveResult result = recorder.save(files.outputFileName.data());
    outcome.saved = result.problem == SaveProblem::none;
    if (!outcome.saved && result.isSaved()) outcome.savedElsewhere = result.savedAs;
    outcome.kept = recorder.dataSet()->GetFrameCount(nullptr);
    outcome.reported = !outcome.saved || outcome.stored < kFrames;
    return outcome;
  }

  void failEverything() {
    ASSERT_FALSE(record().reported);
    const Contents whole = contentsOf(files.outputFileName);
    ASSERT_EQ(whole.frames.size(), size_t{kFrames});
    const Bytes earlier = dir.read("out.dcm");
    for (const Fault fault : {Fault::allocation, Fault::write, Fault::fullDisk}) {
      int savedElsewhere = 0;
      // The frames stored are somewhere whole: under the output's name, in the temporary directory, or in the data set.
      const auto check = [&](const Outcome& outcome) {
        ASSERT_THAT(dir.list(), testing::ElementsAre("out.dcm"));
        const std::vector stored(whole.frames.begin(), whole.frames.begin() + outcome.stored);
        if (!outcome.saved) {
          ASSERT_EQ(dir.read("out.dcm"), earlier);
        }
        if (outcome.saved || outcome.savedElsewhere[0] != '\0') {
          const Contents contents = contentsOf(outcome.saved ? files.outputFileName : outcome.savedElsewhere);
          EXPECT_EQ(contents.tags, whole.tags);
          EXPECT_EQ(contents.frames, stored);
          savedElsewhere += outcome.saved ? 0 : 1;
        } else {
          EXPECT_EQ(outcome.kept, outcome.stored);
        }
        // Nothing half-written stays, nor the empty file that reserved a name: only a recording saved elsewhere.
        const std::vector<std::string> left = temporaryDirectory.list();
        if (outcome.savedElsewhere[0] == '\0') {
          EXPECT_THAT(left, testing::IsEmpty());
        } else {
          const std::string_view savedAs = textOf(outcome.savedElsewhere);
          EXPECT_THAT(left, testing::ElementsAre(savedAs.substr(savedAs.rfind('/') + 1)));
        }
        dir.write("out.dcm", earlier);
        temporaryDirectory.run("rm -f ./*");
      };
      EXPECT_GT(failEachInTurn(
                    fault, [&] { return record(); }, check),
                kFrames);
      // One failed write at the save leaves room for another file.
      if (fault == Fault::write) {
        EXPECT_GT(savedElsewhere, 0);
      }
      dir.write("out.dcm", earlier);
    }
  }

  ~Recording() override {
    if (earlierTemporaryDirectory.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", earlierTemporaryDirectory.c_str(), 1);
    }
  }

  const ScratchDir dir;
  const ScratchDir temporaryDirectory;
  const std::string earlierTemporaryDirectory;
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
