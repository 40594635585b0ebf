// A JPEG 2000 recording on any number of processors: the frames are those of one, in the order they came.
#include "dicom/dataset/attribute_writer.h"
#include "end_to_end/writer_test.h"
#include "support/affinity.h"

namespace vexo::test {
namespace {

uint64_t digestOf(std::span<const uint8_t> bytes, uint64_t digest = 0xCBF29CE484222325) {
  for (const uint8_t byte : bytes) digest = (digest ^ byte) * 0x100000001B3;  // 64-bit FNV-1a
  return digest;
}

class Cores : public WriterTest {
 protected:
  // The source pushes the clip as fast as the filter takes it.
  void record(const Clip& frames, const CompressionRecord& settings) {
    WriterGraph graph(output, frames.type, [&](int frame, std::span<uint8_t> buffer) {
      if (frame == std::ssize(frames.samples)) return -1L;
      std::ranges::copy(frames.samples[frame], buffer.begin());
      return static_cast<long>(frames.samples[frame].size());
    });
    require(graph.as<IFilterInfoDisp>()->SetCompression(&settings));
    graph.run();
    ASSERT_EQ(graph.waitForEnd(), EC_COMPLETE);
    graph.stop();
  }

  // Of every frame's bytes in turn, and of the attributes' tags.
  uint64_t digestOfFile() const {
    CDicomDataSet file;
    EXPECT_EQ(file.LoadDS(output.c_str(), 0), DCM_SUCCESS);
    uint64_t digest = digestOf({});
    for (auto* element = file.GetFirstElement(nullptr, FALSE, FALSE); element;
         element = file.GetNextElement(element, FALSE, FALSE)) {
      digest = digestOf({reinterpret_cast<const uint8_t*>(&element->tag), sizeof element->tag}, digest);
    }
    DicomElement* pixelData = file.FindChildElement(nullptr, TAG_PIXEL_DATA);
    Bytes frame(1 << 20);
    for (uint32_t index = 0; index < file.GetFrameCount(pixelData); ++index) {
      auto size = static_cast<uint32_t>(frame.size());
      EXPECT_EQ(file.ReadFrameBytes(pixelData, index, frame.data(), &size), DCM_SUCCESS);
      digest = digestOf(std::span(frame).first(size), digest);
    }
    return digest;
  }
};

// The digests are those of the encoder that coded one frame at a time, in a data set that has Patient Orientation and
// Laterality.
TEST_F(Cores, EveryCountOfProcessorsStoresTheFramesOfOneInTheirOrder) {
  const Clip frames = makeClip(Input::rgb, 200, 150, 12);
  const std::pair<CompressionRecord, uint64_t> cases[] = {{{FMT_J2K, 0}, 0x2F65D8BD1B3CD2DD},
                                                          {{FMT_J2K, 10}, 0xBCCD30DA15AADFBD}};
  for (const auto& [settings, digest] : cases) {
    for (const int cores : {1, 2, 3, 8}) {
      const NarrowedAffinity narrowed(cores);
      if (!narrowed) continue;
      record(frames, settings);
      ASSERT_EQ(framesOf(), 12);
      EXPECT_EQ(digestOfFile(), digest) << settings.QFactor << ", " << cores << " processors";
    }
  }
}

// Frames are coded after their samples are let go, and still every one is in the data set once the stream is complete.
TEST_F(Cores, AtTheEndOfTheStreamTheDataSetHoldsEveryFrame) {
  dcmSetMemoryMode(DCM_MEMORY_GLOBAL);
  const Clip frames = makeClip(Input::rgb, 320, 240, 16);
  CDicomDataSet own;
  WriterGraph graph(output, frames.type, [&](int frame, std::span<uint8_t> buffer) {
    if (frame == std::ssize(frames.samples)) return -1L;
    std::ranges::copy(frames.samples[frame], buffer.begin());
    return static_cast<long>(frames.samples[frame].size());
  });
  require(graph.writer->SetDicomDS(reinterpret_cast<LONG_PTR>(&own), 0, /*autoSave=*/FALSE, FALSE));
  require(graph.writer->put_CompressionFormat(COMP_LOSSLESSJPEG2000));
  graph.run();
  ASSERT_EQ(graph.waitForEnd(), EC_COMPLETE);
  EXPECT_EQ(own.GetFrameCount(nullptr), 16u);
  graph.stop();
  EXPECT_EQ(own.GetFrameCount(nullptr), 16u);
}

}  // namespace
}  // namespace vexo::test
