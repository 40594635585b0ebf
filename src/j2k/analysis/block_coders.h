// The tier-1 coding of one picture's code-blocks, on the threads that analyse it and on workers that live only as long
// as this.
//
// Each tile-component's analysis (its producer) opens and quantises its blocks and hands them over; they are coded by
// whichever thread is free, and closed into their bands in the order that one thread analysing the components row by
// row would give: by row, then by component, then in the order in which they came. Each thread codes in a workspace of
// its own, and a block's code depends on nothing but its samples and its request, so the codestream is the same byte
// for byte on any number of threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "j2k/blocks/block_encoder.h"
#include "j2k/codestream/tile.h"
#include "platform/workers.h"

namespace vexo::j2k {

// Threads beyond this pay little, since the analysis of a component stays on one thread, and each costs memory.
inline constexpr int kMostCodingThreads = 8;

// The threads worth using for a picture of so many samples on so many processors, the caller's own among them.
int j2kCodingThreadsFor(int64_t samples, int processors);

class J2kBlockCoders {
 public:
  // `threads` code, the caller's and the producers' among them; with one thread and one producer no thread is started,
  // and in `callerWorkspace` each block is coded and closed beside the next of its stripe, or alone at the stripe's end
  // or when the blocks are finished. Producer 0 runs on the caller's thread and
  // producer p > 0 analyses component p; with one producer, it analyses them all.
  // The workers come from `pool` when there is one.
  J2kBlockCoders(int threads, BlockWorkspace& callerWorkspace, int producers = 1, platform::WorkerPool* pool = nullptr);
  J2kBlockCoders(const J2kBlockCoders&) = delete;
  J2kBlockCoders& operator=(const J2kBlockCoders&) = delete;
  // Drops the blocks that are still waiting and joins the workers.
  ~J2kBlockCoders();

  // Opens the block into a record of its producer's.
  int32_t j2kOpenBlock(J2kBand& band, Pair index, J2kCodeBlock*& block);

  // Codes the block that its producer opened last, now or later, and closes it in its turn. A failure to allocate, here
  // or in a worker, comes out of this call or a later one, and abandons the picture.
  void j2kSubmitBlock(J2kBand& band, const BlockRequest& request);

  // Lets the workers at the blocks submitted so far, which wait until a stripe's are all there.
  void j2kEndStripe();

  // The component has pushed one more row, or all of its rows. With one producer, nothing to note.
  void j2kEndRow(int component);
  void j2kEndProducer(int component);

  // After its own end, a producer codes the blocks of those still analysing, and returns once every producer has ended
  // and no block waits, or the picture is abandoned.
  void j2kCodeForOthers(int component);

  int producers() const { return static_cast<int>(producers_.size()); }

  // Codes and closes all that has been submitted; the producers other than the caller's must have ended.
  void j2kFinishBlocks();

  // Lets the other producers stop after a failure, without waiting for one another.
  void j2kAbandon();
  bool abandoned();

 private:
  struct Job {
    J2kCodeBlock block;
    BlockRequest request;
    J2kBand* band = nullptr;
    int64_t row = 0;
    bool coded = false;
    std::exception_ptr failure;
  };

  struct Producer {
    std::unique_ptr<Job> next = std::make_unique<Job>();
    std::deque<std::unique_ptr<Job>> inFlight;  // in the order of submission
    std::atomic<int64_t> rowsDone = 0;          // written by its producer alone
    BlockWorkspace* workspace = nullptr;
  };

  Producer& producerOf(const J2kBand& band);
  std::unique_ptr<Job> takeSpare();
  // With one thread: holds the block, or codes it beside the one held, and closes both in turn.
  void pairImmediately(Producer& producer);
  void codeWaitingBeside();
  static void code(Job& job, BlockWorkspace& workspace) noexcept;
  // With the lock held: codes `job` with the lock let go meanwhile, and marks it coded.
  void codeUnlocked(Job& job, BlockWorkspace& workspace);
  // With the lock held: codes the first waiting job, or the first two side by side, and marks them coded.
  void codeWaiting(BlockWorkspace& workspace);
  void work(int index);
  // With the lock held, closes the jobs whose turn has come.
  void closeInTurn();
  // With the lock held, codes a waiting job in `workspace`, or else sleeps until something changes.
  void helpOrSleep(BlockWorkspace& workspace);
  void wakeWorkers();
  void wakeProducers();
  // With the lock held.
  void abandon();

  bool immediate_ = true;    // one thread, one producer
  bool shared_ = false;      // several threads: a block waits for whichever is free, its producer among them
  size_t mostInFlight_ = 1;  // for each producer
  std::vector<Producer> producers_;
  std::vector<BlockWorkspace> workspaces_;  // of the producers other than the caller's, then of the workers
  std::vector<std::unique_ptr<Job>> spare_;
  std::unique_ptr<Job> waitingBeside_;  // with one thread, the block that the next of its stripe is to be coded beside

  platform::WorkLock lock_;  // over all of the above once there are threads, and over the codestream's blocks
  platform::WorkSignal jobCame_, changed_;
  std::deque<Job*> waiting_;
  int idleWorkers_ = 0;  // and producers that code for others
  size_t producersLeft_ = 0;
  std::atomic<int> sleepingProducers_ = 0;
  std::atomic<bool> abandoned_ = false;
  bool stopping_ = false;

  std::unique_ptr<platform::WorkerThreads> workers_;  // last, so that nothing can fail after they start
};

}  // namespace vexo::j2k
