#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "j2k/analysis/block_coders.h"
#include "j2k/compress.h"
#include "j2k/fixtures.h"
#include "platform/result.h"
#include "platform/workers.h"
#include "support/faults.h"
#include "support/threads.h"

#ifdef _WIN32
#include <windows.h>
// It needs the declarations above.
#include <psapi.h>
#else
#include <sched.h>
#endif

namespace vexo::test {
namespace {

Bytes compress(const Picture& picture, int32_t target, int threads, platform::WorkerPool* pool = nullptr,
               platform::SimdLevel simd = platform::bestSimdLevel(), J2kWorkspace* workspace = nullptr) {
  J2kOptions options = optionsFor(picture, target);
  Bytes stream(static_cast<size_t>(j2kOutputBound(options)));
  EXPECT_EQ(j2kCompressFrame(toDibRows(picture, RowOrder::bottomUp), J2kRowOrder::bottomUp, stream, options, simd,
                             threads, pool, workspace),
            SUCCESS);
  stream.resize(options.byteTarget);
  return stream;
}

uint64_t digestOf(const Bytes& bytes) {
  uint64_t digest = 0xCBF29CE484222325;  // 64-bit FNV-1a
  for (const uint8_t byte : bytes) digest = (digest ^ byte) * 0x100000001B3;
  return digest;
}

// The digests are those of the encoder before it had workers.
TEST(J2kThreads, AnyNumberOfThreadsWritesTheBytesOfOne) {
  struct Case {
    const char* name;
    Picture picture;
    int32_t target;
    uint64_t digest;
  };
  const Case cases[] = {
      {"colour, lossless", photoPicture(413, 301, 3), 0, 0x080EBD430266BA7D},
      {"colour, 10:1", photoPicture(413, 301, 3), 413 * 301 * 3 / 10, 0xA1A2612056F33049},
      {"12-bit gray, lossless", photoPicture(300, 257, 1, 12), 0, 0x4722A96B9952DD83},
      {"16-bit gray, 20:1", noisePicture(150, 200, 1, 16), 150 * 200 * 2 / 20, 0x916C946075FA598D},
      {"two tiles", noisePicture(100001, 3, 1, 8), 0, 0x9B13365349692957},
  };
  for (const Case& known : cases) {
    const Bytes one = compress(known.picture, known.target, 1);
    EXPECT_EQ(digestOf(one), known.digest) << known.name;
    for (const int threads : {2, 3, 8})
      EXPECT_TRUE(compress(known.picture, known.target, threads) == one) << known.name << threads;
    // The components' threads read colour pixels through a kernel of their own, on every level.
    EXPECT_TRUE(compress(known.picture, known.target, 3, nullptr, platform::SimdLevel::sse2) == one) << known.name;
  }
}

// What one picture leaves in the workspace, larger or smaller, reversible or not, changes nothing in the next.
TEST(J2kThreads, AKeptWorkspaceWritesTheBytesOfAFreshOne) {
  const std::pair<Picture, int32_t> pictures[] = {
      {photoPicture(413, 301, 3), 0},     {photoPicture(120, 90, 3), 120 * 90 * 3 / 10},
      {noisePicture(300, 257, 1, 12), 0}, {photoPicture(500, 320, 3), 500 * 320 * 3 / 20},
      {noisePicture(100001, 3, 1, 8), 0}, {photoPicture(64, 48, 3), 0},
  };
  for (const int threads : {1, 3}) {
    J2kWorkspace workspace;
    for (const auto& [picture, target] : pictures) {
      EXPECT_TRUE(compress(picture, target, threads, nullptr, platform::bestSimdLevel(), &workspace) ==
                  compress(picture, target, threads))
          << picture.width << "x" << picture.height << " on " << threads;
    }
  }
}

// Counts what a frame's coding takes, as a recording's frame queue does.
struct CountingBudget final : platform::MemoryBudget {
  uint64_t taken = 0, most = 0;
  void take(uint64_t bytes) override { most = std::max(most, taken += bytes); }
  void giveBack(uint64_t bytes) override { taken -= bytes; }
};

// A frame takes its code from the budget as it grows and gives it all back before the call returns. What it takes
// follows its picture: lossless noise all its code, which is longer than the picture; lossy noise codes every pass, but
// lets go of those that its target cannot hold as they come, so it takes little more than a smooth picture. The bytes
// are those of a call without a workspace.
TEST(J2kThreads, AFrameTakesItsCodeFromTheWorkspacesBudgetAndGivesItAllBack) {
  const Picture noise = noisePicture(400, 300, 3), photo = photoPicture(400, 300, 3);
  constexpr uint64_t kPictureBytes = 400 * 300 * 3;
  constexpr int32_t kTarget = kPictureBytes / 10;
  J2kWorkspace workspace;
  EXPECT_EQ(workspace.keptBytes(), 0u);
  CountingBudget budget;
  workspace.shareBudget(&budget);
  uint64_t kept = 0;
  const auto taken = [&](const Picture& picture, int32_t target, int threads) {
    budget.most = 0;
    EXPECT_TRUE(compress(picture, target, threads, nullptr, platform::bestSimdLevel(), &workspace) ==
                compress(picture, target, threads));
    EXPECT_EQ(budget.taken, 0u);
    kept = std::max(kept, workspace.keptBytes());
    return budget.most;
  };
  EXPECT_LT(taken(photo, kTarget, 1), kTarget);
  EXPECT_LT(taken(noise, kTarget, 1), 4 * kTarget);
  EXPECT_GT(taken(noise, 0, 3), kPictureBytes);
  EXPECT_GT(kept, kPictureBytes / 2);
}

// Colour on eight threads: a thread for each component, and five that only code.
TEST(J2kThreads, APoolLendsTheSameThreadsToEveryFrameAndJoinsThemWhenItGoes) {
  const Picture picture = photoPicture(331, 217, 3);
  const int before = threadsOfProcess();
  {
    platform::WorkerPool pool;
    for (const int32_t target : {0, 331 * 217 * 3 / 10, 0}) {
      EXPECT_TRUE(compress(picture, target, 8, &pool) == compress(picture, target, 1)) << target;
      EXPECT_EQ(pool.size(), 7);
      EXPECT_EQ(threadsOfProcessSettledAt(before + 7), before + 7);
    }
  }
  EXPECT_EQ(threadsOfProcessSettledAt(before), before);
}

TEST(J2kThreads, NoThreadOutlivesACallThatSucceedsOrFails) {
  const Picture picture = photoPicture(130, 90, 3);
  const Bytes rows = toDibRows(picture, RowOrder::bottomUp);
  const Bytes expected = compress(picture, 0, 1);
  const int before = threadsOfProcess();
  Bytes output(expected.size());
  // On three threads the components' own threads code one another's blocks; on four a fourth codes beside them.
  for (const int threads : {3, 4}) {
    const auto compressOnce = [&] {
      J2kOptions options = optionsFor(picture);
      const int32_t code =
          j2kCompressFrame(rows, J2kRowOrder::bottomUp, output, options, platform::bestSimdLevel(), threads);
      EXPECT_EQ(threadsOfProcessSettledAt(before), before);
      return std::pair(code, options.byteTarget);
    };
    const auto check = [](std::pair<int32_t, int32_t> result) { EXPECT_EQ(result, std::pair(ERR_NO_MEMORY, 0)); };
    EXPECT_GT(failEachInTurn(Fault::allocation, compressOnce, check), 50) << threads;
    EXPECT_EQ(output, expected) << threads;
  }
}

// Its threads all started by the first frame, so that every allocation that fails is the encoder's.
TEST(J2kThreads, AFrameThatFailsGivesItsPoolsThreadsBackForTheNext) {
  const Picture picture = photoPicture(130, 90, 3);
  const Bytes rows = toDibRows(picture, RowOrder::bottomUp);
  platform::WorkerPool pool;
  const Bytes expected = compress(picture, 0, 8, &pool);
  Bytes output(expected.size());
  const auto compressOnce = [&] {
    J2kOptions options = optionsFor(picture);
    const int32_t code =
        j2kCompressFrame(rows, J2kRowOrder::bottomUp, output, options, platform::bestSimdLevel(), 8, &pool);
    EXPECT_EQ(pool.size(), 7);
    return std::pair(code, options.byteTarget);
  };
  const auto check = [](std::pair<int32_t, int32_t> result) { EXPECT_EQ(result, std::pair(ERR_NO_MEMORY, 0)); };
  EXPECT_GT(failEachInTurn(Fault::allocation, compressOnce, check), 50);
  EXPECT_EQ(output, expected);
}

#ifdef _WIN32
// The rest of a recording takes some sixty of its hundred megabytes: its frames, its data set and its graph.
TEST(J2kThreads, AnHdFrameOnEveryThreadStaysWithinItsShareOfTheRecordingsMemory) {
  constexpr double kShare = 30e6;
  const Picture picture = photoPicture(1920, 1080, 3);
  const Bytes rows = toDibRows(picture, RowOrder::bottomUp);
  for (const int32_t target : {0, 1920 * 1080 * 3 / 10}) {
    J2kOptions options = optionsFor(picture, target);
    Bytes output(static_cast<size_t>(j2kOutputBound(options)), 1);
    PROCESS_MEMORY_COUNTERS before{}, after{};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
    ASSERT_EQ(j2kCompressFrame(rows, J2kRowOrder::bottomUp, output, options, platform::bestSimdLevel(),
                               j2k::kMostCodingThreads),
              SUCCESS);
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
    // At least the growth: an earlier peak may hide this call's.
    const double growth = static_cast<double>(after.PeakWorkingSetSize) - static_cast<double>(before.WorkingSetSize);
    std::printf("%d-bit, target %d: at most %.1f MB\n", static_cast<int>(8 * sizeof(void*)), target, growth / 1e6);
    EXPECT_LT(growth, kShare) << target;
  }
}
#endif

TEST(J2kThreads, TheThreadsFollowTheProcessorsAndThePictureUpToACap) {
  struct Case {
    int64_t samples;
    int processors, threads;
  };
  for (const Case& known : {Case{1920 * 1080 * 3, 1, 1}, Case{1920 * 1080 * 3, 3, 3}, Case{1920 * 1080 * 3, 64, 8},
                            Case{640 * 480, 15, 4}, Case{64 * 64, 15, 1}}) {
    EXPECT_EQ(j2k::j2kCodingThreadsFor(known.samples, known.processors), known.threads) << known.samples;
  }
}

TEST(J2kThreads, TheProcessorsAreThoseOfTheAffinityMask) {
#ifdef _WIN32
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  const DWORD_PTR first = process & (~process + 1);
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), first));
  EXPECT_EQ(platform::usableProcessors(), 1);
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
  EXPECT_EQ(platform::usableProcessors(), std::popcount(process));
#else
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &all)) ++cpu;
  CPU_SET(cpu, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(platform::usableProcessors(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(platform::usableProcessors(), CPU_COUNT(&all));
#endif
}

}  // namespace
}  // namespace vexo::test
