// What the filter adds: whole recordings through a real graph, beside the bare codec or a bare file copy.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>

#include "end_to_end/writer_graph.h"
#include "filter/recording/frame_encoder.h"
#include "peers.h"
#include "platform/file.h"
#include "platform/workers.h"
#include "report.h"
#include "support/pictures.h"

namespace vexo::bench {
namespace {

using test::Bytes;
using test::require;

struct Compression {
  const char* name;
  CompressionRecord settings;
  int frames;  // at 1920x1080
};

// JPEG 2000 codes frames until Stop, so its recordings are timed from Run to Stop, over enough frames for every core.
constexpr Compression kCompressions[] = {{"uncompressed", {FORMAT_UNCOMPRESSED, 0}, 60},
                                         {"JPEG", {FMT_JPEG_444, kDefaultJpegQuality}, 60},
                                         {"lossless JPEG", {FMT_JPEG_444, 0}, 40},
                                         {"JPEG 2000, 10:1", {FMT_J2K, 10}, 30},
                                         {"lossless JPEG 2000", {FMT_J2K, 0}, 30}};
constexpr int kJ2kCores[] = {1, 2, 4, 8};

bool isJ2k(const Compression& compression) { return compression.settings.Format == FMT_J2K; }

struct Size {
  int width, height;
};

constexpr Size kSizes[] = {{640, 480}, {1920, 1080}};
constexpr int kRuns = 5;

void writeAndCopy(const test::ScratchDir& dir, const Bytes& sample, int frames) {
  {
    const platform::File file(dir.path("plain").c_str(),
                              {.access = platform::Access::write, .disposition = platform::Disposition::createAlways});
    for (int frame = 0; frame < frames; ++frame) {
      platform::writeFile(file.get(), sample.data(), static_cast<uint32_t>(sample.size()));
    }
  }
  CopyFileA(dir.path("plain").c_str(), dir.path("copy").c_str(), FALSE);
}

void codeOnly(const Size& size, const CompressionRecord& settings, const Bytes& sample, int frames) {
  const BitmapHeader header{{sizeof(BITMAPINFOHEADER), size.width, size.height, 1, 24}};
  FrameEncoder encoder({VideoSubtype::rgb24, header}, {.Format = settings.Format, .QFactor = settings.QFactor});
  encoder.StartStreaming();
  std::span<const uint8_t> coded;
  for (int frame = 0; frame < frames; ++frame) encoder.CompressData(sample, coded);
}

// With `cores` above 0, on that many, beside grk_compress given as many threads for one frame.
void measure(const Size& size, const Compression& compression, int cores) {
  if (cores > 0) narrowAffinity(cores);
  const test::ScratchDir dir, peerDir;
  // The picture itself goes before the recording, so that the peak is the recording's.
  const Bytes sample = [&] {
    const test::Picture picture = test::photoPicture(size.width, size.height, 3);
    if (cores > 0) peerDir.write("picture.ppm", toPnm(picture));
    return toDibRows(picture, test::RowOrder::bottomUp);
  }();
  const int frames = compression.frames * (1920 * 1080 / (size.width * size.height));
  const bool isNative = compression.settings.Format == FORMAT_UNCOMPRESSED;
  const bool untilStop = isNative || isJ2k(compression);

  // The source has one buffer, so the picture is put there once, as a capture card would without the processor.
  const auto painter = [&](int frame, std::span<uint8_t> buffer) {
    if (frame == 0) std::ranges::copy(sample, buffer.begin());
    return frame < frames ? static_cast<long>(sample.size()) : -1;
  };
  const std::string onCores = cores > 0 ? format(", %d core%s", cores, cores == 1 ? "" : "s") : "";
  Row row{format("%dx%d %s%s", size.width, size.height, compression.name, onCores.c_str()), INFINITY,
          isNative ? "write, then copy" : "the codec alone", INFINITY};
  double stopSeconds = INFINITY, fileBytes = 0;
  for (int run = 0; run < kRuns; ++run) {
    {
      test::WriterGraph graph(dir.path("out.dcm"), videoType(MEDIASUBTYPE_RGB24, BI_RGB, size.width, size.height, 24),
                              painter);
      require(graph.as<IFilterInfoDisp>()->SetCompression(&compression.settings));
      const double streaming =
          bestSeconds([&] { graph.run(), require(graph.waitForEnd() == EC_COMPLETE ? S_OK : E_FAIL); }, 1);
      const double stopping = bestSeconds([&] { graph.stop(); }, 1);
      row.seconds = std::min(row.seconds, (streaming + (untilStop ? stopping : 0)) / frames);
      stopSeconds = std::min(stopSeconds, stopping);
      fileBytes = static_cast<double>(std::filesystem::file_size(dir.path("out.dcm")));
    }
    dir.run("rm -f *");
    const auto peer = [&] {
      isNative ? writeAndCopy(dir, sample, frames) : codeOnly(size, compression.settings, sample, frames);
    };
    row.peerSeconds = std::min(row.peerSeconds, bestSeconds(peer, 1) / frames);
    dir.run("rm -f *");
  }
  row.note = format("%.0f kB a frame, Stop %.2f ms a frame%s, peak %.0f MB", fileBytes / frames / 1e3,
                    stopSeconds / frames * 1e3, untilStop ? " (included)" : "", workingSet().peak / 1e6);
  if (cores > 0) {
    const std::string name = format("grk_compress -H %d", cores), command = name + " -v";
    const double ratio = compression.settings.QFactor == 0 ? 0 : sample.size() / (fileBytes / frames);
    const double seconds =
        timeJ2kPeer(peerDir, {name.c_str(), command.c_str(), "compress time:"}, "picture.ppm", ratio);
    row.note += format(", %s %.2f ms (%.2fx)", name.c_str(), seconds * 1e3, seconds / row.seconds);
  }
  print(row);
}

}  // namespace
}  // namespace vexo::bench

// Each row runs in a process of its own, which is what the peak memory is counted for.
int main(int argc, char** argv) {
  using namespace vexo::bench;
  if (argc == 4) {
    measure(kSizes[std::atoi(argv[1])], kCompressions[std::atoi(argv[2])], std::atoi(argv[3]));
    return 0;
  }
  printHeading("Recording through a graph, a frame");
  const std::string module = vexo::test::builtFile("vxdicwrt.dll");
  print({"loading the DLL, tables included", bestSeconds([&] { FreeLibrary(LoadLibraryA(module.c_str())); })});
  for (size_t size = 0; size < std::size(kSizes); ++size) {
    for (size_t compression = 0; compression < std::size(kCompressions); ++compression) {
      const std::string self = vexo::test::builtFile("recording_bench.exe");
      const int allCores[] = {0};
      for (const int cores : isJ2k(kCompressions[compression]) ? std::span<const int>(kJ2kCores) : allCores) {
        if (cores > vexo::platform::usableProcessors()) continue;
        if (vexo::test::runProgram(self + format(" %zu %zu %d", size, compression, cores)) != 0) return 1;
      }
    }
  }
}
