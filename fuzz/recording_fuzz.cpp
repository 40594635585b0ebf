// A connection's format block and its samples, through a whole recording.
//
// The input is the subtype, the compression choice and the quality, a byte each; the format block's length in two
// bytes; that block; and then the sample, which is sent twice.
#include <cstdlib>

#include "filter/recording/recorder.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vexo;
  constexpr int kSubtypes = static_cast<int>(VideoSubtype::losslessJpeg) + 1;
  constexpr uint64_t kLargestFrame = 1 << 22;

  ByteReader reader({data, size});
  const auto subtype = static_cast<VideoSubtype>(reader.byte() % kSubtypes);
  const CompressionSettings settings{.Format = kCompressionChoices[reader.byte() % kCompressionChoices.size()].format,
                                     .QFactor = reader.byte()};
  const auto format = parseVideoFormat(subtype, reader.take(reader.little<uint16_t>()));
  if (!format || format->frameBytes() > kLargestFrame) return 0;

  Recorder recorder;
  if (recorder.StartStreaming(*format, settingsForInput(*format, settings)) != COMPRESSOR_OK) return 0;
  RecordingFiles files;
  files.outputFileName = platform::createUniqueFile(platform::systemTempDirectory().data(), "FUZ").value();
  if (recorder.LoadDICOMDS(files).outcome != Preparation::ready) std::abort();

  // Whatever the pin accepts must be recordable, and what is recorded must be readable.
  const bool isWhole = !reader.atEnd() && (format->isCompressed() || reader.remaining() >= format->frameBytes());
  // A frame queued for coding on another thread is stored by Stop at the latest.
  for (int sent = 0; sent < 2; ++sent) {
    const SampleResult result = recorder.ProcessSample(reader.rest());
    if ((result == SampleResult::stored || result == SampleResult::queued) != isWhole) std::abort();
  }
  recorder.StopStreaming();
  CDicomDataSet saved;
  if (recorder.save(files.outputFileName.data()).problem != SaveProblem::none) std::abort();
  if (saved.LoadDS(files.outputFileName.data(), 0) != DCM_SUCCESS) std::abort();
  if (saved.GetFrameCount(nullptr) != (isWhole ? 2 : 0)) std::abort();
  platform::deleteFile(files.outputFileName.data());
  return 0;
}
