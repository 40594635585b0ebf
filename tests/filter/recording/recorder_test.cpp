// A short recording with each allocation and each write failing in turn.
#include "filter/recording/recorder.h"

#include <gmock/gmock.h>

#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "dicom/dataset/attribute_writer.h"
#include "filter/recording/formats.h"
#include "filter/recording/frame_encoder.h"
#include "platform/text.h"
#include "platform/workers.h"
#include "support/faults.h"
#include "support/pictures.h"
#include "support/threads.h"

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

bool takes(SampleResult result) { return result == SampleResult::stored || result == SampleResult::queued; }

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
    ASSERT_TRUE(takes(recorder.ProcessSample(sample)));
    EXPECT_EQ(threadsOfProcess() > before, threaded) << "one processor starts none";
    if (!stopped) continue;
    recorder.StopStreaming();
    EXPECT_EQ(threadsOfProcessSettledAt(before), before) << "at Stop";
  }
  EXPECT_EQ(threadsOfProcessSettledAt(before), before) << "at release";
}

// The first processor of the thread's affinity mask becomes the whole of it, while this lives.
class OneProcessor {
 public:
  OneProcessor() {
    sched_getaffinity(0, sizeof whole_, &whole_);
    cpu_set_t one;
    CPU_ZERO(&one);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &whole_)) ++cpu;
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;
  ~OneProcessor() { sched_setaffinity(0, sizeof whole_, &whole_); }

 private:
  cpu_set_t whole_;
};

std::vector<Bytes> framesIn(CDicomDataSet& dataSet) {
  DicomElement* pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
  std::vector<Bytes> frames;
  for (uint32_t index = 0; index < dataSet.GetFrameCount(pixelData); ++index) {
    Bytes& frame = frames.emplace_back(1 << 16);
    auto size = static_cast<uint32_t>(frame.size());
    EXPECT_EQ(dataSet.ReadFrameBytes(pixelData, index, frame.data(), &size), DCM_SUCCESS);
    frame.resize(size);
  }
  return frames;
}

// More frames than a recording holds in flight on any number of processors, each told from the others.
class QueuedRecording : public testing::Test {
 protected:
  static constexpr int kWidth = 48, kHeight = 32, kFrames = 12;

  QueuedRecording() {
    copyText(files.outputFileName, dir.path("out.dcm"));
    FrameEncoder encoder(format, settings);
    EXPECT_EQ(encoder.StartStreaming(), COMPRESSOR_OK);
    for (int frame = 0; frame < kFrames; ++frame) {
      const Bytes& sample =
          samples.emplace_back(toDibRows(noisePicture(kWidth, kHeight, 3, 8, frame), RowOrder::bottomUp));
      std::span<const uint8_t> coded;
      EXPECT_EQ(encoder.CompressData(sample, coded), COMPRESSOR_OK);
      // Items have even lengths.
      Bytes& item = oneByOne.emplace_back(coded.begin(), coded.end());
      if (item.size() % 2 != 0) item.push_back(0);
    }
  }

  // Gives the first samples in turn until one is refused, and says how many were taken.
  int start(Recorder& recorder, int frames = kFrames) {
    if (recorder.StartStreaming(format, settings) != COMPRESSOR_OK) return 0;
    if (recorder.LoadDICOMDS(files).outcome != Preparation::ready) return 0;
    int taken = 0;
    while (taken < frames && takes(recorder.ProcessSample(samples[taken]))) ++taken;
    return taken;
  }

  const ScratchDir dir;
  RecordingFiles files;
  const VideoFormat format = rgbFormat(kWidth, kHeight);
  const CompressionSettings settings{.Format = FMT_J2K, .QFactor = 0};
  std::vector<Bytes> samples, oneByOne;
};

TEST_F(QueuedRecording, StopOrReleaseTakesEveryFrameInFlightAndLeavesNoThread) {
  const int before = threadsOfProcess();
  {
    Recorder recorder;
    ASSERT_EQ(start(recorder), kFrames);
    EXPECT_EQ(recorder.StopStreaming(), COMPRESSOR_OK);
    EXPECT_EQ(threadsOfProcessSettledAt(before), before) << "at Stop";
    EXPECT_TRUE(framesIn(*recorder.dataSet()) == oneByOne);
  }
  {
    Recorder released;
    ASSERT_EQ(start(released), kFrames);
  }
  EXPECT_EQ(threadsOfProcessSettledAt(before), before) << "at release";

  // Then each frame is coded and stored before its sample is let go.
  const OneProcessor one;
  Recorder recorder;
  ASSERT_EQ(recorder.StartStreaming(format, settings), COMPRESSOR_OK);
  ASSERT_EQ(recorder.LoadDICOMDS(files).outcome, Preparation::ready);
  for (const Bytes& sample : samples) {
    ASSERT_EQ(recorder.ProcessSample(sample), SampleResult::stored);
    EXPECT_EQ(threadsOfProcess(), before) << "one processor starts none";
  }
  recorder.StopStreaming();
  EXPECT_TRUE(framesIn(*recorder.dataSet()) == oneByOne);
}

// Allocations fail in the threads that code as well as in the one that stores. A source stops at the first sample
// that is refused, as a source should.
// Every allocation of the recording fails in turn, so it holds few frames, all in flight at once. One processor codes
// each frame before it takes the next, so there only the sample that fails can lose its frame.
TEST_F(QueuedRecording, AFrameThatFailsLeavesThoseBeforeItAndNoneAfterAndIsAlwaysTold) {
  const bool threaded = platform::usableProcessors() > 1;
  constexpr int kFew = 4;
  const int before = threadsOfProcess();
  std::optional<Recorder> recorder;
  struct Attempt {
    int taken = 0;
    bool stopped = false;  // with no failure
  };
  const auto record = [&] {
    recorder.emplace();
    Attempt attempt{start(*recorder, kFew)};
    attempt.stopped = recorder->StopStreaming() == COMPRESSOR_OK;
    return attempt;
  };
  int lostInFlight = 0;
  const auto check = [&](const Attempt& attempt) {
    const std::vector<Bytes> stored = recorder->dataSet() ? framesIn(*recorder->dataSet()) : std::vector<Bytes>();
    ASSERT_LE(stored.size(), size_t(attempt.taken));
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), oneByOne.begin()));
    if (stored.size() < kFew) {
      EXPECT_TRUE(attempt.taken < kFew || !attempt.stopped) << "lost unsaid";
    }
    lostInFlight += stored.size() < size_t(attempt.taken);
    EXPECT_EQ(threadsOfProcessSettledAt(before), before);
  };
  EXPECT_GT(failEachInTurn(Fault::allocation, record, check), kFew);
  EXPECT_EQ(lostInFlight > 0, threaded) << "a frame lost in flight";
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
    uint32_t taken = 0;
    while (taken < kFrames && takes(recorder.ProcessSample(samples[taken]))) ++taken;
    const bool stopped = recorder.StopStreaming() == COMPRESSOR_OK;
    // The frames in flight are in the data set now.
    outcome.stored = recorder.dataSet()->GetFrameCount(nullptr);
    const SaveResult result = recorder.save(files.outputFileName.data());
    outcome.saved = result.problem == SaveProblem::none;
    if (!outcome.saved && result.isSaved()) outcome.savedElsewhere = result.savedAs;
    outcome.kept = recorder.dataSet()->GetFrameCount(nullptr);
    outcome.reported = !outcome.saved || taken < kFrames || !stopped;
    EXPECT_TRUE(outcome.reported || outcome.stored == kFrames) << "a frame was lost unsaid";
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
