// However a recording ends, what the user had stays as it was, and what was recorded is saved whole.
#include <future>

#include "end_to_end/writer_test.h"

namespace vexo::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::StartsWith;

const std::string kNothingRecorded = "VEXO DICOM Writer Error: No frame was recorded, so nothing was written to:\n";

// A host with a source pin of its own and no graph: it connects the pins and drives both filters itself.
struct OwnPinHost {
  OwnPinHost(const std::string& output, const VideoType& type) : source(ClipSource::create(type)) {
    require(writer->put_OutputFileName(bstr(output).get()));
    const CompressionRecord uncompressed{};
    require(queryInterface<IFilterInfoDisp>(filter.get())->SetCompression(&uncompressed));
    require(filter->FindPin(L"Input", pin.put()));
    require(source->Connect(pin.get(), nullptr));
  }
  ~OwnPinHost() {
    if (filter) filter->Stop();
    source->Disconnect();
  }

  void run() {
    require(filter->Run(0));
    require(source->Run(0));
  }
  void stop() {
    require(source->Stop());
    require(filter->Stop());
  }

  // As a host that lets go of a running filter: its pin lets go of the connection, then it of the filter.
  void releaseWhileRunning() {
    source->Disconnect();
    writer = {};
    pin = {};
    filter = {};
  }

  ComPtr<IBaseFilter> filter = createInstance<IBaseFilter>(__uuidof(DICOMWrt));
  ComPtr<IVXDicWrtDisp> writer = queryInterface<IVXDicWrtDisp>(filter.get());
  ComPtr<IPin> pin;
  Microsoft::WRL::ComPtr<ClipSource> source;
};

enum class Host { graph, ownPin };

class Endings : public WriterTest {
 protected:
  // Implicit VR, as another program might have written it.
  void writeTemplate(const std::string& name) const {
    dir.writeText("template.txt", "(0010,0010) PN [Doe^Jane]\n(0020,000e) UI [1.2.3.5]\n(7fe0,0010) OW 0102\\0304\n");
    dir.run("dump2dcm +ti template.txt " + name + " && rm template.txt");
  }

  // GDCM, which shares no code with the filter or with DCMTK, makes the frames native for DCMTK to show.
  Picture shownByGdcm() const {
    dir.run("gdcmconv --raw out.dcm raw.dcm");
    Picture shown = shownIn("raw.dcm");
    dir.run("rm raw.dcm");
    return shown;
  }

  const TemporaryDirectory temporary;
};

TEST_F(Endings, AStopWithNoFrameWritesNothingAndSaysSo) {
  enum class Before { noFile, earlierOutput, outputIsTemplate };
  const std::pair<Input, int> compressions[] = {
      {Input::rgb, COMP_UNCOMPRESSED},         {Input::rgb, COMP_JPEG422},
      {Input::rgb, COMP_LOSSLESSJPEG},         {Input::rgb, COMP_JPEG2000},
      {Input::rgb, COMP_LOSSLESSJPEG2000},     {Input::jpeg, COMP_UNCOMPRESSED},
      {Input::losslessJpeg, COMP_UNCOMPRESSED}};
  for (const auto& [input, chosen] : compressions) {
    const int compression = chosen;  // not every compiler lets a lambda capture a structured binding
    const Clip video = makeClip(input, 8, 8, 1);
    for (const Before before : {Before::noFile, Before::earlierOutput, Before::outputIsTemplate}) {
      for (const Host host : {Host::graph, Host::ownPin}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(input) << " " << compression << " "
                                        << static_cast<int>(before) << " " << static_cast<int>(host));
        if (before == Before::earlierOutput) dir.writeText("out.dcm", "earlier");
        if (before == Before::outputIsTemplate) writeTemplate("out.dcm");
        const std::optional<Bytes> earlier =
            before == Before::noFile ? std::nullopt : std::optional<Bytes>(dir.read("out.dcm"));
        LONG_PTR dataSet = 0;
        const auto record = [&](auto& recorder) {
          require(recorder.writer->put_CompressionFormat(compression));
          if (before == Before::outputIsTemplate) require(recorder.writer->put_DICOMTemplateFile(bstr(output).get()));
          recorder.run();
          recorder.stop();
          require(recorder.writer->get_DicomDS(&dataSet));
        };
        if (host == Host::graph) {
          WriterGraph graph(output, video.type);
          record(graph);
        } else {
          OwnPinHost own(output, video.type);
          record(own);
        }
        EXPECT_THAT(takeMessages(), ElementsAre(AllOf(StartsWith(kNothingRecorded), EndsWith("out.dcm"))));
        EXPECT_NE(dataSet, 0) << "the data set is there to be read, as after any Stop";
        if (earlier) {
          EXPECT_THAT(dir.list(), ElementsAre("out.dcm"));
          EXPECT_EQ(dir.read("out.dcm"), *earlier);
        } else {
          EXPECT_THAT(dir.list(), IsEmpty());
        }
        EXPECT_THAT(temporary.dir.list(), IsEmpty());
        dir.run("rm -f out.dcm");
      }
    }
  }
}

// A Stop of a paused filter that never ran has nothing to save, and takes away the files that Pause's check made.
TEST_F(Endings, APauseWithoutARunLeavesNoFile) {
  dir.writeText("mine.dcm", "");
  for (const std::string name : {"out.dcm", "mine.dcm"}) {
    WriterGraph graph(dir.path(name), clip.type);
    require(graph.control->Pause());
    EXPECT_THAT(dir.list(), testing::Contains(name));
    graph.stop();
  }
  EXPECT_THAT(dir.list(), ElementsAre("mine.dcm")) << "an empty file of the user's own stays";

  // The name may change while the filter is paused, and the next Pause makes a file for the new one.
  WriterGraph graph(dir.path("first.dcm"), clip.type);
  require(graph.control->Pause());
  require(graph.writer->put_OutputFileName(bstr(dir.path("second.dcm")).get()));
  require(graph.filter->Pause());
  EXPECT_THAT(dir.list(), ElementsAre("first.dcm", "mine.dcm", "second.dcm"));
  graph.stop();
  EXPECT_THAT(dir.list(), ElementsAre("mine.dcm"));
}

TEST_F(Endings, AReleaseWhileRunningSavesEveryFrameTaken) {
  for (const Host host : {Host::graph, Host::ownPin}) {
    for (const bool paused : {false, true}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(host) << " " << paused);
      if (host == Host::graph) {
        auto graph = std::make_unique<WriterGraph>(output, clip.type);
        require(graph->writer->put_CompressionFormat(COMP_LOSSLESSJPEG));
        graph->run();
        for (const Bytes& sample : clip.samples) require(graph->deliver(sample));
        if (paused) require(graph->control->Pause());
        graph->release();
      } else {
        OwnPinHost own(output, clip.type);
        require(own.writer->put_CompressionFormat(COMP_LOSSLESSJPEG));
        own.run();
        for (const Bytes& sample : clip.samples)
          require(own.source->deliver(0, [&](int, std::span<uint8_t> buffer) {
            std::ranges::copy(sample, buffer.begin());
            return static_cast<long>(sample.size());
          }));
        if (paused) require(own.filter->Pause());
        own.releaseWhileRunning();
      }
      EXPECT_THAT(takeMessages(), IsEmpty());
      EXPECT_EQ(shownByGdcm(), clip.shown);
      EXPECT_THAT(temporary.dir.list(), IsEmpty());
      dir.run("rm out.dcm");
    }
  }
}

// The last reference goes on the streaming thread, just after its last frame, which may still be being coded.
TEST_F(Endings, AReleaseWithAJpeg2000FrameOnItsWaySavesThatFrameToo) {
  const Clip video = makeClip(Input::rgb, 320, 240, 4, /*noise=*/true);
  OwnPinHost own(output, video.type);
  require(own.writer->put_CompressionFormat(COMP_LOSSLESSJPEG2000));
  own.run();
  auto input = queryInterface<IMemInputPin>(own.pin.get());
  ComPtr<IMemAllocator> allocator;
  ComPtr<IMediaSample> sample;
  require(input->GetAllocator(allocator.put()));
  require(allocator->GetBuffer(sample.put(), nullptr, nullptr, 0));
  allocator = {};
  std::promise<void> started;
  auto streaming = std::async(std::launch::async, [&, input = std::move(input), sample = std::move(sample)]() mutable {
    bool told = false;
    const ScopeExit tell([&] {
      if (!told) started.set_value();
    });
    BYTE* buffer = nullptr;
    require(sample->GetPointer(&buffer));
    HRESULT result = S_OK;
    for (size_t frame = 0; frame < video.samples.size() && result == S_OK; ++frame) {
      std::ranges::copy(video.samples[frame], buffer);
      require(sample->SetActualDataLength(static_cast<long>(video.samples[frame].size())));
      if (frame == 1) {
        started.set_value();
        told = true;
      }
      result = input->Receive(sample.get());
    }
    sample = {};
    input = {};
    return result;
  });
  started.get_future().wait();
  own.releaseWhileRunning();
  EXPECT_EQ(streaming.get(), S_OK);
  EXPECT_THAT(takeMessages(), IsEmpty());
  EXPECT_EQ(shownByGdcm(), video.shown);
}

}  // namespace
}  // namespace vexo::test
