#include "filter/recording/frame_encoder.h"

#include <algorithm>
#include <new>
#include <optional>

#include "filter/recording/native_frame.h"
#include "platform/global_memory.h"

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

// The most that the frames in flight may hold at once, their copies and their threads included. The rest of a
// recording, its graph, source, data set and runtime, takes some sixty-five megabytes more, and a 32-bit process must
// stay under 512; a 64-bit one holds 4K frames for eight cores, at their most, within it. Of the address space that is
// left, the frames take no more than half.
constexpr uint64_t kMostInFlight = sizeof(void*) == 4 ? 380'000'000 : 1'300'000'000;
constexpr uint64_t kMostThreads = 8;

// What the coder keeps for a frame from one to the next, its line stores and block workspaces: some 900 bytes for each
// column of each component, as a band holds a stripe of code-blocks, and less where the picture is shorter than that.
uint64_t workspaceBytes(uint64_t columns, uint64_t samples, uint64_t components) {
  return std::min(900 * columns * components, samples * 4 / 5);
}

// What a frame's every thread after the first holds beside it: the blocks that wait for it, each with its samples and
// code, and its own coder's workspace, which grow with the stripes' width.
uint64_t helperBytes(uint64_t columns) { return 1'100 * columns; }

// Noise codes to the most. Losslessly the coder holds every pass, which noise makes 1.4 times its samples' bytes in the
// code buffers. A lossy frame lets go of the passes that its target cannot hold, and keeps at most some 2.2 times the
// target and a tenth of the frame; but a target near the frame's size keeps every pass, which the fine steps of
// 12-bit coding make 1.9 times it. Lossless noise writes 1.1 times its pixels, and video's code is some 0.65 of the
// frame.
uint64_t mostCodeBytes(uint64_t frame, bool deep, std::optional<uint64_t> target) {
  if (!target) return frame * 155 / 100;
  return std::min(frame * (deep ? 205 : 175) / 100, *target * 22 / 10 + frame / 10);
}
uint64_t mostLosslessBytes(uint64_t frame) { return frame * 120 / 100; }
uint64_t videoCodeBytes(uint64_t frame) { return frame * 65 / 100; }

}  // namespace

FrameEncoder::Queueing FrameEncoder::queueing() const {
  const auto processors = static_cast<uint64_t>(platform::usableProcessors());
  if (coder() != Coder::j2k || processors < 2) return {};
  const uint64_t cores = std::min(processors, kMostThreads);
  const uint64_t frame = sampleBytes(), columns = format_.frameWidth();
  const uint64_t components = format_.header.biBitCount == 24 ? 3 : 1;
  const uint64_t workspace =
      workspaceBytes(columns, uint64_t{columns} * format_.frameHeight() * components, components);
  const bool lossless = compressionKind_ == DCM_COMPRESSION_J2K_LOSSLESS;
  const bool deep = format_.header.biBitCount == 12 || format_.header.biBitCount == 16;
  const uint64_t mostWritten =
      std::min<uint64_t>(codeBytes(), lossless ? mostLosslessBytes(frame) : j2kOptions_.byteTarget);
  // The oldest frame goes on beyond the room when every frame waits for memory, so the room leaves it this much.
  const std::optional<uint64_t> target =
      lossless ? std::nullopt : std::optional<uint64_t>(static_cast<uint64_t>(j2kOptions_.byteTarget));
  const uint64_t mostCode = mostCodeBytes(frame, deep, target);
  const uint64_t reserve = mostCode + mostWritten;
  // What a frame being coded holds beside its copy at the most, and as video's code makes it: that code, in the coder
  // and again in the output until the frame is stored.
  const uint64_t atMost = workspace + reserve;
  const uint64_t videoCode = std::min(videoCodeBytes(frame), mostCode);
  const uint64_t asVideo = workspace + videoCode + std::min(videoCode, mostWritten);
  // So many frames at once, each on so many threads, and some more places whose copies wait, so that a thread which
  // has coded a frame goes on at once, even while an older frame is still being coded. Frames coded wait in their
  // places as their code alone.
  const auto threadsEach = [&](uint64_t frames) { return (cores + frames - 1) / frames; };
  const auto placesFor = [](uint64_t frames) { return frames + std::max<uint64_t>(1, frames * 3 / 8); };
  const auto copiesAndHelpers = [&](uint64_t frames) {
    return placesFor(frames) * frame + frames * (threadsEach(frames) - 1) * helperBytes(columns);
  };
  const auto whole = [&](uint64_t frames, uint64_t each) {
    return copiesAndHelpers(frames) + frames * each + (placesFor(frames) - frames) * mostWritten + reserve;
  };
  // A frame in flight for each core, at its most, where that fits; else as many frames as fit as video makes them,
  // which wait for memory where the picture takes more, each on more cores. Where not even one fits beside its copy,
  // each frame is coded as it comes, on every core, and no copy is made.
  const uint64_t limit = std::min(kMostInFlight, platform::memoryStatus().availableAddressSpace / 2);
  const uint64_t budget = std::min(limit, whole(cores, atMost));
  uint64_t frames = cores;
  while (frames > 0 && whole(frames, asVideo) > budget) --frames;
  if (frames == 0) return {};
  return {.threads = static_cast<int>(frames),
          .frames = static_cast<int>(placesFor(frames)),
          .threadsPerFrame = static_cast<int>(threadsEach(frames)),
          .room = budget - std::min(budget, copiesAndHelpers(frames) + reserve),
          .mostWritten = mostWritten,
          .keptGuess = workspace,
          .takenGuess = videoCode};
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
