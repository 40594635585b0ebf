// The JPEG codec on one frame, on one thread, beside tjbench and dcmcjpeg.
#include <stdexcept>

#include "jpeg/buffer_codec.h"
#include "jpeg/dicom_wrapper.h"
#include "peers.h"
#include "report.h"

namespace vexo::bench {
namespace {

using test::Bytes;
using test::Picture;

constexpr int kRuns = 40;

// Codes one picture into buffers that stay, as a recording does.
class Codec {
 public:
  // The negative height marks the rows as top-down, which matches the order that toDibRows is
  // asked for. The stream gets twice the raw size, as noisy pictures can grow when coded.
  explicit Codec(const Picture& picture)
      : header_{sizeof header_, picture.width, -picture.height, 1, static_cast<WORD>(picture.channels * picture.bits)},
        rows_(toDibRows(picture, test::RowOrder::topDown)),
        decoded_(rows_.size()),
        stream_(2 * rows_.size()) {}

  // The length of the last saved stream in bytes, or 0 before the first save.
  uint32_t size() const { return size_; }

  double timeSaving(int32_t format, int32_t quality) {
    return time([&] {
      // size_ goes in as the room in the buffer and comes back as the coded length. Without this
      // reset the second run would be offered only as much room as the first one used.
      size_ = static_cast<uint32_t>(stream_.size());
      return fltSaveBufferCMP(rows_.data(), &header_, stream_.data(), &size_, quality, 0, format, nullptr, 0);
    });
  }

  // Decodes what the last timeSaving left in stream_, so a save must come first. The header's
  // height is negative, and negating it again passes the plain row count.
  double timeLoading() {
    return time([&] {
      return fltLoadBufferCMP(stream_.data(), size_, decoded_.data(), FLT_FORMAT_DETECT, header_.biWidth,
                              -header_.biHeight, header_.biBitCount, nullptr, 0);
    });
  }

 private:
  static double time(const std::function<int32_t()>& call) {
    return bestSeconds(
        [&] {
          if (call() != SUCCESS) throw std::runtime_error("the codec failed");
        },
        kRuns);
  }

  BITMAPINFOHEADER header_;
  // The order matters: the constructor sizes decoded_ and stream_ from rows_, which must be
  // initialised before them.
  Bytes rows_, decoded_, stream_;
  uint32_t size_ = 0;
};

void benchBaseline(const Picture& picture) {
  const test::ScratchDir dir;
  dir.write("in.ppm", toPnm(picture));
  Codec codec(picture);
  for (const auto& [sampling, ours] : {std::pair{"444", FMT_JPEG_444}, {"422", FMT_JPEG_422}}) {
    // The peer's quality 100 - factor scales the same tables by the same amount.
    for (const int factor : {25, 5}) {
      // The two initialisers run from left to right, so the loading decodes the stream that the
      // saving has just made with this factor.
      const double saving = codec.timeSaving(ours, factor), loading = codec.timeLoading();
      // Factor 25 is compared with quality 75, and factor 5 with quality 95.
      const TjbenchFigures peer = runTjbench(dir, tjbenchCommand("in.ppm", 100 - factor, sampling, true));
      print({format("encode baseline %s, factor %d", sampling, factor), saving, "tjbench", peer.saving,
             format("%u KB against %.0f", codec.size() / 1000, peer.size / 1000)});
      print({format("decode baseline %s, factor %d", sampling, factor), loading, "tjbench", peer.loading});
    }
  }
}

void benchLossless(const Picture& picture, const char* name) {
  const test::ScratchDir dir;
  dir.write("in.dcm", test::DicomWrapper::wrapPixels(picture));
  // This run also writes out.dcm, whose size the print below reads.
  const double peer = timeLosslessJpegPeer(dir, "in.dcm", "out.dcm");
  Codec codec(picture);
  // The quality value selects lossless coding here, though the format is the one that the baseline
  // rows use too.
  const double saving = codec.timeSaving(FMT_JPEG_444, FLT_QUALITY_LOSSLESS);
  print({format("encode lossless %s", name), saving, kLosslessJpegPeer, peer,
         format("%u KB against %zu", codec.size() / 1000, dir.read("out.dcm").size() / 1000)});
  print({format("decode lossless %s", name), codec.timeLoading()});
}

}  // namespace
}  // namespace vexo::bench

int main() {
  using namespace vexo::bench;
  for (const auto& [width, height] : {std::pair(640, 480), {1920, 1080}}) {
    printHeading(format("JPEG, %dx%d", width, height));
    const Picture colour = vexo::test::photoPicture(width, height, 3);
    benchBaseline(colour);
    benchLossless(colour, "24-bit");
    // This picture gets no baseline rows, as baseline JPEG holds 8-bit samples.
    benchLossless(vexo::test::photoPicture(width, height, 1, 16), "16-bit gray");
  }
}
