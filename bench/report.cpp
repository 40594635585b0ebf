/*
 * Measures a piece of work and the process that runs it, and prints the results as aligned text.
 * Timings are kept in seconds and memory in bytes; print turns seconds into milliseconds. The text
 * helper format builds both the comparison column and the error message here.
 */
#include "report.h"

#include <windows.h>
// It needs the declarations above.
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "support/affinity.h"

namespace vexo::bench {

double bestSeconds(const std::function<void()>& work, int runs) {
  double best = INFINITY;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void printHeading(const std::string& topic) {
  std::printf("\n%-46s %9s  %-20s %9s %7s\n", topic.c_str(), "ours, ms", "peer", "peer, ms", "speed");
}

void print(const Row& row) {
  // The two figures take 9 + 1 + 6 + 1 = 17 characters, the width of the %17s below, so a row
  // without a peer pads to the same place and its note stays aligned.
  const std::string comparison =
      row.peer.empty() ? "" : format("%9.2f %6.2fx", row.peerSeconds * 1e3, row.peerSeconds / row.seconds);
  std::printf("  %-44s %9.2f  %-20s %17s  %s\n", row.work.c_str(), row.seconds * 1e3, row.peer.c_str(),
              comparison.c_str(), row.note.c_str());
  std::fflush(stdout);
}

WorkingSet workingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return {static_cast<double>(counters.WorkingSetSize), static_cast<double>(counters.PeakWorkingSetSize)};
}

void narrowAffinity(int cores) {
  // A row runs in a process of its own, which keeps the narrowed mask to its end.
  static std::optional<test::NarrowedAffinity> narrowed;
  // The static object outlives this call, so the mask stays narrowed after the return. The test
  // reads the new object's own success flag.
  if (!narrowed.emplace(cores)) throw std::runtime_error(format("cannot run on %d cores", cores));
}

std::string format(const char* pattern, ...) {
  // Holds 255 characters and the terminator; vsnprintf cuts longer text without an error.
  char text[256];
  va_list arguments;
  va_start(arguments, pattern);
  std::vsnprintf(text, sizeof text, pattern, arguments);
  va_end(arguments);
  return text;
}

}  // namespace vexo::bench
