// What the filter adds: whole recordings through a real graph, beside the bare codec or a bare file copy.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "end_to_end/writer_graph.h"
#include "filter/recording/frame_encoder.h"
#include "platform/file.h"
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

constexpr Compression kCompressions[] = {{"uncompressed", {FORMAT_UNCOMPRESSED, 0}, 60},
                                         {"JPEG", {FMT_JPEG_444, kDefaultJpegQuality}, 60},
                                         {"lossless JPEG", {FMT_JPEG_444, 0}, 40},
                                         {"JPEG 2000, 10:1", {FMT_J2K, 10}, 6},
                                         {"lossless JPEG 2000", {FMT_J2K, 0}, 4}};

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

void measure(const Size& size, const Compression& compression) {
  const test::ScratchDir dir;
  const Bytes sample = toDibRows(test::photoPicture(size.width, size.height, 3), test::RowOrder::bottomUp);
  const int frames = compression.frames * (1920 * 1080 / (size.width * size.height));
  const bool isNative = compression.settings.Format == FORMAT_UNCOMPRESSED;

  // The source has one buffer, so the picture is put there once, as a capture card would without the processor.
  const auto painter = [&](int frame, std::span<uint8_t> buffer) {
    if (frame == 0) std::ranges::copy(sample, buffer.begin());
    return frame < frames ? static_cast<long>(sample.size()) : -1;
  };
  Row row{format("%dx%d %s", size.width, size.height, compression.name), INFINITY,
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
      row.seconds = std::min(row.seconds, (streaming + (isNative ? stopping : 0)) / frames);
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
                    stopSeconds / frames * 1e3, isNative ? " (included)" : "", workingSet().peak / 1e6);
  print(row);
}

}  // namespace
}  // namespace vexo::bench

// Each row runs in a process of its own, which is what the peak memory is counted for.
int main(int argc, char** argv) {
  using namespace vexo::bench;
  if (argc == 3) {
    measure(kSizes[std::atoi(argv[1])], kCompressions[std::atoi(argv[2])]);
    return 0;
  }
  printHeading("Recording through a graph, a frame");
  const std::string module = vexo::test::builtFile("vxdicwrt.dll");
  print({"loading the DLL, tables included", bestSeconds([&] { FreeLibrary(LoadLibraryA(module.c_str())); })});
  for (size_t size = 0; size < std::size(kSizes); ++size) {
    for (size_t compression = 0; compression < std::size(kCompressions); ++compression) {
      const std::string self = vexo::test::builtFile("recording_bench.exe");
      if (vexo::test::runProgram(self + format(" %zu %zu", size, compression)) != 0) return 1;
    }
  }
}
