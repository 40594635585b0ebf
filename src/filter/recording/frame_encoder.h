// Decides a recording's compression, and turns each sample into the bytes of one frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "dicom/tables/transfer_syntax.h"
#include "filter/recording/jpeg_compressor.h"
#include "filter/recording/video_format.h"
#include "j2k/compress.h"
#include "platform/workers.h"

namespace vexo {

// What some inputs force on the filter's settings: YUV is always JPEG 4:2:2, and 16-bit JPEG always lossless.
CompressionSettings settingsForInput(const VideoFormat& format, CompressionSettings settings);

// The DCM_COMPRESSION_ kind that reaches the file with such settings.
uint32_t compressionKindFor(const VideoFormat& format, const CompressionSettings& settings);

// One lives from the first Run until Stop, so nothing changes the compression within a file. Results are COMPRESSOR_
// codes.
class FrameEncoder {
 public:
  FrameEncoder(VideoFormat format, const CompressionSettings& settings);

  const VideoFormat& format() const { return format_; }
  uint32_t compressionKind() const { return compressionKind_; }
  bool isCompressorBegun() const { return compressor_.begun; }

  int32_t StartStreaming();
  int32_t StopStreaming();

  // The frame is valid until the next call, or for as long as the sample if that is sooner. A short sample is refused.
  int32_t CompressData(std::span<const uint8_t> sample, std::span<const uint8_t>& frame);

  // JPEG 2000 frames are coded several at once on a queue's threads when there are processors for it: so many
  // threads, each coding a frame on `threadsPerFrame` of the processors, and holding so many frames from their copy to
  // their storing. No threads: one processor, or frames too large to hold even one in flight. What the threads may
  // hold at once beside the copies, their workspaces and outputs, and the code of the frames being coded and of those
  // that wait to be stored, is `room`, less what one frame's coding may take at the most; a frame writes at most
  // `mostWritten`. Until a frame is coded, a thread's workspace is taken to keep `keptGuess`, and a frame's coding to
  // take `takenGuess`.
  struct Queueing {
    int threads = 0;
    int frames = 0;
    int threadsPerFrame = 1;
    uint64_t room = 0;
    uint64_t mostWritten = 0;
    uint64_t keptGuess = 0;
    uint64_t takenGuess = 0;
  };
  Queueing queueing() const;

  // The bytes of a sample that make a frame, and room for any frame's code.
  size_t sampleBytes() const { return format_.frameBytes(); }
  size_t codeBytes() const { return buffer_.size(); }

  // As CompressData, into `output` of codeBytes(), on `threads` threads, the caller's among them and the others lent by
  // `pool`, in a workspace that the caller keeps for its next frame; any number of threads may call it at once, each
  // with a workspace of its own.
  int32_t codeFrame(std::span<const uint8_t> sample, std::span<uint8_t> output, size_t& length, J2kWorkspace& workspace,
                    int threads = 1, platform::WorkerPool* pool = nullptr) const;

 private:
  enum class Coder { none, native, jpeg, j2k };

  Coder coder() const;
  J2kRowOrder j2kRowOrder() const;
  int32_t startJpeg();
  void SetJ2KOptions();
  int32_t allocateBuffer(uint64_t size);

  const VideoFormat format_;
  const uint32_t compressionKind_;
  CompressorState compressor_;
  BitmapHeader inputHeader_{};
  BitmapHeader outputHeader_{};
  J2kOptions j2kOptions_{};

  // Sized for the worst frame and not cleared, so that pages which no frame reaches cost no memory.
  std::unique_ptr<uint8_t[]> storage_;
  std::span<uint8_t> buffer_;

  // For CompressData's JPEG 2000 frames, started with the first one and joined when the recording lets the encoder go.
  platform::WorkerPool workers_;
  J2kWorkspace workspace_;
};

}  // namespace vexo
