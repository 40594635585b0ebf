#include "filter/recording/frame_queue.h"

#include <algorithm>
#include <mutex>

#include "filter/recording/jpeg_compressor.h"

namespace vexo {

FrameQueue::FrameQueue(int threads, int frames, size_t sampleBytes, size_t outputBytes, Coder coder)
    : sampleBytes_(sampleBytes), outputBytes_(outputBytes), coder_(std::move(coder)), places_(std::max(frames, 1)) {
  workers_ = std::make_unique<platform::WorkerThreads>(std::max(threads, 1), [this](int thread) { work(thread); });
}

FrameQueue::~FrameQueue() {
  {
    const std::lock_guard held(lock_);
    stopping_ = true;
  }
  added_.wakeAll();
  workers_.reset();
}

bool FrameQueue::isFull() {
  const std::lock_guard held(lock_);
  return adds_ - takes_ == places_.size();
}

// Only the adding thread changes a free place, so its buffers are made without the lock.
void FrameQueue::add(std::span<const uint8_t> sample) {
  Place& place = placeOf(adds_);
  // Not cleared, so that pages which no frame reaches cost no memory.
  if (!place.sample) place.sample.reset(new uint8_t[sampleBytes_]);
  if (!place.output) place.output.reset(new uint8_t[outputBytes_]);
  std::copy_n(sample.begin(), std::min(sample.size(), sampleBytes_), place.sample.get());
  {
    const std::lock_guard held(lock_);
    ++adds_;
  }
  added_.wakeOne();
}

bool FrameQueue::takeOldest(bool wait, const Store& store) {
  Place* oldest = nullptr;
  {
    const std::lock_guard held(lock_);
    if (takes_ == adds_) return false;
    oldest = &placeOf(takes_);
    while (!oldest->coded) {
      if (!wait) return false;
      coded_.wait(lock_);
    }
  }
  // No thread writes to a coded place until it is taken.
  store(oldest->code, {oldest->output.get(), oldest->length});
  const std::lock_guard held(lock_);
  oldest->coded = false;
  ++takes_;
  return true;
}

void FrameQueue::drop() {
  const std::lock_guard held(lock_);
  starts_ = adds_;
  while (coding_ > 0) coded_.wait(lock_);
  for (Place& place : places_) place.coded = false;
  takes_ = adds_;
}

void FrameQueue::work(int thread) {
  const std::lock_guard held(lock_);
  for (;;) {
    while (!stopping_ && starts_ == adds_) added_.wait(lock_);
    if (stopping_) return;
    Place& place = placeOf(starts_++);
    ++coding_;
    lock_.unlock();
    size_t length = 0;
    int32_t code = COMPRESSOR_NO_MEMORY;  // of a coder that throws
    try {
      code = coder_(thread, {place.sample.get(), sampleBytes_}, {place.output.get(), outputBytes_}, length);
    } catch (...) {
    }
    lock_.lock();
    place.code = code;
    place.length = code == COMPRESSOR_OK ? length : 0;
    place.coded = true;
    --coding_;
    coded_.wakeAll();
  }
}

}  // namespace vexo
