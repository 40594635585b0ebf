// The filter's part in a graph: connections, state changes, flushing and events.
#include <future>

#include "end_to_end/writer_test.h"

namespace vexo::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

class Graph : public WriterTest {
 protected:
  // Sends the clip once, or for ever.
  ClipSource::Painter painter(bool endless = false) const {
    // The painter returns the number of bytes written, or -1 to end the stream. When endless it
    // starts over: with 3 samples, frame 4 is sample 1 again. It refers to the fixture's clip, so
    // a graph that uses it must not outlive the fixture.
    return [this, endless](int frame, std::span<uint8_t> buffer) {
      if (!endless && frame == std::ssize(clip.samples)) return -1L;
      std::ranges::copy(clip.samples[frame % clip.samples.size()], buffer.begin());
      return static_cast<long>(buffer.size());
    };
  }
};

TEST_F(Graph, BadMediaTypesAreRefusedAndLeaveTheConnectionAlone) {
  // `type` is taken by value, so each change is made to a copy and clip.type stays fit for the
  // recording at the end.
  const auto changed = [](VideoType type, auto change) {
    change(type);
    return type;
  };
  const VideoType gray = makeClip(Input::gray, 4, 4).type;
  // Apart from the plain RGB32, these are types the filter could take if one thing were not wrong:
  // a bit count or compression that does not match the subtype, an impossible size, a format block
  // cut short, or a header size far beyond the block. A highBit of 16 lies outside a 16-bit pixel,
  // whose bits go from 0 to 15.
  const VideoType refused[] = {
      videoType(MEDIASUBTYPE_RGB32, BI_RGB, 4, 4, 32),
      videoType(MEDIASUBTYPE_RGB24, BI_RGB, 4, 4, 32),
      videoType(MEDIASUBTYPE_YUY2, BI_RGB, 4, 4, 16),
      videoType(MEDIASUBTYPE_RGB24, BI_RGB, 0, 4, 24),
      videoType(MEDIASUBTYPE_RGB24, BI_RGB, 4, -65536, 24),
      changed(clip.type, [](VideoType& type) { type.formatBlock.pop_back(); }),
      changed(gray, [](VideoType& type) { type.formatBlock.pop_back(); }),
      changed(gray, [](VideoType& type) { headerOf(type).biSize = 0x7FFFFFFF; }),
      changed(vgryType(4, 4), [](VideoType& type) { type.formatBlock.resize(130); }),
      changed(vgryType(4, 4), [](VideoType& type) { headerOf(type).biBitCount = 12; }),
      vgryType(4, 4, {.highBit = 16}),
  };
  WriterGraph graph(output, clip.type);
  const auto accepts = [&](const VideoType& type) {
    const auto source = ClipSource::create(type);
    const AM_MEDIA_TYPE mediaType = source->mediaType();
    return graph.pin->QueryAccept(&mediaType) == S_OK;
  };
  for (const VideoType& type : refused) EXPECT_FALSE(accepts(type)) << &type - refused;
  // A type that is fine must still be accepted, or a pin that refuses everything would pass. The
  // recording afterwards shows that the questions did not disturb the existing connection.
  EXPECT_TRUE(accepts(gray));
  graph.record(clip.samples);
  EXPECT_EQ(shownIn(), clip.shown);
}

TEST_F(Graph, TwoFiltersRecordAtOnceAndEachCompletes) {
  WriterGraph first(output, clip.type, painter()), second(dir.path("second.dcm"), clip.type, painter());
  // Only the second filter gets a compression and a path of its own, so settings or state shared
  // between the two would show in one of the files.
  require(second.writer->put_CompressionFormat(COMP_LOSSLESSJPEG));
  first.run();
  second.run();
  EXPECT_EQ(first.waitForEnd(), EC_COMPLETE);
  first.stop();
  EXPECT_EQ(second.waitForEnd(), EC_COMPLETE);
  second.stop();
  EXPECT_EQ(shownIn(), clip.shown);
  EXPECT_EQ(shownIn("second.dcm"), clip.shown);
}

TEST_F(Graph, PausingGoesOnWithTheSameFileAndCompression) {
  WriterGraph graph(output, clip.type);
  require(graph.writer->put_CompressionFormat(COMP_LOSSLESSJPEG));
  // Each sample gets its own run, with a pause and no stop in between, and all must end up in one
  // file. The empty sample is accepted without becoming a frame. The compression set meanwhile
  // does not touch the file in progress, and a new name is turned down with S_FALSE.
  for (const Bytes& sample : clip.samples) {
    graph.run();
    require(graph.deliver(sample));
    require(graph.deliver({}));
    require(graph.writer->put_CompressionFormat(COMP_JPEG2000));
    EXPECT_EQ(graph.writer->put_OutputFileName(bstr("other.dcm").get()), S_FALSE);
    require(graph.control->Pause());
  }
  graph.stop();
  EXPECT_EQ(shownIn(), clip.shown);
  // With the finished file gone, a second Stop must have nothing left to write. Any file that
  // appears would mean that the recording was finished twice.
  dir.run("rm out.dcm");
  require(graph.filter->Stop());
  EXPECT_THAT(dir.list(), testing::IsEmpty());
}

TEST_F(Graph, AShortSampleOrANewTypeAbortsOnce) {
  WriterGraph graph(output, clip.type);
  graph.run();
  for (const Bytes& sample : clip.samples) {
    // One byte is missing, so the sample is refused, but the whole one after it is still taken.
    // All the short samples together raise a single abort event.
    EXPECT_EQ(graph.deliver(std::span(sample).subspan(1)), S_FALSE);
    require(graph.deliver(sample));
  }
  EXPECT_EQ(graph.countEvents(EC_ERRORABORT), 1);

  const auto input = queryInterface<IMemInputPin>(graph.pin.get());
  ComPtr<IMemAllocator> allocator;
  ComPtr<IMediaSample> sample;
  require(input->GetAllocator(allocator.put()));
  require(allocator->GetBuffer(sample.put(), nullptr, nullptr, 0));
  // With no data in it, the sample carries only its media type and cannot add a frame. The type
  // already connected is accepted, and one with another subtype is an error.
  require(sample->SetActualDataLength(0));
  AM_MEDIA_TYPE type = graph.source->mediaType();
  require(sample->SetMediaType(&type));
  EXPECT_EQ(input->Receive(sample.get()), S_OK);
  type.subtype = MEDIASUBTYPE_RGB8;
  require(sample->SetMediaType(&type));
  EXPECT_EQ(input->Receive(sample.get()), VFW_E_INVALIDMEDIATYPE);
  // Released before the stop, so that the allocator has its buffer back.
  sample = {};
  graph.stop();
  EXPECT_EQ(shownIn(), clip.shown);
}

TEST_F(Graph, AFlushFreesAWaitingSampleAndStartsTheStreamAfresh) {
  WriterGraph graph(output, clip.type);
  require(graph.control->Pause());
  // A paused filter holds a delivery until it runs or is flushed, so this needs a thread of its
  // own. Without launch::async the call might be put off until get() and wait_for would not report
  // a timeout.
  auto waiting = std::async(std::launch::async, [&] { return graph.deliver(clip.samples[0]); });
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
  require(graph.pin->BeginFlush());
  EXPECT_EQ(waiting.get(), S_FALSE);
  require(graph.pin->EndFlush());

  // An end of stream that arrives during a pause is reported only once the filter runs. The second
  // flush then cancels that end, so the samples after it are recorded as a new stream, without the
  // one that the first flush threw out.
  require(graph.pin->EndOfStream());
  EXPECT_EQ(graph.countEvents(EC_COMPLETE), 0);
  graph.run();
  EXPECT_EQ(graph.waitForEnd(), EC_COMPLETE);
  require(graph.pin->BeginFlush());
  require(graph.pin->EndFlush());
  for (const Bytes& sample : clip.samples) require(graph.deliver(sample));
  graph.stop();
  EXPECT_EQ(shownIn(), clip.shown);
}

TEST_F(Graph, AThousandStateChangesAgainstAPushingSourceEndInAWholeFile) {
  WriterGraph graph(output, clip.type, painter(/*endless=*/true));
  constexpr int kCycles = 1000;
  // The two conditions give four orders of calls. Cycle 0 pauses before running and again in
  // between, cycle 1 only runs, cycle 2 pauses first, and cycle 3 pauses in between. Each ends in
  // a stop while the source is still pushing.
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    if (cycle % 2 == 0) require(graph.control->Pause());
    graph.run();
    if (cycle % 3 == 0) {
      require(graph.control->Pause());
      graph.run();
    }
    if (cycle == kCycles - 1) Sleep(200);  // the last run's file is the one read, so it is given time to take frames
    graph.stop();
  }
  // A run that a stop cut short before its first frame says so, and leaves the file of the last that had one.
  EXPECT_THAT(takeMessages(), testing::Each(testing::StartsWith("VEXO DICOM Writer Error: No frame was recorded")));
  // How many frames the last run gets depends on timing, so the expected picture is worked out
  // from the count. With 8 frames and 3 samples the last is sample 7 % 3 = 1, which holds only if
  // no frame was lost or repeated.
  const int frames = framesOf();
  dir.run("dcm2pnm +F " + std::to_string(frames) + " out.dcm last");
  EXPECT_EQ(toDibRows(fromPnm(dir.read("last")), RowOrder::bottomUp), clip.samples[(frames - 1) % clip.samples.size()]);
}

TEST_F(Graph, ARunThatCannotStartSaysSo) {
  WriterGraph graph(output);
  EXPECT_EQ(graph.filter->Run(0), VFW_E_NOT_CONNECTED);
  require(graph.connect(clip.type));
  const CompressionRecord presetQuality{FMT_JPEG_444, -3, 0};
  // The setting itself is accepted, and only Run finds that it cannot be used. Both failed runs
  // give the same message, though their result codes differ.
  require(graph.as<IFilterInfoDisp>()->SetCompression(&presetQuality));
  EXPECT_TRUE(FAILED(graph.filter->Run(0)));
  const std::string message = "VEXO DICOM Writer Error: Error starting the stream";
  EXPECT_THAT(takeMessages(), ElementsAre(message, message));
}

TEST_F(Graph, ARunThatFailsWhileStoppedLeavesTheFilterReadyForAnother) {
  WriterGraph graph(dir.path("missing/out.dcm"), clip.type);
  EXPECT_EQ(graph.filter->Run(0), E_FAIL);
  EXPECT_THAT(takeMessages(), ElementsAre(testing::HasSubstr("Invalid file path")));
  // S_OK shows that the filter is really stopped, because a filter in a run or a pause answers
  // S_FALSE to a new name.
  ASSERT_EQ(graph.writer->put_OutputFileName(bstr(output).get()), S_OK);

  require(graph.control->Pause());
  // This sample arrives before Run and has to wait. It must come through as the file's one frame
  // and not be lost when the filter starts.
  auto early = std::async(std::launch::async, [&] { return graph.deliver(clip.samples[0]); });
  EXPECT_EQ(early.wait_for(100ms), std::future_status::timeout);
  graph.run();
  EXPECT_EQ(early.get(), S_OK);
  graph.stop();
  EXPECT_EQ(framesOf(), 1);
}

TEST_F(Graph, ThePinAndTheEnumeratorsKeepTheirContracts) {
  WriterGraph graph(output, clip.type);
  ComPtr<IEnumPins> pins, clone;
  ComPtr<IPin> found;
  require(graph.filter->EnumPins(pins.put()));
  require(pins->Clone(clone.put()));
  // The filter has a single pin, so skipping one leaves nothing for Next. The clone was made
  // before the skip and keeps its own position, so it still finds the pin.
  require(pins->Skip(1));
  EXPECT_EQ(pins->Next(1, found.put(), nullptr), S_FALSE);
  require(clone->Next(1, found.put(), nullptr));
  EXPECT_EQ(found.get(), graph.pin.get());

  AM_MEDIA_TYPE type{};
  require(graph.pin->ConnectionMediaType(&type));
  EXPECT_EQ(Bytes(type.pbFormat, type.pbFormat + type.cbFormat), clip.type.formatBlock);
  EXPECT_EQ(graph.pin->ReceiveConnection(graph.source.Get(), &type), VFW_E_ALREADY_CONNECTED);
  EXPECT_EQ(graph.pin->EndOfStream(), VFW_E_WRONG_STATE);
  graph.run();
  // Even the type in use is declined while the filter runs, since the question is whether a change
  // could be made now.
  EXPECT_EQ(graph.pin->QueryAccept(&type), S_FALSE);
  EXPECT_EQ(graph.pin->Disconnect(), VFW_E_NOT_STOPPED);
  // ConnectionMediaType hands out a copy of the format block that the caller must free. It is
  // freed here because QueryAccept above still needs it.
  CoTaskMemFree(type.pbFormat);
  graph.stop();
  EXPECT_THAT(takeMessages(), ElementsAre(testing::HasSubstr("No frame was recorded")));
}

}  // namespace
}  // namespace vexo::test
