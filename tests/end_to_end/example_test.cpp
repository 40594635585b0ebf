// The example host, and an AVI file played by the platform's own source and splitter.
#include "end_to_end/writer_test.h"
// It needs the declarations above.
#include <vfw.h>

namespace vexo::test {
namespace {

// Runs the example as a separate program and judges it by its exit code and the file it leaves.
class Example : public WriterTest {
 protected:
  int runExample(const std::string& options) {
    return runProgram(builtFile("record.exe") + " --output " + output + " " + options);
  }

  // Takes the clip by value because the AVI calls want pointers to data that isn't const. The file
  // is complete once the stream and file pointers are released on return, so the path can be used
  // straight away.
  std::string writeAvi(Clip video) {
    std::string name = dir.path("clip.avi");
    BITMAPINFOHEADER& header = headerOf(video.type);
    // The frame rate is dwRate / dwScale, here 25 / 1.
    AVISTREAMINFOA info{
        .fccType = streamtypeVIDEO, .dwScale = 1, .dwRate = 25, .rcFrame = {0, 0, header.biWidth, header.biHeight}};
    ComPtr<IAVIFile> file;
    ComPtr<IAVIStream> stream;
    require(AVIFileOpenA(file.put(), name.c_str(), OF_CREATE | OF_WRITE, nullptr));
    require(AVIFileCreateStreamA(file.get(), stream.put(), &info));
    require(stream->SetFormat(0, &header, sizeof header));
    LONG frame = 0;
    for (Bytes& sample : video.samples) {
      require(
          stream->Write(frame++, 1, sample.data(), static_cast<LONG>(sample.size()), AVIIF_KEYFRAME, nullptr, nullptr));
    }
    return name;
  }
};

// The endoscopic class must show up as modality ES.
TEST_F(Example, RecordsItsOwnClip) {
  ASSERT_EQ(runExample("--compression jpeg --quality 40 --class endoscopic"), 0);
  EXPECT_EQ(framesOf(), 100);
  EXPECT_EQ(attributesOf()["Modality"], "CS [ES]");
}

// Lossless compression allows an exact comparison of the pictures.
TEST_F(Example, RecordsAnAviFileExactly) {
  const Clip video = makeClip(Input::rgb, 64, 48, 5);
  ASSERT_EQ(runExample("--compression lossless-jpeg --avi " + writeAvi(video)), 0);
  EXPECT_EQ(shownIn(), video.shown);
}

// Each failure has to end the program with exit code 1; a message box would leave it waiting, as
// nobody is there to close it.
TEST_F(Example, FailsWithoutWaitingForAnAnswer) {
  dir.writeText("text", "no DICOM");
  EXPECT_EQ(runExample("--template " + dir.path("text")), 1);
  EXPECT_EQ(runExample("--output " + dir.path("missing/out.dcm")), 1);
  EXPECT_EQ(runExample("--quality 300"), 1);
  EXPECT_EQ(runExample("--speed 2"), 1);
}

TEST_F(Example, HelpRecordsNothingAndIsNoFailure) {
  EXPECT_EQ(runProgram(builtFile("record.exe") + " --help"), 0);
  EXPECT_THAT(dir.list(), testing::IsEmpty());
}

TEST_F(Example, SeekingPassesThroughToTheSplitter) {
  WriterGraph graph(output);
  ComPtr<IBaseFilter> file;
  ComPtr<IPin> bytes;
  require(graph.graph->AddSourceFilter(widen(writeAvi(makeClip(Input::rgb, 64, 48, 5))).c_str(), L"File", file.put()));
  require(file->FindPin(L"Output", bytes.put()));
  // Connect may add filters between the two pins, which is how the splitter gets into the graph.
  require(graph.graph->Connect(bytes.get(), graph.pin.get()));
  constexpr LONGLONG kFrameTime = 10'000'000 / 25;  // in the 100 ns units of media time, at the clip's 25 a second
  LONGLONG duration = 0;
  require(graph.as<IMediaSeeking>()->GetDuration(&duration));
  // Five frames of 400,000 units make 2,000,000, or 0.2 seconds. The writer has no length of its
  // own here, so the answer has to come from upstream.
  EXPECT_EQ(duration, 5 * kFrameTime);
}

}  // namespace
}  // namespace vexo::test
