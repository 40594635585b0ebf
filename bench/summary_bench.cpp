// One table of every compression that a recording offers, at two frame sizes: the recording path's frame encoder on
// one frame, beside a peer that does the same work in the same run. JPEG 2000 rows are run on 1, 2, 4 and 8 cores,
// the process's affinity mask narrowed to them, beside grk_compress on as many threads.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "end_to_end/programs.h"
#include "filter/recording/frame_encoder.h"
#include "jpeg/dicom_wrapper.h"
#include "peers.h"
#include "platform/file.h"
#include "report.h"
#include "support/pictures.h"

namespace vexo::bench {
namespace {

using test::Bytes;

// Selects the runner in measure's switch, so a new kind needs a case there.
enum class PeerKind { fileWrite, tjbench, losslessJpeg, j2k };

struct Compression {
  const char* name;
  CompressionSettings settings;
  PeerKind peer;
};

// A row's process gets its compression as an index into this table. QFactor depends on the format:
// runJpegPeer subtracts it from 100 to get the peer's quality, while for JPEG 2000 the 10 is the
// ratio in the row's name.
constexpr Compression kCompressions[] = {
    {"uncompressed", {.Format = FORMAT_UNCOMPRESSED}, PeerKind::fileWrite},
    {"JPEG", {.Format = FMT_JPEG_444, .QFactor = kDefaultJpegQuality}, PeerKind::tjbench},
    {"lossless JPEG", {.Format = FORMAT_LOSSLESS_JPEG}, PeerKind::losslessJpeg},
    {"JPEG 2000, 10:1", {.Format = FMT_J2K, .QFactor = 10}, PeerKind::j2k},
    {"lossless JPEG 2000", {.Format = FORMAT_LOSSLESS_J2K}, PeerKind::j2k}};

struct Size {
  int width, height;
};

constexpr Size kSizes[] = {{640, 480}, {1920, 1080}};
// The 0 is a marker, not a count: measure then leaves the affinity mask alone and puts no core
// count in the row's name.
constexpr int kCores[] = {1, 2, 4, 8}, kAllCores[] = {0};
constexpr int kRuns = 10, kLoadRuns = 5;

// The process that writes the inputs and those that read them both build names here, so they
// agree: 640 by 480 with "rows" gives frame-640x480.rows.
std::string inputName(const Size& size, const char* extension) {
  return format("frame-%dx%d.%s", size.width, size.height, extension);
}

// The bottom-up DIB rows that a capture filter delivers, and the same picture as each peer reads it.
void writeInputs(const test::ScratchDir& dir) {
  for (const Size& size : kSizes) {
    const test::Picture picture = test::photoPicture(size.width, size.height, 3);
    dir.write(inputName(size, "rows"), toDibRows(picture, test::RowOrder::bottomUp));
    dir.write(inputName(size, "ppm"), toPnm(picture));
    dir.write(inputName(size, "dcm"), test::DicomWrapper::wrapPixels(picture));
  }
}

// Read into a buffer of exactly its size, so that the working set holds nothing more than the input.
Bytes readInput(const std::string& name) {
  const platform::File file(name.c_str(), {});
  // A file that did not open gets -1 too, so both failures end in the one throw below. An empty
  // file passes.
  const int64_t size = file ? platform::fileSize(file.get()) : -1;
  if (size < 0) throw std::runtime_error("cannot read " + name);
  Bytes bytes(static_cast<size_t>(size));
  // A short read differs from the size and throws, so a partly filled buffer is never returned.
  if (platform::readFile(file.get(), bytes.data(), static_cast<uint32_t>(size)) != size) {
    throw std::runtime_error("cannot read " + name);
  }
  return bytes;
}

// The defaults carry meaning: infinite seconds lose to any finite time in runFasterJ2kPeer, and
// NAN megabytes are printed as n/a.
struct Figures {
  std::string peer;
  double seconds = INFINITY;
  double bytes = 0;
  double megabytes = NAN;  // unknown
};

Figures runOurs(const Size& size, const CompressionSettings& settings, const Bytes& sample, Bytes& output) {
  // Taken with the sample already loaded and the encoder not yet built, so the growth covers the
  // encoder and its work but not the input. The peak belongs to the whole process, so measure has
  // to call this before it runs a peer.
  const WorkingSet before = workingSet();
  // A positive height means bottom-up rows in a Windows bitmap header, which is the order that
  // writeInputs stored. The last two values are one plane and 24 bits a pixel.
  const BitmapHeader header{{sizeof(BITMAPINFOHEADER), size.width, size.height, 1, 24}};
  FrameEncoder encoder({VideoSubtype::rgb24, header}, settings);
  if (encoder.StartStreaming() != COMPRESSOR_OK) throw std::runtime_error("the encoder refused the settings");
  std::span<const uint8_t> frame;
  // Starting the stream is outside the timing. Every run encodes the same sample, and frame is
  // left viewing the result of the last one.
  Figures ours{.seconds = bestSeconds(
                   [&] {
                     if (encoder.CompressData(sample, frame) != COMPRESSOR_OK) {
                       throw std::runtime_error("the encoder failed");
                     }
                   },
                   kRuns)};
  ours.megabytes = (workingSet().peak - before.current) / 1e6;
  ours.bytes = static_cast<double>(frame.size());
  // A span owns nothing, so the bytes are copied while the encoder still exists. The peak has been
  // read by now, so this copy does not count towards it.
  output.assign(frame.begin(), frame.end());
  return ours;
}

// The native frame, written to a new file in one call. It runs in this process, so it has no memory figure.
Figures runFileWrite(const test::ScratchDir& dir, const Bytes& frame) {
  const std::string name = dir.path("plain");
  // Opening the file is part of the timed work. createAlways empties the file left by the run
  // before, so the ten runs do the same job.
  const double seconds = bestSeconds(
      [&] {
        const platform::File file(
            name.c_str(), {.access = platform::Access::write, .disposition = platform::Disposition::createAlways});
        if (platform::writeFile(file.get(), frame.data(), static_cast<uint32_t>(frame.size())) !=
            static_cast<int64_t>(frame.size())) {
          throw std::runtime_error("cannot write " + name);
        }
      },
      kRuns);
  return {"file write", seconds, static_cast<double>(frame.size())};
}

// The peer's quality 100 - factor scales the same tables by the same amount.
Figures runJpegPeer(const test::ScratchDir& dir, const std::string& input, int factor) {
  // A factor of 10 asks for quality 90. The same command is run once for time and size and again
  // for peak memory.
  const std::string command = tjbenchCommand(input, 100 - factor, "444", false);
  const TjbenchFigures peer = runTjbench(dir, command);
  return {format("tjbench -q %d", 100 - factor), peer.saving, peer.size, peakMegabytesOf(dir, command)};
}

Figures runLosslessJpeg(const test::ScratchDir& dir, const std::string& input) {
  const double seconds = timeLosslessJpegPeer(dir, input, "out.dcm");
  // The braces evaluate from left to right, so the size is read from the timed run's out.dcm
  // before the memory run names that file again.
  return {kLosslessJpegPeer, seconds, static_cast<double>(dir.read("out.dcm").size()),
          peakMegabytesOf(dir, format("%s %s out.dcm", kLosslessJpegPeer, input.c_str()))};
}

// Lossy peers are asked for the size that ours reached. On one core the faster of the two, else grk_compress on as
// many threads.
Figures runFasterJ2kPeer(const test::ScratchDir& dir, const std::string& input, bool lossless, double ratio,
                         int cores) {
  // A ratio of 0 stands for lossless in the calls below.
  const double peerRatio = lossless ? 0 : ratio;
  Figures faster;
  // Both strings are named variables so that the c_str() pointers in withThreads stay valid
  // through the loop.
  const std::string name = format("grk_compress -H %d", cores), command = name + " -v";
  const J2kPeer withThreads[] = {{name.c_str(), command.c_str(), "compress time:"}};
  for (const J2kPeer& peer : cores == 1 ? std::span<const J2kPeer>(kJ2kPeers) : std::span(withThreads)) {
    const double seconds = timeJ2kPeer(dir, peer, input, peerRatio);
    // A slower peer is dropped here, before the further run that would measure its memory. The
    // first finite time beats the infinite default.
    if (seconds >= faster.seconds) continue;
    // The size is read straight after this peer's timing, before another run can write peer.j2k.
    faster = {peer.name, seconds, static_cast<double>(dir.read("peer.j2k").size()),
              peakMegabytesOf(dir, j2kPeerCommand(peer, input, peerRatio))};
  }
  return faster;
}

std::string megabytes(double value) { return std::isnan(value) ? "n/a" : format("%.1f", value); }

// Runs in a process of its own, so that the peak memory is this row's alone. With `cores` above 0, on that many.
void measure(const std::string& inputs, const Size& size, const Compression& compression, int cores) {
  // Comes first so that the encoder is built under the narrowed mask. Windows passes the mask on
  // to child processes, so the peer's programs are held to the same cores.
  if (cores > 0) narrowAffinity(cores);
  const Bytes sample = readInput(inputs + "/" + inputName(size, "rows"));
  Bytes frame;
  const Figures ours = runOurs(size, compression.settings, sample, frame);

  const test::ScratchDir dir;
  const std::string picture = inputs + "/" + inputName(size, "ppm");
  Figures peer;
  switch (compression.peer) {
    case PeerKind::fileWrite: peer = runFileWrite(dir, frame); break;
    case PeerKind::tjbench: peer = runJpegPeer(dir, picture, compression.settings.QFactor); break;
    case PeerKind::losslessJpeg: peer = runLosslessJpeg(dir, inputs + "/" + inputName(size, "dcm")); break;
    case PeerKind::j2k: {
      const bool lossless = compression.settings.Format == FORMAT_LOSSLESS_J2K;
      // Passes the ratio that our frame really reached, not the nominal 10, so that both sides aim
      // at one size.
      peer = runFasterJ2kPeer(dir, picture, lossless, static_cast<double>(sample.size()) / ours.bytes, cores);
    }
  }
  // A 640 by 480 picture has 640 * 480 * 3 = 921,600 bytes of pixels, so a frame of 100,000 bytes
  // prints as 9.2:1.
  const std::string ratio = format("%.1f:1", static_cast<double>(sample.size()) / ours.bytes);
  const std::string name = cores > 0 ? format("%s, %d core%s", compression.name, cores, cores == 1 ? "" : "s")
                                     : std::string(compression.name);
  std::printf("| %-28s | %4dx%-4d | %8.2f | %-17s | %8.2f | %5.2f | %8.0f | %8.0f | %6s | %8s | %8s |\n", name.c_str(),
              size.width, size.height, ours.seconds * 1e3, peer.peer.c_str(), peer.seconds * 1e3,
              peer.seconds / ours.seconds, ours.bytes / 1e3, peer.bytes / 1e3, ratio.c_str(),
              megabytes(ours.megabytes).c_str(), megabytes(peer.megabytes).c_str());
  std::fflush(stdout);
}

// LoadLibrary alone, each time after FreeLibrary has unloaded the DLL.
double loadSeconds(const std::string& module) {
  double best = INFINITY;
  for (int run = 0; run < kLoadRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const HMODULE loaded = LoadLibraryA(module.c_str());
    // The clock is read before the check and FreeLibrary, so unloading is not timed. Taking the
    // best drops a slow first load from disk.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!loaded) throw std::runtime_error("cannot load " + module);
    FreeLibrary(loaded);
    best = std::min(best, seconds);
  }
  return best;
}

// The program plays two parts. With four arguments it measures one row: the inputs' directory, an
// index into kSizes, an index into kCompressions and the number of cores; both indices must be in
// range. Otherwise it writes the inputs, starts itself once for each row and prints the text
// around them.
int summarise(int argc, char** argv) {
  if (argc == 5) {
    measure(argv[1], kSizes[std::atoi(argv[2])], kCompressions[std::atoi(argv[3])], std::atoi(argv[4]));
    return 0;
  }
  // Has to last until the loop is done, because the rows' processes read their pictures from it.
  const vexo::test::ScratchDir inputs;
  writeInputs(inputs);
  std::printf(
      "\n| compression                  | frame     | ours, ms | peer              | peer, ms | speed | ours, kB | "
      "peer, kB |"
      "  ratio | ours, MB | peer, MB |\n"
      "|---|---|--:|---|--:|--:|--:|--:|--:|--:|--:|\n");
  // Flushed before the first child starts, or a buffered heading could come out after the rows.
  std::fflush(stdout);
  const std::string self = vexo::test::builtFile("summary_bench.exe");
  for (size_t compression = 0; compression < std::size(kCompressions); ++compression) {
    const bool j2k = kCompressions[compression].peer == PeerKind::j2k;
    for (size_t size = 0; size < std::size(kSizes); ++size) {
      // JPEG 2000 gets four rows at each size and the others one: 2 * 2 * 4 + 3 * 2 * 1 = 22 rows
      // in all.
      for (const int cores : j2k ? std::span<const int>(kCores) : std::span(kAllCores)) {
        // Size goes before compression here, the order in which the four-argument branch reads
        // them.
        if (vexo::test::runProgram(
                format("%s %s %zu %zu %d", self.c_str(), inputs.path().c_str(), size, compression, cores)) != 0) {
          // One failed row ends the whole run, without the load time or the notes.
          return 1;
        }
      }
    }
  }
  std::printf("\nLoading vxdicwrt.dll: %.2f ms, the best of %d calls of LoadLibrary, each after FreeLibrary.\n\n",
              loadSeconds(vexo::test::builtFile("vxdicwrt.dll")) * 1e3, kLoadRuns);
  std::printf(
      "Speed is the peer's time over ours: above 1 we are faster. Uncompressed, ours puts the rows in Pixel Data's "
      "order and the peer writes those bytes to a new file. tjbench and the JPEG 2000 peers report their own coding "
      "time; dcmcjpeg's is its whole run less that of dcmconv copying the same file.\n"
      "The ratio is our frame's, against its pixels. At 10:1 JPEG 2000 may take a tenth, and its fixed quantisation "
      "stops short of that on this picture; the peer is asked for the size that ours reached.\n"
      "Our memory is the growth of the working set in the row's own process; a peer's is its whole process at its "
      "peak.\n");
  return 0;
}

}  // namespace
}  // namespace vexo::bench

int main(int argc, char** argv) {
  try {
    return vexo::bench::summarise(argc, argv);
  } catch (const std::exception& error) {
    // In a row's process this reports the reason, and the exit code of 1 is what stops the
    // parent's loop.
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
