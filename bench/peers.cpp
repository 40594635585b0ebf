/*
 * Builds command lines for other codecs, runs them in a scratch directory and turns what they
 * print into seconds and sizes. Programs that report their own coding time have it parsed from
 * their output by numberAfter, and the best of a few runs counts. DICOM tools are timed from
 * outside instead, less the time of a plain dcmconv.
 */
#include "peers.h"

#include <algorithm>
#include <cstdlib>

#include "report.h"

namespace vexo::bench {
namespace {

constexpr int kPeerRuns = 5;

}  // namespace

// A label without a number after it gives 0, because strtod then converts nothing.
double numberAfter(const std::string& text, const std::string& label, size_t from) {
  const size_t at = text.find(label, from);
  return at == std::string::npos ? NAN : std::strtod(text.c_str() + at + label.size(), nullptr);
}

double peakMegabytesOf(const test::ScratchDir& dir, const std::string& command) {
  dir.run("/usr/bin/time -f %M -o .peak " + command);
  // GNU time reports units of 1024 bytes, so 100,000 becomes 102.4 megabytes.
  return std::stod(dir.readText(".peak")) * 1024 / 1e6;
}

std::string tjbenchCommand(const std::string& input, int quality, const char* sampling, bool decodes) {
  return format("tjbench %s %d -subsamp %s -fastupsample -nowrite -benchtime 0.1 -warmup 0.02%s", input.c_str(),
                quality, sampling, decodes ? "" : " -componly");
}

TjbenchFigures runTjbench(const test::ScratchDir& dir, const std::string& command) {
  TjbenchFigures best;
  for (int run = 0; run < kPeerRuns; ++run) {
    const std::string output = dir.run(command);
    // A rate of 50 frames a second becomes 0.02 s. With best as the first argument, std::min keeps
    // it when the figure is NaN, so a missing label changes nothing.
    best.saving = std::min(best.saving, 1 / numberAfter(output, "Frame rate:"));
    const size_t decoding = output.find("Decompress");
    if (decoding != std::string::npos) {
      // The search starts at "Decompress" because the same label stands earlier, in the
      // compression's figures.
      best.loading = std::min(best.loading, 1 / numberAfter(output, "Frame rate:", decoding));
    }
    best.size = numberAfter(output, "Output image size:");
  }
  return best;
}

double timeDicomPeer(const test::ScratchDir& dir, const std::string& command, const std::string& input,
                     const std::string& output, int runs) {
  // Each side is the best of its own runs: 0.5 s against 0.2 s for dcmconv leaves 0.3 s. Where the
  // coding is very short, noise can bring the difference to zero or below.
  return bestSeconds([&] { dir.run(format("%s %s %s", command.c_str(), input.c_str(), output.c_str())); }, runs) -
         bestSeconds([&] { dir.run(format("dcmconv %s copy.dcm", input.c_str())); }, runs);
}

double timeLosslessJpegPeer(const test::ScratchDir& dir, const std::string& input, const std::string& output) {
  return timeDicomPeer(dir, kLosslessJpegPeer, input, output);
}

// Irreversible coding to the rate, or the peers' default, which is lossless.
std::string j2kPeerCommand(const J2kPeer& peer, const std::string& input, double ratio) {
  // A ratio of 10 gives "-I -r 10.000000".
  const std::string options = ratio == 0 ? "" : format("-I -r %f", ratio);
  return format("%s -i %s -o peer.j2k %s", peer.command, input.c_str(), options.c_str());
}

double timeJ2kPeer(const test::ScratchDir& dir, const J2kPeer& peer, const std::string& input, double ratio) {
  double best = INFINITY;
  for (int run = 0; run < kPeerRuns; ++run) {
    const std::string log = dir.run(j2kPeerCommand(peer, input, ratio));
    // The peers report milliseconds. If the label never appears, the result stays infinite.
    best = std::min(best, numberAfter(log, peer.timeLabel) / 1e3);
  }
  return best;
}

}  // namespace vexo::bench
