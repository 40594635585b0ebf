// Timing, memory, and the rows that the topic benchmarks print. A figure counts only beside a peer's from the same run.
#pragma once

#include <functional>
#include <string>

namespace vexo::bench {

inline constexpr int kDefaultRuns = 7;

// The fastest of several runs, which is the one that the rest of the machine disturbed least.
double bestSeconds(const std::function<void()>& work, int runs = kDefaultRuns);

struct Row {
  std::string work;
  double seconds = 0;
  std::string peer;  // empty when there is none
  double peerSeconds = 0;
  std::string note;
};

void printHeading(const std::string& topic);

// The speed column is the peer's time over ours: above 1 we are faster.
void print(const Row& row);

// This process's working set and the most that it has held, in bytes.
struct WorkingSet {
  double current = 0;
  double peak = 0;
};

WorkingSet workingSet();

// The first `cores` processors of the process's affinity mask become the whole of it. Throws when there are fewer.
void narrowAffinity(int cores);

[[gnu::format(gnu_printf, 1, 2)]] std::string format(const char* pattern, ...);

}  // namespace vexo::bench
