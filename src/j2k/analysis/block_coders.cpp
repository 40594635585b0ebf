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

int j2kCodingThreadsFor(int64_t samples, int processors) {
  const int64_t worthwhile = std::max<int64_t>(1, samples / kSamplesPerThread);
  return static_cast<int>(std::min<int64_t>({processors, kMostCodingThreads, worthwhile}));
}

J2kBlockCoders::J2kBlockCoders(int threads, BlockWorkspace& callerWorkspace)
    : callerWorkspace_(callerWorkspace), next_(std::make_unique<Job>()) {
  const int helpers = std::clamp(threads, 1, kMostCodingThreads) - 1;
  if (helpers == 0) return;
  mostInFlight_ = kJobsPerThread * (helpers + 1);
  spare_.reserve(mostInFlight_ + 1);
  workspaces_.resize(helpers);
  for (BlockWorkspace& workspace : workspaces_) workspace.simd = callerWorkspace.simd;
  workers_ = std::make_unique<platform::WorkerThreads>(helpers, [this](int index) { work(index); });
}

J2kBlockCoders::~J2kBlockCoders() {
  {
    const std::lock_guard held(lock_);
    stopping_ = true;
    waiting_.clear();
  }
  jobCame_.wakeAll();
  workers_.reset();
}

J2kCodeBlock& J2kBlockCoders::j2kNextBlock() { return next_->block; }

void J2kBlockCoders::j2kSubmitBlock(J2kBand& band, const BlockRequest& request) {
  Job& job = *next_;
  job.band = &band;
  job.request = request;
  job.coded = false;
  if (!workers_) {
    code(job, callerWorkspace_);
    close(job);
    return;
  }

  std::unique_ptr<Job> spare;
  if (!spare_.empty()) {
    spare = std::move(spare_.back());
    spare_.pop_back();
  } else {
    spare = std::make_unique<Job>();
  }
  inFlight_.push_back(std::exchange(next_, std::move(spare)));
  bool idle = false;
  {
    const std::lock_guard held(lock_);
    waiting_.push_back(&job);
    idle = idleWorkers_ > 0;
  }
  if (idle) jobCame_.wakeOne();

  closeCoded();
  while (inFlight_.size() >= mostInFlight_) {
    helpOnce();
    closeCoded();
  }
}

void J2kBlockCoders::j2kFinishBlocks() {
  while (!inFlight_.empty()) {
    helpOnce();
    closeCoded();
  }
}

void J2kBlockCoders::code(Job& job, BlockWorkspace& workspace) noexcept {
  try {
    j2kEncodeBlock(workspace, job.block, job.request);
  } catch (...) {
    job.failure = std::current_exception();
  }
}

void J2kBlockCoders::work(int index) {
  BlockWorkspace& workspace = workspaces_[index];
  const std::lock_guard held(lock_);
  for (;;) {
    ++idleWorkers_;
    while (!stopping_ && waiting_.empty()) jobCame_.wait(lock_);
    --idleWorkers_;
    if (stopping_) return;
    Job& job = *waiting_.front();
    waiting_.pop_front();
    lock_.unlock();
    code(job, workspace);
    lock_.lock();
    job.coded = true;
    if (callerWaits_) jobCoded_.wakeOne();
  }
}

void J2kBlockCoders::close(Job& job) {
  if (job.failure) std::rethrow_exception(std::exchange(job.failure, nullptr));
  j2kCloseBlock(*job.band, job.block);
}

void J2kBlockCoders::closeCoded() {
  while (!inFlight_.empty()) {
    {
      const std::lock_guard held(lock_);
      if (!inFlight_.front()->coded) return;
    }
    std::unique_ptr<Job> job = std::move(inFlight_.front());
    inFlight_.pop_front();
    spare_.push_back(std::move(job));
    close(*spare_.back());
  }
}

void J2kBlockCoders::helpOnce() {
  const std::lock_guard held(lock_);
  if (!waiting_.empty()) {
    Job& job = *waiting_.front();
    waiting_.pop_front();
    lock_.unlock();
    code(job, callerWorkspace_);
    lock_.lock();
    job.coded = true;
    return;
  }
  const Job& front = *inFlight_.front();
  callerWaits_ = true;
  while (!front.coded) jobCoded_.wait(lock_);
  callerWaits_ = false;
}

}  // namespace vexo::j2k
