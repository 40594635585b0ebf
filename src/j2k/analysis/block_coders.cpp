/*
 * Codes blocks on several threads, yet closes them in an order that does not depend on which
 * thread finishes first. A producer fills its `next` record, and submitting moves that to its
 * `inFlight` queue and, with several threads, to `waiting_` too. Whichever thread takes a waiting
 * job codes it with the lock released and then marks it coded; only producers close jobs, in
 * closeInTurn. An exception from coding is kept in the job and rethrown on a producer's thread
 * when the job's turn comes. With one thread and one producer the queues are bypassed, and blocks
 * are coded in pairs through `waitingBeside_`.
 */
#include "j2k/analysis/block_coders.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace vexo::j2k {
namespace {

// Below this a worker would spend longer starting than coding.
constexpr int64_t kSamplesPerThread = 16 * kMaxBlockSamples;

// Enough that a worker rarely waits for the analysis, and few enough that their samples and codes stay small beside the
// picture's.
constexpr size_t kJobsPerThread = 16;

}  // namespace

// A picture of 40 * kMaxBlockSamples samples is worth 40 / 16 = 2 threads, however many processors
// there are.
int j2kCodingThreadsFor(int64_t samples, int processors) {
  const int64_t worthwhile = std::max<int64_t>(1, samples / kSamplesPerThread);
  return static_cast<int>(std::min<int64_t>({processors, kMostCodingThreads, worthwhile}));
}

J2kBlockCoders::J2kBlockCoders(int threads, BlockWorkspace& callerWorkspace, int producers, platform::WorkerPool* pool)
    : producers_(std::max(producers, 1)) {
  threads = std::clamp(threads, 1, kMostCodingThreads);
  // Producers code too, so they count among the threads: 8 threads with 3 producers need 5
  // helpers, and 2 threads with 3 producers need none.
  const int helpers = std::max(threads - std::ssize(producers_), ptrdiff_t{0});
  immediate_ = threads == 1 && producers_.size() == 1;
  shared_ = threads > 1;
  producersLeft_ = producers_.size();
  mostInFlight_ = kJobsPerThread * threads;
  // Room for as many records as can be in flight, so that handing one back need not allocate.
  spare_.reserve(mostInFlight_ * producers_.size() + 1);

  // Sized once, before pointers to the elements are taken. With 3 producers and 5 helpers there
  // are 7: the first two for producers 1 and 2, the rest for the workers.
  workspaces_.resize(producers_.size() - 1 + helpers);
  for (BlockWorkspace& workspace : workspaces_) workspace.simd = callerWorkspace.simd;
  producers_[0].workspace = &callerWorkspace;
  for (size_t p = 1; p < producers_.size(); ++p) producers_[p].workspace = &workspaces_[p - 1];
  if (helpers == 0) return;
  workers_ = std::make_unique<platform::WorkerThreads>(
      helpers, [this, first = producers_.size() - 1](int index) { work(static_cast<int>(first) + index); }, pool);
}

J2kBlockCoders::~J2kBlockCoders() {
  {
    const std::lock_guard held(lock_);
    // Set under the lock, so that a worker between its test and its wait cannot miss the wake.
    stopping_ = true;
    waiting_.clear();
  }
  jobCame_.wakeAll();
  workers_.reset();
}

J2kBlockCoders::Producer& J2kBlockCoders::producerOf(const J2kBand& band) {
  return producers_.size() == 1 ? producers_[0] : producers_[band.resolution->component->index];
}

int32_t J2kBlockCoders::j2kOpenBlock(J2kBand& band, Pair index, J2kCodeBlock*& block) {
  Producer& producer = producerOf(band);
  const std::lock_guard held(lock_);
  // The pointer is good until the block is submitted. Opening again without submitting uses the
  // same record.
  block = &producer.next->block;
  return j2k::j2kOpenBlock(band, index, *block);
}

void J2kBlockCoders::j2kSubmitBlock(J2kBand& band, const BlockRequest& request) {
  Producer& producer = producerOf(band);
  Job& job = *producer.next;
  job.band = &band;
  job.request = request;
  // The rows finished so far give the row being pushed, which is the block's place in the closing
  // order.
  job.row = producer.rowsDone;
  job.coded = false;
  if (immediate_) return pairImmediately(producer);

  const std::lock_guard held(lock_);
  // Only the owning pointer moves, so `job` still refers to the same record.
  producer.inFlight.push_back(std::exchange(producer.next, takeSpare()));
  if (!j2kBlockHasPasses(job.block, job.request)) {
    code(job, *producer.workspace);
    job.coded = true;
  } else if (shared_) {
    waiting_.push_back(&job);
  } else {
    // One thread's worth of coding but several producers: each codes its own block, without
    // keeping the others from the lock.
    codeUnlocked(job, *producer.workspace);
  }
  closeInTurn();
  if (producer.inFlight.size() < mostInFlight_) return;
  wakeWorkers();
  // Once the picture is abandoned, closeInTurn closes nothing and the queue would never shrink,
  // hence the second condition.
  while (producer.inFlight.size() >= mostInFlight_ && !abandoned_) {
    helpOrSleep(*producer.workspace);
    closeInTurn();
  }
}

std::unique_ptr<J2kBlockCoders::Job> J2kBlockCoders::takeSpare() {
  if (spare_.empty()) return std::make_unique<Job>();
  std::unique_ptr<Job> spare = std::move(spare_.back());
  spare_.pop_back();
  return spare;
}

void J2kBlockCoders::pairImmediately(Producer& producer) {
  if (!waitingBeside_) {
    waitingBeside_ = std::exchange(producer.next, takeSpare());
    return;
  }
  Job &first = *waitingBeside_, &second = *producer.next;
  // `first` stays valid after this, because no spare is taken before the next submission. The
  // second block's record remains the producer's `next` and is simply used again.
  spare_.push_back(std::move(waitingBeside_));
  j2kEncodeBlockPair(*producer.workspace, first.block, first.request, second.block, second.request);
  j2kCloseBlock(*first.band, first.block);
  j2kCloseBlock(*second.band, second.block);
}

void J2kBlockCoders::codeWaitingBeside() {
  if (!waitingBeside_) return;
  Job& job = *waitingBeside_;
  spare_.push_back(std::move(waitingBeside_));
  code(job, *producers_[0].workspace);
  // The exchange clears the failure, since the record is already among the spares and will be used
  // again.
  if (job.failure) std::rethrow_exception(std::exchange(job.failure, nullptr));
  j2kCloseBlock(*job.band, job.block);
}

void J2kBlockCoders::j2kEndStripe() {
  // A stripe with an odd number of blocks leaves one without a partner, which is coded alone here.
  if (immediate_) return codeWaitingBeside();
  if (!shared_) return;
  const std::lock_guard held(lock_);
  wakeWorkers();
}

// Without the lock, which a row would otherwise take from the workers every few microseconds. A producer that has just
// found the row count short may miss this wake, and is woken by the next row or block.
void J2kBlockCoders::j2kEndRow(int component) {
  if (immediate_ || producers_.size() == 1) return;
  producers_[component].rowsDone.fetch_add(1);
  if (sleepingProducers_.load() == 0) return;
  const std::lock_guard held(lock_);
  wakeProducers();
}

void J2kBlockCoders::j2kEndProducer(int component) {
  if (immediate_ || producers_.size() == 1) return;
  const std::lock_guard held(lock_);
  // No row number exceeds this, so the ended component no longer holds back the blocks of others.
  producers_[component].rowsDone.store(INT64_MAX);
  if (--producersLeft_ == 0) jobCame_.wakeAll();
  wakeProducers();
}

void J2kBlockCoders::j2kCodeForOthers(int component) {
  if (immediate_ || producers_.size() == 1) return;
  BlockWorkspace& workspace = *producers_[component].workspace;
  const std::lock_guard held(lock_);
  for (;;) {
    ++idleWorkers_;
    while (!stopping_ && !abandoned_ && waiting_.empty() && producersLeft_ > 0) jobCame_.wait(lock_);
    --idleWorkers_;
    // Without a stop or a failure, an empty queue here means that all producers have ended.
    if (stopping_ || abandoned_ || waiting_.empty()) return;
    codeWaiting(workspace);
    wakeProducers();
  }
}

void J2kBlockCoders::j2kFinishBlocks() {
  if (immediate_) return codeWaitingBeside();
  const std::lock_guard held(lock_);
  wakeWorkers();
  const auto pending = [&] {
    return std::any_of(producers_.begin(), producers_.end(), [](const Producer& p) { return !p.inFlight.empty(); });
  };
  // With several producers, producer 0 must have ended as well: its row count could otherwise hold
  // back the blocks of other components for good.
  for (closeInTurn(); pending() && !abandoned_; closeInTurn()) helpOrSleep(*producers_[0].workspace);
}

void J2kBlockCoders::j2kAbandon() {
  const std::lock_guard held(lock_);
  abandon();
}

// Ends the waits that test `abandoned_`. The loop in work() does not test it and goes on until the
// destructor sets `stopping_`.
void J2kBlockCoders::abandon() {
  abandoned_ = true;
  jobCame_.wakeAll();
  wakeProducers();
}

bool J2kBlockCoders::abandoned() { return abandoned_.load(); }

// An exception must not leave a worker's thread, so it is stored for the producer that closes the
// job.
void J2kBlockCoders::code(Job& job, BlockWorkspace& workspace) noexcept {
  try {
    j2kEncodeBlock(workspace, job.block, job.request);
  } catch (...) {
    job.failure = std::current_exception();
  }
}

void J2kBlockCoders::codeUnlocked(Job& job, BlockWorkspace& workspace) {
  lock_.unlock();
  code(job, workspace);
  lock_.lock();
  // Set with the lock held again, so that whoever sees it also sees the finished code and any
  // failure.
  job.coded = true;
}

void J2kBlockCoders::codeWaiting(BlockWorkspace& workspace) {
  Job& job = *waiting_.front();
  waiting_.pop_front();
  if (waiting_.empty()) return codeUnlocked(job, workspace);
  Job& partner = *waiting_.front();
  waiting_.pop_front();
  lock_.unlock();
  try {
    j2kEncodeBlockPair(workspace, job.block, job.request, partner.block, partner.request);
  } catch (...) {
    // Either block may be incomplete, so both carry the failure.
    job.failure = partner.failure = std::current_exception();
  }
  lock_.lock();
  job.coded = partner.coded = true;
}

void J2kBlockCoders::work(int index) {
  BlockWorkspace& workspace = workspaces_[index];
  const std::lock_guard held(lock_);
  for (;;) {
    ++idleWorkers_;
    while (!stopping_ && waiting_.empty()) jobCame_.wait(lock_);
    --idleWorkers_;
    if (stopping_) return;
    codeWaiting(workspace);
    wakeProducers();
  }
}

void J2kBlockCoders::closeInTurn() {
  while (!abandoned_) {
    // The front that comes first; a producer with nothing in flight may still give a block that comes before it.
    Producer* first = nullptr;
    for (Producer& producer : producers_) {
      // The strict comparison leaves a tie to the lower component.
      if (!producer.inFlight.empty() && (!first || producer.inFlight.front()->row < first->inFlight.front()->row)) {
        first = &producer;
      }
    }
    if (!first) return;
    Job& job = *first->inFlight.front();
    for (const Producer& other : producers_) {
      // A queue with blocks needs no test: its front was compared above, and those behind it come
      // later still.
      if (!other.inFlight.empty()) continue;
      // Suppose an idle producer has finished 3 rows and may yet submit a block of row 3. If its
      // component is lower, that block would precede a job of row 3, so the job waits (3 <= 3). If
      // it is higher, the block would follow, and the job may close (3 < 3 is false).
      const bool before = &other < first ? other.rowsDone <= job.row : other.rowsDone < job.row;
      if (before) return;
    }
    // An uncoded job holds up all that come after it, even those already coded.
    if (!job.coded) return;
    if (job.failure) {
      // Comes before the throw, so that other producers do not go on waiting for a turn that will
      // not come.
      abandon();
      std::rethrow_exception(std::exchange(job.failure, nullptr));
    }
    try {
      j2kCloseBlock(*job.band, job.block);
    } catch (...) {
      abandon();
      throw;
    }
    spare_.push_back(std::move(first->inFlight.front()));
    first->inFlight.pop_front();
    wakeProducers();
  }
}

// Does one piece of work or one sleep and returns. A wake promises nothing, so callers test their
// condition again.
void J2kBlockCoders::helpOrSleep(BlockWorkspace& workspace) {
  if (!waiting_.empty()) return codeWaiting(workspace);
  ++sleepingProducers_;
  changed_.wait(lock_);
  --sleepingProducers_;
}

// As many as the waiting blocks keep busy, each taking two: the others would only wake to sleep again.
void J2kBlockCoders::wakeWorkers() {
  // 5 waiting blocks make 3 pairs at most, so 3 threads are woken, or 2 if only 2 are idle.
  const size_t wanted = std::min<size_t>(idleWorkers_, (waiting_.size() + 1) / 2);
  for (size_t woken = 0; woken < wanted; ++woken) jobCame_.wakeOne();
}

void J2kBlockCoders::wakeProducers() {
  if (sleepingProducers_ > 0) changed_.wakeAll();
}

}  // namespace vexo::j2k
