// The JPEG 2000 encoder beside two peers, each on one thread, and beside grk_compress given as many threads as ours.
// A peer's time is the one that it reports for its coding, without its start-up and the reading of its input.
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>

#include "j2k/compress.h"
#include "peers.h"
#include "platform/result.h"
#include "platform/row_layout.h"
#include "report.h"
#include "support/pictures.h"

namespace vexo::bench {
namespace {

class Comparison {
 public:
  explicit Comparison(test::Picture picture)
      : picture_(std::move(picture)), rows_(toDibRows(picture_, test::RowOrder::bottomUp)) {
    dir_.write("in.pnm", toPnm(picture_));
  }

  // A ratio of 0 is lossless. Otherwise the peers are asked for the size that we have reached. Ours codes on one
  // thread; with `threads` above 1 it has that many, and so has the one peer.
  void run(const std::string& work, int ratio, platform::SimdLevel simd = platform::bestSimdLevel(), int threads = 1) {
    const double rawSize = static_cast<double>(picture_.samples.size()) * picture_.bits / 8;
    test::Bytes ours;
    const double seconds = timeOurs(ratio == 0 ? 0 : static_cast<int32_t>(rawSize / ratio), simd, threads, ours);
    dir_.write("ours.j2k", ours);
    const double quality = qualityOf("ours.j2k"), reached = rawSize / static_cast<double>(ours.size());

    const std::string name = format("grk_compress -H %d", threads), command = name + " -v";
    const J2kPeer withThreads[] = {{name.c_str(), command.c_str(), "compress time:"}};
    for (const J2kPeer& peer : threads == 1 ? std::span<const J2kPeer>(kJ2kPeers) : std::span(withThreads)) {
      const double peerSeconds = timeJ2kPeer(dir_, peer, "in.pnm", ratio == 0 ? 0 : reached);
      const double size =
          100 * (static_cast<double>(ours.size()) / static_cast<double>(dir_.read("peer.j2k").size()) - 1);
      const std::string outcome = ratio == 0 ? (std::isinf(quality) ? "exact" : "NOT EXACT")
                                             : format("%.2f dB, %+.2f", quality, quality - qualityOf("peer.j2k"));
      print(
          {work, seconds, peer.name, peerSeconds, format("%.2f:1, size %+.2f%%, %s", reached, size, outcome.c_str())});
    }
  }

 private:
  double timeOurs(int32_t target, platform::SimdLevel simd, int threads, test::Bytes& stream) const {
    const int depth = picture_.channels * picture_.bits;
    J2kOptions options{.lossless = target == 0,
                       .colourTransform = 1,
                       .bytesPerLine = static_cast<int32_t>(paddedRowBytes(picture_.width, depth)),
                       .bitsPerPixel = depth,
                       .width = picture_.width,
                       .height = picture_.height};
    stream.resize(static_cast<size_t>(j2kOutputBound(options)));
    const double seconds = bestSeconds([&] {
      options.byteTarget = target;
      if (j2kCompressFrame(rows_, J2kRowOrder::bottomUp, stream, options, simd, threads, &workers_) != SUCCESS) {
        throw std::runtime_error("the encoder failed");
      }
    });
    stream.resize(options.byteTarget);
    return seconds;
  }

  double qualityOf(const std::string& file) const {
    dir_.run("opj_decompress -i " + file + " -o out.pnm");
    return psnr(test::fromPnm(dir_.read("out.pnm")), picture_);
  }

  test::Picture picture_;
  test::Bytes rows_;
  test::ScratchDir dir_;
  // Kept from frame to frame, as a recording keeps them.
  mutable platform::WorkerPool workers_;
};

// The encoder's fixed quantisation leaves far less than a tenth of a clean picture. With this grain the target decides.
test::Picture withGrain(test::Picture picture) {
  const test::Picture grain = test::noisePicture(picture.width, picture.height, picture.channels, 5);
  for (size_t i = 0; i < picture.samples.size(); ++i) {
    picture.samples[i] = picture.samples[i] * 7 / 8 + grain.samples[i];
  }
  return picture;
}

}  // namespace
}  // namespace vexo::bench

int main() {
  using namespace vexo;
  bench::printHeading("JPEG 2000");
  bench::Comparison small(test::photoPicture(640, 480, 3));
  small.run("640x480 colour, lossless", 0);
  small.run("640x480 colour, 10:1", 10);

  bench::Comparison colour(test::photoPicture(1920, 1080, 3));
  colour.run("1920x1080 colour, lossless", 0);
  colour.run("1920x1080 colour, 10:1", 10);
  colour.run("1920x1080 colour, lossless, without AVX2", 0, platform::SimdLevel::sse2);
  colour.run("1920x1080 colour, 10:1, without AVX2", 10, platform::SimdLevel::sse2);

  bench::Comparison(bench::withGrain(test::photoPicture(1920, 1080, 3))).run("1920x1080 colour with grain, 10:1", 10);

  bench::Comparison gray(test::photoPicture(1024, 1024, 1, 12));
  gray.run("1024x1024 12-bit gray, lossless", 0);
  gray.run("1024x1024 12-bit gray, 10:1", 10);

  bench::printHeading("JPEG 2000 on several threads");
  for (bench::Comparison* comparison : {&small, &colour}) {
    const char* size = comparison == &small ? "640x480" : "1920x1080";
    for (const int ratio : {0, 10}) {
      for (const int threads : {1, 2, 4, 8}) {
        const std::string mode = ratio == 0 ? "lossless" : "10:1";
        comparison->run(bench::format("%s colour, %s, %d threads", size, mode.c_str(), threads), ratio,
                        platform::bestSimdLevel(), threads);
      }
    }
  }
}
