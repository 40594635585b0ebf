// The independent programs that ours is timed against, run on the host as black boxes, and what they report.
#pragma once

#include <cmath>
#include <string>

#include "report.h"
#include "support/scratch_dir.h"

namespace vexo::bench {

// The number that follows the first `label` at or after `from`; NaN when there is none.
double numberAfter(const std::string& text, const std::string& label, size_t from = 0);

// The most memory that the command's process held, in megabytes, from one more run of it.
double peakMegabytesOf(const test::ScratchDir& dir, const std::string& command);

// tjbench codes a PPM in memory on one thread. It gives a mean, so it gets several short runs, and its chroma is
// replicated on decoding as ours is.
struct TjbenchFigures {
  double saving = INFINITY;
  double loading = INFINITY;  // stays infinite without decoding
  double size = 0;
};

std::string tjbenchCommand(const std::string& input, int quality, const char* sampling, bool decodes);
TjbenchFigures runTjbench(const test::ScratchDir& dir, const std::string& command);

// `command input output`, the best of `runs`. A DICOM peer is a whole program, so the time in which dcmconv starts
// and copies the same file is taken off.
double timeDicomPeer(const test::ScratchDir& dir, const std::string& command, const std::string& input,
                     const std::string& output, int runs = kDefaultRuns);

inline constexpr const char* kLosslessJpegPeer = "dcmcjpeg +e1";
double timeLosslessJpegPeer(const test::ScratchDir& dir, const std::string& input, const std::string& output);

// A JPEG 2000 peer's time is the one that it reports for its coding, without its start-up and the reading of its
// input. Each codes on one thread into peer.j2k, to a compression `ratio`:1, or without loss where that is 0.
struct J2kPeer {
  const char* name;
  const char* command;
  const char* timeLabel;
};

inline constexpr J2kPeer kJ2kPeers[] = {{"opj_compress", "opj_compress", "encode time:"},
                                        {"grk_compress -H 1", "grk_compress -H 1 -v", "compress time:"}};

std::string j2kPeerCommand(const J2kPeer& peer, const std::string& input, double ratio);
double timeJ2kPeer(const test::ScratchDir& dir, const J2kPeer& peer, const std::string& input, double ratio);

}  // namespace vexo::bench
