#include "filter/recording/frame_encoder.h"

#include <algorithm>
#include <new>

#include "filter/recording/native_frame.h"

namespace vexo {
namespace {

bool asksForJ2k(const CompressionSettings& settings) {
  return settings.Format == FMT_J2K || settings.Format == FORMAT_LOSSLESS_J2K;
}

int32_t j2kByteTarget(const VideoFormat& format, int32_t ratio) {
  constexpr int64_t kSmallestTarget = 200;
  const auto frameBytes = static_cast<int64_t>(nativeFrameBytes(format));
  return static_cast<int32_t>(std::clamp<int64_t>(frameBytes / ratio, kSmallestTarget, INT32_MAX));
}

}  // namespace

CompressionSettings settingsForInput(const VideoFormat& format, CompressionSettings settings) {
  if (format.header.isYuv()) {
    settings.Format = FMT_JPEG_422;
    settings.Flags = (settings.Flags | SETTING_NOT_SAVED) & ~SETTING_COMPRESSION_OFF;
    if (settings.QFactor < FLT_QUALITY_FINEST) settings.QFactor = kDefaultJpegQuality;
  } else if (format.isVgry() && !asksForJ2k(settings)) {
    settings.QFactor = FLT_QUALITY_LOSSLESS;
  }
  return settings;
}

uint32_t compressionKindFor(const VideoFormat& format, const CompressionSettings& settings) {
  if (format.subtype == VideoSubtype::jpeg) return DCM_COMPRESSION_JPEG;
  if (format.subtype == VideoSubtype::losslessJpeg) return DCM_COMPRESSION_JPEG_LOSSLESS;
  if (format.hasColourPalette()) return DCM_COMPRESSION_NONE;

  const bool lossless = settings.QFactor == FLT_QUALITY_LOSSLESS || settings.Format == FORMAT_LOSSLESS_JPEG ||
                        settings.Format == FORMAT_LOSSLESS_J2K;
  if (asksForJ2k(settings)) return lossless ? DCM_COMPRESSION_J2K_LOSSLESS : DCM_COMPRESSION_J2K;
  const bool asksForJpeg =
      settings.Format == FORMAT_LOSSLESS_JPEG || settings.Format == FMT_JPEG_444 || settings.Format == FMT_JPEG_422;
  // Turning compression off applies to JPEG alone, which hosts may rely on.
  if (!asksForJpeg || (settings.Flags & SETTING_COMPRESSION_OFF)) return DCM_COMPRESSION_NONE;
  return lossless ? DCM_COMPRESSION_JPEG_LOSSLESS : DCM_COMPRESSION_JPEG;
}

FrameEncoder::FrameEncoder(VideoFormat format, const CompressionSettings& settings)
    : format_(std::move(format)), compressionKind_(compressionKindFor(format_, settings)), compressor_{settings} {}

J2kRowOrder FrameEncoder::j2kRowOrder() const {
  return format_.flipRows() ? J2kRowOrder::bottomUp : J2kRowOrder::topDown;
}

FrameEncoder::Coder FrameEncoder::coder() const {
  if (format_.isCompressed()) return Coder::none;
  if (compressionKind_ == DCM_COMPRESSION_NONE) return Coder::native;
  return asksForJ2k(compressor_.settings) ? Coder::j2k : Coder::jpeg;
}

int32_t FrameEncoder::allocateBuffer(uint64_t size) {
  if (size <= INT32_MAX) storage_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (!storage_) return COMPRESSOR_NO_MEMORY;
  buffer_ = {storage_.get(), static_cast<size_t>(size)};
  return COMPRESSOR_OK;
}

int32_t FrameEncoder::startJpeg() {
  // The codec would refuse every frame, so the run is refused instead.
  const bool lossy = compressionKind_ == DCM_COMPRESSION_JPEG;
  if (lossy && !isLossyQuality(compressor_.settings.QFactor)) return COMPRESSOR_BAD_FORMAT;

  inputHeader_ = format_.header;
  // To the codec, bottom-up VGRY has a negative height.
  if (format_.isVgry()) inputHeader_.biHeight = -static_cast<int32_t>(format_.frameHeight());
  int32_t code = CompressGetFormat(compressor_, inputHeader_, &outputHeader_);
  if (code == COMPRESSOR_OK) code = CompressBegin(compressor_, inputHeader_, outputHeader_);
  return code == COMPRESSOR_OK ? allocateBuffer(outputHeader_.biSizeImage) : code;
}

void FrameEncoder::SetJ2KOptions() {
  constexpr int32_t kNoTarget = 0x0FFFFFFF;
  const bool lossless = compressionKind_ == DCM_COMPRESSION_J2K_LOSSLESS;
  j2kOptions_ = {.structSize = sizeof(J2kOptions),
                 .spare1 = 1,
                 .lossless = lossless,
                 .colourTransform = TRUE,
                 .byteTarget = lossless ? kNoTarget : j2kByteTarget(format_, compressor_.settings.QFactor),
                 .bytesPerLine = static_cast<int32_t>(format_.stride()),
                 .bitsPerPixel = format_.header.biBitCount,
                 .spare2 = 1,
                 .spare3 = 1,
                 .width = static_cast<int32_t>(format_.frameWidth()),
                 .height = static_cast<int32_t>(format_.frameHeight()),
                 .spare4 = 3,
                 .losslessCopy = lossless};
}

int32_t FrameEncoder::StartStreaming() {
  switch (coder()) {
    case Coder::none: break;
    case Coder::native: return allocateBuffer(nativeFrameBytes(format_));
    case Coder::jpeg: return startJpeg();
    case Coder::j2k:
      // A negative ratio would squeeze every frame into the smallest target.
      if (compressionKind_ == DCM_COMPRESSION_J2K && compressor_.settings.QFactor < 0) return COMPRESSOR_BAD_FORMAT;
      SetJ2KOptions();
      return allocateBuffer(j2kOutputBound(j2kOptions_));
  }
  return COMPRESSOR_OK;
}

int32_t FrameEncoder::StopStreaming() { return coder() == Coder::jpeg ? CompressEnd(compressor_) : COMPRESSOR_OK; }

int32_t FrameEncoder::CompressData(std::span<const uint8_t> sample, std::span<const uint8_t>& frame) {
  if (coder() != Coder::none && sample.size() < format_.frameBytes()) return COMPRESSOR_BAD_FORMAT;
  switch (coder()) {
    case Coder::none: frame = sample; break;
    case Coder::native:
      packNativeFrame(format_, sample.data(), buffer_.data());
      frame = buffer_;
      break;
    case Coder::jpeg:
      if (const int32_t code = CompressBuffer(compressor_, sample.data(), buffer_, inputHeader_, outputHeader_)) {
        return code;
      }
      frame = buffer_.first(outputHeader_.biSizeImage);
      break;
    case Coder::j2k: {
      J2kOptions options = j2kOptions_;
      if (j2kCompressFrame(sample, j2kRowOrder(), buffer_, options, platform::bestSimdLevel(), 0, &workers_,
                           &workspace_) != SUCCESS) {
        return COMPRESSOR_BAD_FORMAT;
      }
      frame = buffer_.first(options.byteTarget);
    }
  }
  return COMPRESSOR_OK;
}

namespace {

// What the frames in flight may take, so that a 1080p recording stays under 200 MB at its peak: the rest of it, its
// graph, source, data set and runtime, takes some sixty, and the threads some fifteen beside what they count.
constexpr uint64_t kRoom = 115'000'000;
constexpr uint64_t kMostThreads = 8, kMostThreadsPerFrame = 2;

// What a frame being coded holds beside its copy, as video's code makes it, which sizes only the threads; the frames
// coded at once follow what the coder takes. The coder's workspace is some three quarters of a frame, and the code is
// held twice: in the coder, and again until it is stored.
uint64_t codingBytes(uint64_t frame, uint64_t code) { return frame * 75 / 100 + 2 * code; }

// Noise codes to the most: 8-bit samples, whose every pass the coder holds, losslessly or before it cuts to a target,
// to 1.6 times their bytes in its code buffers, and the fine steps of lossy 12-bit coding to 1.9 times. Lossless noise
// writes 1.1 times its pixels.
uint64_t mostCodeBytes(uint64_t frame, bool deep) { return frame * (deep ? 205 : 175) / 100; }
uint64_t mostLosslessBytes(uint64_t frame) { return frame * 120 / 100; }

}  // namespace

FrameEncoder::Queueing FrameEncoder::queueing() const {
  const auto processors = static_cast<uint64_t>(platform::usableProcessors());
  if (coder() != Coder::j2k || processors < 2) return {};
  // Frames at once for video's code, which lossless coding makes some 0.45 of the frame; noise codes fewer of them, as
  // the room finds. One more frame waits, so that a thread that has coded one goes on at once.
  const uint64_t frame = sampleBytes();
  const bool lossless = compressionKind_ == DCM_COMPRESSION_J2K_LOSSLESS;
  const uint64_t code = lossless ? frame * 45 / 100 : j2kOptions_.byteTarget;
  const uint64_t mostWritten =
      std::min<uint64_t>(codeBytes(), lossless ? mostLosslessBytes(frame) : j2kOptions_.byteTarget);
  const bool deep = format_.header.biBitCount == 12 || format_.header.biBitCount == 16;
  const uint64_t reserve = mostCodeBytes(frame, deep) + mostWritten;
  const uint64_t spare = kRoom - std::min(kRoom, frame + reserve);
  const uint64_t fit = std::min({processors, kMostThreads, spare / (frame + codingBytes(frame, code))});
  if (fit < 1) return {};
  // Where fewer frames fit than there are processors, each frame is coded on two: one analyses while the other codes
  // blocks, which nearly halves a lossless frame's time but shortens a lossy one's by only a fifth, as its rate
  // control and analysis weigh more. More would analyse each component on a thread of its own, in line stores that the
  // room does not count.
  const bool twoEach = fit < processors && (lossless || 2 * fit <= processors);
  const uint64_t perFrame = twoEach ? kMostThreadsPerFrame : 1;
  const auto threads = static_cast<int>(std::min(fit, processors / perFrame));
  if (threads < 2) return {};
  // A frame's second thread holds what the room does not count: the blocks that wait for it, each with its samples and
  // code, and its own coder's workspace.
  constexpr uint64_t kHelperBytes = 2'000'000;
  const uint64_t copies = frame * (threads + 1), helpers = kHelperBytes * threads * (perFrame - 1);
  return {threads, threads + 1, static_cast<int>(perFrame), kRoom - std::min(kRoom, copies + helpers + reserve),
          mostWritten};
}

int32_t FrameEncoder::codeFrame(std::span<const uint8_t> sample, std::span<uint8_t> output, size_t& length,
                                J2kWorkspace& workspace, int threads, platform::WorkerPool* pool) const {
  J2kOptions options = j2kOptions_;
  if (j2kCompressFrame(sample, j2kRowOrder(), output, options, platform::bestSimdLevel(), std::max(threads, 1), pool,
                       &workspace) != SUCCESS) {
    return COMPRESSOR_BAD_FORMAT;
  }
  length = static_cast<size_t>(options.byteTarget);
  return COMPRESSOR_OK;
}

}  // namespace vexo
