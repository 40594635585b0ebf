// What the filter adds: whole recordings through a real graph, beside the bare codec or a bare file copy; and JPEG 2000
// recordings on 1 to 8 cores beside grk_compress in batch mode over the same frames on the same cores.
//
//   recording_bench.exe [WORD...]   the rows that the words pick, each in a process of its own, then a table of the
//                                   JPEG 2000 figures
//   recording_bench.exe row SIZE COMPRESSION PICTURE CORES RUNS [RESULTS]   one row in this process
//
// A word is a size (640x480, 1920x1080, 3840x2160), a compression (uncompressed, jpeg, lossless-jpeg, j2k-10,
// j2k-lossless, or j2k for both), a picture (photo, pan, noise, flat), a number of cores, or runs=N to take the best
// of N runs of each JPEG 2000 cell rather than of as many as fit in kRecordingSeconds. What no word names takes every
// choice; a picture or a number of cores without a compression picks JPEG 2000 alone. Without words on its command line
// the program takes them from the environment variable VEXO_RECORDING_CELLS, so that `VEXO_RECORDING_CELLS="1920x1080
// pan 8" ./run bench recording` runs two cells.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "end_to_end/writer_graph.h"
#include "filter/recording/frame_encoder.h"
#include "peers.h"
#include "platform/file.h"
#include "platform/row_layout.h"
#include "platform/workers.h"
#include "report.h"
#include "support/pictures.h"

namespace vexo::bench {
namespace {

using test::Bytes;
using test::require;

struct Compression {
  const char* key;
  const char* name;
  CompressionRecord settings;
  int frames;  // at 1920x1080, for the codecs that are timed over one recording
};

constexpr Compression kCompressions[] = {{"uncompressed", "uncompressed", {FORMAT_UNCOMPRESSED, 0}, 60},
                                         {"jpeg", "JPEG", {FMT_JPEG_444, kDefaultJpegQuality}, 60},
                                         {"lossless-jpeg", "lossless JPEG", {FMT_JPEG_444, 0}, 40},
                                         {"j2k-10", "JPEG 2000, 10:1", {FMT_J2K, 10}, 0},
                                         {"j2k-lossless", "lossless JPEG 2000", {FMT_J2K, 0}, 0}};

bool isJ2k(const Compression& compression) { return compression.settings.Format == FMT_J2K; }
bool isLossless(const Compression& compression) { return compression.settings.QFactor == 0; }

struct Size {
  const char* key;
  int width, height;
  bool forJ2k, forOthers;  // in the sweep when no size is named
  int peerFrames;          // that grk_compress codes, which a full sweep has the time for
};

constexpr Size kSizes[] = {{"640x480", 640, 480, false, true, 4},
                           {"1920x1080", 1920, 1080, true, true, 4},
                           {"3840x2160", 3840, 2160, true, false, 2}};

enum class Scene { photo, pan, noise, flat };

struct Subject {
  const char* key;
  const char* name;
  Scene scene;
};

constexpr Subject kSubjects[] = {{"photo", "the bench's picture", Scene::photo},
                                 {"pan", "a pan over photographs", Scene::pan},
                                 {"noise", "noise", Scene::noise},
                                 {"flat", "a flat picture", Scene::flat}};

constexpr int kJ2kCores[] = {1, 2, 4, 6, 8};

// A JPEG 2000 frame's cost is the difference of two recordings, Run to Stop, over their difference in frames, so that
// neither the first frame, coded alone, nor Stop's flush of the last ones decides it. One frame recorded before them
// takes the process's first-time costs.
constexpr int kShortRecording = 10, kLongRecording = 40, kWarmUp = 1;
// Unless told how many, a cell repeats its two recordings, and grk_compress its batch as often, while the recordings
// have taken less than this: a disturbance moves the fast cells most, and they get the best of several runs.
constexpr double kRecordingSeconds = 3;
constexpr int kMostRuns = 5;
constexpr int kRuns = 5;  // for the codecs timed over one recording

// Where the recording's file and its data set's temporary value store go, so that a disk does not decide the figures.
constexpr const char* kRamDisk = "/dev/shm";

// The frames that a source delivers, as bottom-up DIB rows: the same picture every frame, or a window that moves
// across a wider picture, a whole width in kFramesAcross frames.
class Frames {
 public:
  static constexpr int kFramesAcross = 80;

  Frames(const Size& size, Scene scene) : width_(size.width), height_(size.height) {
    const int across = scene == Scene::pan ? width_ + width_ * kLongRecording / kFramesAcross : width_;
    test::Picture picture = [&] {
      switch (scene) {
        case Scene::photo: return test::photoPicture(across, height_, 3);
        case Scene::pan: return test::detailedPhotoPicture(across, height_, 3);
        case Scene::noise: return test::noisePicture(across, height_, 3);
        case Scene::flat: break;
      }
      test::Picture flat = test::blankPicture(across, height_, 3);
      for (size_t i = 0; i < flat.samples.size(); ++i) flat.samples[i] = static_cast<uint16_t>(96 + 32 * (i % 3));
      return flat;
    }();
    moves_ = scene == Scene::pan;
    rows_ = toDibRows(picture, test::RowOrder::bottomUp);
    stride_ = static_cast<size_t>(paddedRowBytes(across, 24));
  }

  size_t frameBytes() const { return static_cast<size_t>(paddedRowBytes(width_, 24)) * height_; }

  // A still picture is put in the source's one buffer once, as a capture card would without the processor.
  void paint(int frame, std::span<uint8_t> buffer) const {
    if (!moves_ && frame > 0) return;
    const size_t rowBytes = static_cast<size_t>(paddedRowBytes(width_, 24));
    const size_t left = moves_ ? size_t{3} * (width_ * (frame % kLongRecording) / kFramesAcross) : 0;
    for (int y = 0; y < height_; ++y) {
      std::copy_n(rows_.begin() + static_cast<ptrdiff_t>(stride_ * y + left), rowBytes,
                  buffer.begin() + static_cast<ptrdiff_t>(rowBytes * y));
    }
  }

  Bytes ppm(int frame) const {
    Bytes rows(frameBytes());
    paint(moves_ ? frame : 0, rows);
    return toPnm(test::fromDibRows(rows, width_, height_, 3, 8, test::RowOrder::bottomUp));
  }

  bool moves() const { return moves_; }

 private:
  int width_, height_;
  bool moves_ = false;
  Bytes rows_;
  size_t stride_ = 0;
};

VideoType rgbType(const Size& size) { return videoType(MEDIASUBTYPE_RGB24, BI_RGB, size.width, size.height, 24); }

std::string onCores(int cores) { return cores > 0 ? format(", %d core%s", cores, cores == 1 ? "" : "s") : ""; }

// The host's path as Windows names it, ending in a backslash.
std::string windowsPath(std::string path) {
  std::ranges::replace(path, '/', '\\');
  return "Z:" + path + "\\";
}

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

// Uncompressed, JPEG and lossless JPEG: the best of several recordings of the bench's picture, beside the codec alone
// or, uncompressed, beside writing the same bytes to a file and copying it.
void measureOther(const Size& size, const Compression& compression) {
  const test::ScratchDir dir;
  // The picture itself goes before the recording, so that the peak is the recording's.
  const Bytes sample = toDibRows(test::photoPicture(size.width, size.height, 3), test::RowOrder::bottomUp);
  const int frames = compression.frames * (1920 * 1080 / (size.width * size.height));
  const bool isNative = compression.settings.Format == FORMAT_UNCOMPRESSED;

  const auto painter = [&](int frame, std::span<uint8_t> buffer) {
    if (frame == 0) std::ranges::copy(sample, buffer.begin());
    return frame < frames ? static_cast<long>(sample.size()) : -1;
  };
  Row row{format("%dx%d %s", size.width, size.height, compression.name), INFINITY,
          isNative ? "write, then copy" : "the codec alone", INFINITY};
  double stopSeconds = INFINITY, fileBytes = 0;
  for (int run = 0; run < kRuns; ++run) {
    {
      test::WriterGraph graph(dir.path("out.dcm"), rgbType(size), painter);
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

// What a JPEG 2000 row hands the sweep for its table.
struct J2kFigures {
  double milliseconds = NAN, peerMilliseconds = NAN, peakMegabytes = NAN;
};

struct Recorded {
  double seconds;
  double fileBytes;
};

Recorded recordJ2k(const test::ScratchDir& dir, const Size& size, const Compression& compression, const Frames& frames,
                   int count) {
  const auto painter = [&](int frame, std::span<uint8_t> buffer) {
    if (frame >= count) return -1L;
    frames.paint(frame, buffer);
    return static_cast<long>(frames.frameBytes());
  };
  Recorded recorded{};
  {
    test::WriterGraph graph(dir.path("out.dcm"), rgbType(size), painter);
    require(graph.as<IFilterInfoDisp>()->SetCompression(&compression.settings));
    recorded.seconds = bestSeconds(
        [&] {
          graph.run();
          require(graph.waitForEnd() == EC_COMPLETE ? S_OK : E_FAIL);
          graph.stop();
        },
        1);
  }
  recorded.fileBytes = static_cast<double>(std::filesystem::file_size(dir.path("out.dcm")));
  std::filesystem::remove(dir.path("out.dcm"));
  return recorded;
}

// grk_compress codes the frames that follow the short recording's in one process, each read from a PPM file on the
// RAM disk, and its figure is the mean time a frame that it reports, from the start of its first file to the end of
// its last. Its process inherits this thread's processors.
struct PeerFigures {
  double seconds;
  double frameBytes;
  std::string processors;  // as the host lists them
};

// A lossy peer is asked for 10:1 or, where our quantisation stopped short of that, for the ratio that ours reached,
// so that both write as much.
PeerFigures timeGrk(const test::ScratchDir& dir, const Size& size, const Frames& frames, double ratio, int cores,
                    int runs) {
  dir.run("mkdir in out");
  for (int frame = kShortRecording; frame < kShortRecording + size.peerFrames; ++frame) {
    const std::string name = format("in/%02d.ppm", frame);
    if (frames.moves() || frame == kShortRecording) {
      dir.write(name, frames.ppm(frame));
    } else {
      dir.run(format("ln in/%02d.ppm %s", kShortRecording, name.c_str()));
    }
  }
  const std::string options = ratio == 0 ? "" : format(" -I -r %.2f", ratio);
  const std::string command = format("grk_compress -y in -a out -O j2k -H %d -v%s", cores, options.c_str());
  double seconds = INFINITY;
  for (int run = 0; run < runs; ++run) {
    seconds = std::min(seconds, numberAfter(dir.run(command), "compress time:") / 1e3);
  }
  const double bytes = std::stod(dir.run("cat out/*.j2k | wc -c"));
  std::string processors = dir.run("sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status");
  processors.erase(processors.find_last_not_of("\r\n") + 1);
  return {seconds, bytes / size.peerFrames, processors};
}

// Each recording is the fastest of `runs`, or with 0 of as many as kRecordingSeconds allows.
J2kFigures measureJ2k(const Size& size, const Compression& compression, const Subject& subject, int cores, int runs) {
  narrowAffinity(cores);
  const test::ScratchDir dir(std::filesystem::is_directory(kRamDisk) ? kRamDisk : "/tmp");
  dir.run("mkdir temp");
  const std::string temporary = windowsPath(dir.path("temp"));
  SetEnvironmentVariableA("TMP", temporary.c_str());
  SetEnvironmentVariableA("TEMP", temporary.c_str());
  char chosen[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, chosen);
  if (temporary != chosen) throw std::runtime_error(format("temporary files would go to %s", chosen));

  const Frames frames(size, subject.scene);
  const double before = workingSet().peak;
  recordJ2k(dir, size, compression, frames, kWarmUp);
  Recorded shortOne{INFINITY, 0}, longOne{INFINITY, 0};
  double spent = 0;
  int done = 0;
  while (runs > 0 ? done < runs : done == 0 || (spent < kRecordingSeconds && done < kMostRuns)) {
    for (auto [best, count] : {std::pair{&shortOne, kShortRecording}, std::pair{&longOne, kLongRecording}}) {
      const Recorded recorded = recordJ2k(dir, size, compression, frames, count);
      spent += recorded.seconds;
      if (recorded.seconds < best->seconds) *best = recorded;
    }
    ++done;
  }
  const double peak = workingSet().peak;
  constexpr int kMarginal = kLongRecording - kShortRecording;
  const double frameBytes = (longOne.fileBytes - shortOne.fileBytes) / kMarginal;
  const double ratio = static_cast<double>(frames.frameBytes()) / frameBytes;
  constexpr double kTarget = 10, kShortOfTarget = 1.05;
  const double peerRatio = isLossless(compression) ? 0 : ratio > kTarget * kShortOfTarget ? ratio : kTarget;
  const PeerFigures peer = timeGrk(dir, size, frames, peerRatio, cores, done);

  Row row{format("%dx%d %s, %s%s", size.width, size.height, compression.name, subject.key, onCores(cores).c_str()),
          (longOne.seconds - shortOne.seconds) / kMarginal, format("grk_compress -H %d", cores), peer.seconds};
  row.note = format(
      "%.1f kB a frame (%.1f:1), grk %.1f kB on processors %s; %d frames %.2f s, %d frames %.2f s, best of %d; "
      "peak %.0f MB, %.0f MB before Run",
      frameBytes / 1e3, ratio, peer.frameBytes / 1e3, peer.processors.c_str(), kShortRecording, shortOne.seconds,
      kLongRecording, longOne.seconds, done, peak / 1e6, before / 1e6);
  print(row);
  return {row.seconds * 1e3, peer.seconds * 1e3, peak / 1e6};
}

template <class Choice>
const Choice* find(std::span<const Choice> choices, std::string_view key) {
  const auto found = std::ranges::find_if(choices, [&](const Choice& choice) { return key == choice.key; });
  return found == choices.end() ? nullptr : &*found;
}

// A row in this process: `row SIZE COMPRESSION PICTURE CORES RUNS [RESULTS]`, RUNS 0 for as many as fit. A JPEG 2000
// row writes its figures to RESULTS.
int runRow(std::span<const std::string> words) {
  if (words.size() < 6) return 2;
  const Size* size = find<Size>(kSizes, words[1]);
  const Compression* compression = find<Compression>(kCompressions, words[2]);
  const Subject* subject = find<Subject>(kSubjects, words[3]);
  const int cores = std::atoi(words[4].c_str()), runs = std::atoi(words[5].c_str());
  if (!size || !compression || !subject || runs < 0) return 2;
  if (!isJ2k(*compression)) {
    measureOther(*size, *compression);
    return 0;
  }
  const J2kFigures figures = measureJ2k(*size, *compression, *subject, cores, runs);
  if (words.size() > 6) {
    if (FILE* results = std::fopen(words[6].c_str(), "w")) {
      std::fprintf(results, "%.9g %.9g %.9g\n", figures.milliseconds, figures.peerMilliseconds, figures.peakMegabytes);
      std::fclose(results);
    }
  }
  return 0;
}

struct Selection {
  std::vector<const Size*> sizes;
  std::vector<const Compression*> compressions;
  std::vector<const Subject*> subjects;
  std::vector<int> cores;
  int runs = 0;  // as many as fit
};

bool select(std::span<const std::string> words, Selection& selection) {
  for (const std::string& word : words) {
    if (const Size* size = find<Size>(kSizes, word)) {
      selection.sizes.push_back(size);
    } else if (const Compression* compression = find<Compression>(kCompressions, word)) {
      selection.compressions.push_back(compression);
    } else if (word == "j2k") {
      for (const Compression& each : kCompressions) {
        if (isJ2k(each)) selection.compressions.push_back(&each);
      }
    } else if (const Subject* subject = find<Subject>(kSubjects, word)) {
      selection.subjects.push_back(subject);
    } else if (word.starts_with("runs=") && std::atoi(word.substr(5).c_str()) > 0) {
      selection.runs = std::atoi(word.substr(5).c_str());
    } else if (const int cores = std::atoi(word.c_str()); cores > 0) {
      selection.cores.push_back(cores);
    } else {
      return false;
    }
  }
  const bool onlyJ2k = selection.compressions.empty() && !(selection.subjects.empty() && selection.cores.empty());
  if (selection.compressions.empty()) {
    for (const Compression& each : kCompressions) {
      if (isJ2k(each) || !onlyJ2k) selection.compressions.push_back(&each);
    }
  }
  if (selection.subjects.empty()) {
    for (const Subject& each : kSubjects) selection.subjects.push_back(&each);
  }
  if (selection.cores.empty()) selection.cores.assign(std::begin(kJ2kCores), std::end(kJ2kCores));
  std::ranges::sort(selection.cores);
  selection.cores.erase(std::ranges::unique(selection.cores).begin(), selection.cores.end());
  return true;
}

using CellKey = std::tuple<const Size*, const Compression*, const Subject*, int>;

// The figures as the README's table: a row each for ours and grk_compress's, ms a frame on each number of cores, with
// how many times the fewest cores' speed the most reached; then how many times grk_compress's speed ours is, and our
// peak working set.
void printTable(const Selection& selection, const std::map<CellKey, J2kFigures>& figures) {
  for (const Size* size : selection.sizes) {
    if (std::ranges::none_of(figures, [&](const auto& cell) { return std::get<0>(cell.first) == size; })) continue;
    std::printf("\n| %dx%d, JPEG 2000 |", size->width, size->height);
    for (const int cores : selection.cores) std::printf(" %d core%s |", cores, cores == 1 ? "" : "s");
    std::printf(" %d against %d |\n|---|", selection.cores.back(), selection.cores.front());
    for (size_t column = 0; column <= selection.cores.size(); ++column) std::printf("--:|");
    std::printf("\n");
    for (const Compression* compression : selection.compressions) {
      if (!isJ2k(*compression)) continue;
      for (const Subject* subject : selection.subjects) {
        const auto at = [&](int cores) {
          const auto found = figures.find({size, compression, subject, cores});
          return found == figures.end() ? J2kFigures{} : found->second;
        };
        const std::string label = format("%s, %s", isLossless(*compression) ? "lossless" : "10:1", subject->name);
        // The last column is how many times the first count's figure the last count's is, where `gains` holds.
        const auto line = [&](const char* what, const auto& value, const char* pattern, bool gains) {
          std::string text = format("| %s, %s |", label.c_str(), what);
          for (const int cores : selection.cores) {
            const double figure = value(at(cores));
            text += std::isnan(figure) ? " |" : format(pattern, figure);
          }
          const double gained = value(at(selection.cores.front())) / value(at(selection.cores.back()));
          text += gains && !std::isnan(gained) ? format(" %.1fx |", gained) : " |";
          std::printf("%s\n", text.c_str());
        };
        line(
            "recording", [](const J2kFigures& cell) { return cell.milliseconds; }, " %.1f |", true);
        line(
            "grk_compress", [](const J2kFigures& cell) { return cell.peerMilliseconds; }, " %.1f |", true);
        line(
            "ours against grk_compress",
            [](const J2kFigures& cell) { return cell.peerMilliseconds / cell.milliseconds; }, " %.1fx |", false);
        line(
            "peak working set", [](const J2kFigures& cell) { return cell.peakMegabytes; }, " %.0f MB |", false);
      }
    }
  }
  std::fflush(stdout);
}

int runSweep(std::span<const std::string> words) {
  Selection selection;
  if (!select(words, selection)) {
    std::fprintf(stderr, "recording_bench.exe [SIZE|COMPRESSION|PICTURE|CORES|runs=N...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const std::string self = test::builtFile("recording_bench.exe");
  const bool others = std::ranges::any_of(selection.compressions, [](const auto* each) { return !isJ2k(*each); });
  if (others) {
    printHeading("Recording through a graph, a frame");
    const std::string module = test::builtFile("vxdicwrt.dll");
    print({"loading the DLL, tables included", bestSeconds([&] { FreeLibrary(LoadLibraryA(module.c_str())); })});
  }
  const test::ScratchDir results;
  std::map<CellKey, J2kFigures> figures;
  bool headed = false, failed = false;
  for (const Size& size : kSizes) {
    for (const Compression* compression : selection.compressions) {
      const bool named = std::ranges::find(selection.sizes, &size) != selection.sizes.end();
      if (!(named || (selection.sizes.empty() && (isJ2k(*compression) ? size.forJ2k : size.forOthers)))) continue;
      if (!isJ2k(*compression)) {
        failed |= test::runProgram(self + format(" row %s %s photo 0 1", size.key, compression->key)) != 0;
        continue;
      }
      if (!headed) {
        printHeading("Recording JPEG 2000, the marginal frame");
        headed = true;
      }
      for (const Subject* subject : selection.subjects) {
        for (const int cores : selection.cores) {
          if (cores > platform::usableProcessors()) continue;
          const std::string file = results.path("cell");
          std::filesystem::remove(file);
          const std::string command =
              format(" row %s %s %s %d %d ", size.key, compression->key, subject->key, cores, selection.runs) + file;
          // A cell that fails leaves its place in the table empty, and the others go on.
          if (test::runProgram(self + command) != 0 || !std::filesystem::exists(file)) {
            failed = true;
            continue;
          }
          J2kFigures& cell = figures[{&size, compression, subject, cores}];
          std::sscanf(results.readText("cell").c_str(), "%lf %lf %lf", &cell.milliseconds, &cell.peerMilliseconds,
                      &cell.peakMegabytes);
        }
      }
    }
  }
  if (selection.sizes.empty()) {
    for (const Size& size : kSizes) selection.sizes.push_back(&size);
  }
  std::erase_if(selection.cores, [](int cores) { return cores > platform::usableProcessors(); });
  if (!figures.empty() && !selection.cores.empty()) printTable(selection, figures);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("\n%zu JPEG 2000 cell%s, %.0f s in all\n", figures.size(), figures.size() == 1 ? "" : "s", took.count());
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace vexo::bench

// Each row runs in a process of its own, which is what the peak memory is counted for.
int main(int argc, char** argv) {
  using namespace vexo::bench;
  std::vector<std::string> words(argv + 1, argv + argc);
  if (const char* cells = std::getenv("VEXO_RECORDING_CELLS"); words.empty() && cells) {
    std::istringstream split(cells);
    for (std::string word; split >> word;) words.push_back(word);
  }
  try {
    if (!words.empty() && std::string_view(words[0]) == "row") return runRow(words);
    return runSweep(words);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
