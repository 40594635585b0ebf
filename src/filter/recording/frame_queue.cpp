#include "filter/recording/frame_queue.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>

#include "filter/recording/jpeg_compressor.h"

namespace vexo {

FrameQueue::FrameQueue(int threads, int frames, size_t sampleBytes, size_t outputBytes, Coder coder,
                       SlotCount slotCount)
    : sampleBytes_(sampleBytes),
      outputBytes_(outputBytes),
      coder_(std::move(coder)),
      slotCount_(std::move(slotCount)),
      places_(std::max(frames, 1)),
      outputs_(std::max(threads, 1)) {
  for (int slot = std::ssize(outputs_) - 1; slot >= 0; --slot) freeSlots_.push_back(slot);
  slotsAllowed_ = std::clamp(slotCount_(0), 1, static_cast<int>(outputs_.size()));
  workers_ = std::make_unique<platform::WorkerThreads>(std::max(threads, 1), [this](int) { work(); });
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

// Only the adding thread changes a free place, so its buffer is made without the lock.
void FrameQueue::add(std::span<const uint8_t> sample) {
  Place& place = placeOf(adds_);
  // Not cleared, so that pages which no frame reaches cost no memory.
  if (!place.sample) place.sample.reset(new uint8_t[sampleBytes_]);
  std::copy_n(sample.begin(), std::min(sample.size(), sampleBytes_), place.sample.get());
  {
    const std::lock_guard held(lock_);
    ++adds_;
  }
  added_.wakeOne();
}

// With the lock held.
void FrameQueue::freeSlot(Place& place) {
  if (place.slot >= 0) {
    freeSlots_.insert(std::ranges::upper_bound(freeSlots_, place.slot, std::greater()), place.slot);
  }
  place.slot = -1;
  place.coded = false;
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
  // No thread writes to a coded place, or to its slot, until it is taken.
  const uint8_t* output = oldest->length > 0 ? outputs_[oldest->slot].get() : nullptr;
  store(oldest->code, {output, oldest->length});
  {
    const std::lock_guard held(lock_);
    freeSlot(*oldest);
    ++takes_;
  }
  added_.wakeAll();
  return true;
}

void FrameQueue::drop() {
  {
    const std::lock_guard held(lock_);
    starts_ = adds_;
    while (coding_ > 0) coded_.wait(lock_);
    for (Place& place : places_) freeSlot(place);
    takes_ = adds_;
  }
  added_.wakeAll();
}

void FrameQueue::work() {
  const std::lock_guard held(lock_);
  for (;;) {
    const auto slotsHeld = [&] { return static_cast<int>(outputs_.size() - freeSlots_.size()); };
    while (!stopping_ && (starts_ == adds_ || slotsHeld() >= slotsAllowed_)) added_.wait(lock_);
    if (stopping_) return;
    Place& place = placeOf(starts_++);
    place.slot = freeSlots_.back();
    freeSlots_.pop_back();
    std::unique_ptr<uint8_t[]>& output = outputs_[place.slot];
    ++coding_;
    lock_.unlock();
    size_t length = 0;
    uint64_t heldBytes = 0;
    int32_t code = COMPRESSOR_NO_MEMORY;  // of a coder that throws, or of no output buffer
    try {
      // Not cleared, as a place's sample is not.
      if (!output) output.reset(new uint8_t[outputBytes_]);
      code = coder_(place.slot, {place.sample.get(), sampleBytes_}, {output.get(), outputBytes_}, length, heldBytes);
    } catch (...) {
    }
    lock_.lock();
    place.code = code;
    place.length = code == COMPRESSOR_OK ? length : 0;
    place.coded = true;
    // The output's pages that a frame wrote stay with its slot.
    mostHeld_ = std::max(mostHeld_, heldBytes + length);
    const int allowed = std::clamp(slotCount_(mostHeld_), 1, static_cast<int>(outputs_.size()));
    if (allowed > std::exchange(slotsAllowed_, allowed)) added_.wakeAll();
    --coding_;
    coded_.wakeAll();
  }
}

}  // namespace vexo
