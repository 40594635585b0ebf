// Timing, and the one table that all benchmarks print into. A figure counts only beside a peer's from the same run.
#pragma once

#include <functional>
#include <string>

namespace vexo::bench {

// The fastest of several runs, which is the one that the rest of the machine disturbed least.
double bestSeconds(const std::function<void()>& work, int runs = 7);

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

[[gnu::format(gnu_printf, 1, 2)]] std::string format(const char* pattern, ...);

}  // namespace vexo::bench
