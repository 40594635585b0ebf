// The tier-1 coding of one picture's code-blocks, on the caller's thread and on workers that live only as long as this.
//
// The analysis opens and quantises each block on the caller's thread and hands it over; it is coded by whichever thread
// is free, and closed into its band on the caller's thread, always in the order in which the blocks came. Each thread
// codes in a workspace of its own, and a block's code depends on nothing but its samples and its request, so the
// codestream is the same byte for byte on any number of threads.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "j2k/blocks/block_encoder.h"
#include "j2k/codestream/tile.h"
#include "platform/workers.h"

namespace vexo::j2k {

// Threads beyond this pay little: the wavelet analysis stays on the caller's thread, and each workspace costs memory.
inline constexpr int kMostCodingThreads = 8;

// The threads worth starting for a picture of so many samples on so many processors, the caller's own among them.
int j2kCodingThreadsFor(int64_t samples, int processors);

class J2kBlockCoders {
 public:
  // With one thread, every block is coded and closed at once in `callerWorkspace`, and no thread is started.
  J2kBlockCoders(int threads, BlockWorkspace& callerWorkspace);
  J2kBlockCoders(const J2kBlockCoders&) = delete;
  J2kBlockCoders& operator=(const J2kBlockCoders&) = delete;
  // Drops the blocks that are still waiting and joins the workers.
  ~J2kBlockCoders();

  // Threads that code, the caller's among them.
  int threads() const { return workers_ ? workers_->count() + 1 : 1; }

  // The record for the next block to open and quantise; the same until it is submitted.
  J2kCodeBlock& j2kNextBlock();

  // Codes that record, now or later, and closes it into its band after all the blocks submitted before it. A worker's
  // std::bad_alloc comes out of this call or of the next.
  void j2kSubmitBlock(J2kBand& band, const BlockRequest& request);

  // Codes and closes all that has been submitted.
  void j2kFinishBlocks();

 private:
  struct Job {
    J2kCodeBlock block;
    BlockRequest request;
    J2kBand* band = nullptr;
    bool coded = false;
    std::exception_ptr failure;
  };

  static void code(Job& job, BlockWorkspace& workspace) noexcept;
  void work(int index);
  void close(Job& job);
  // Closes, in order, the jobs at the front that are coded.
  void closeCoded();
  // Codes a waiting job on the caller's thread, or else waits until one of the workers has coded one.
  void helpOnce();

  BlockWorkspace& callerWorkspace_;
  size_t mostInFlight_ = 1;
  std::unique_ptr<Job> next_;
  std::vector<std::unique_ptr<Job>> spare_;
  std::deque<std::unique_ptr<Job>> inFlight_;  // in the order of submission
  std::vector<BlockWorkspace> workspaces_;     // one per worker

  platform::WorkLock lock_;  // over what follows and the jobs' `coded` and `failure`
  platform::WorkSignal jobCame_, jobCoded_;
  std::deque<Job*> waiting_;
  int idleWorkers_ = 0;
  bool callerWaits_ = false;
  bool stopping_ = false;

  std::unique_ptr<platform::WorkerThreads> workers_;  // last, so that nothing can fail after they start
};

}  // namespace vexo::j2k
