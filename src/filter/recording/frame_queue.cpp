#include "filter/recording/frame_queue.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <new>
#include <utility>

#include "filter/recording/jpeg_compressor.h"

namespace vexo {

FrameQueue::FrameQueue(int threads, int frames, size_t sampleBytes, size_t outputBytes, Coder coder, Room room)
    : sampleBytes_(sampleBytes),
      outputBytes_(outputBytes),
      coder_(std::move(coder)),
      room_(room),
      places_(std::max(frames, 1)),
      slots_(std::max(threads, 1)),
      keptBySlot_(room.keptGuess),
      lastWritten_(std::min(room.mostWritten, room.takenGuess)),
      lastTaken_(room.takenGuess) {
  for (int slot = std::ssize(slots_) - 1; slot >= 0; --slot) {
    slots_[slot].queue = this;
    freeSlots_.push_back(slot);
  }
  workers_ = std::make_unique<platform::WorkerThreads>(std::max(threads, 1), [this](int) { work(); });
}

FrameQueue::~FrameQueue() {
  {
    const std::lock_guard held(lock_);
    stopping_ = true;
  }
  workable_.wakeAll();
  workers_.reset();
}

bool FrameQueue::isFull() {
  const std::lock_guard held(lock_);
  return adds_ - takes_ == places_.size();
}

uint64_t FrameQueue::mostHeld() {
  const std::lock_guard held(lock_);
  return mostHeld_;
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
  // All, since a thread waiting for memory may be the one that a single signal would wake.
  workable_.wakeAll();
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
  store(oldest->result, {oldest->code.get(), oldest->length});
  std::unique_ptr<uint8_t[]> code;
  {
    const std::lock_guard held(lock_);
    code = std::move(oldest->code);
    held_ -= oldest->length;
    oldest->length = 0;
    oldest->coded = false;
    ++takes_;
  }
  workable_.wakeAll();
  return true;
}

void FrameQueue::drop() {
  {
    const std::lock_guard held(lock_);
    starts_ = adds_;
    while (coding_ > 0) coded_.wait(lock_);
    for (Place& place : places_) {
      held_ -= place.length;
      place.code.reset();
      place.length = 0;
      place.coded = false;
    }
    takes_ = adds_;
  }
  workable_.wakeAll();
}

void FrameQueue::recount(Slot& slot) {
  const uint64_t now = slot.kept + std::max(slot.written, slot.due) + slot.taken;
  held_ = held_ - slot.counted + now;
  slot.counted = now;
  mostHeld_ = std::max(mostHeld_, held_);
}

// A frame is not begun while another waits for memory, which it would only take from that one, nor when the memory
// that the last frame took, and then the code that it left to wait in its place, would not be there for it.
bool FrameQueue::mayBegin(const Slot& slot) const {
  if (coding_ == 0) return true;
  if (waiting_ > 0) return false;
  // The frames being coded may yet take as much as the last one did.
  uint64_t toCome = 0;
  for (const Slot& other : slots_) toCome += other.coding ? lastTaken_ - std::min(lastTaken_, other.taken) : 0;
  const uint64_t output = std::max({slot.written, lastWritten_, std::min(room_.mostWritten, lastTaken_)});
  return held_ + toCome - slot.counted + std::max(slot.kept, keptBySlot_) + output + lastTaken_ + lastWritten_ <=
         room_.bytes;
}

uint64_t FrameQueue::keptBySlots() const {
  uint64_t bytes = 0;
  for (const Slot& slot : slots_) bytes += slot.kept + slot.written;
  return bytes;
}

// The oldest frame being coded goes on once every other waits too: each of them waits for memory that only a frame
// which ends can give back.
bool FrameQueue::mayPassRoom(const Slot& slot, int othersWaiting) const {
  if (othersWaiting < coding_ - 1) return false;
  return std::ranges::none_of(slots_, [&](const Slot& other) { return other.coding && other.frame < slot.frame; });
}

void FrameQueue::take(Slot& slot, uint64_t bytes) {
  const std::lock_guard held(lock_);
  const uint64_t taken = slot.taken + bytes;
  // A frame's output is made of its code, which the pool holds with room to spare.
  const uint64_t due = std::max(slot.due, std::min(room_.mostWritten, taken));
  const uint64_t more = bytes + std::max(slot.written, due) - std::max(slot.written, slot.due);
  if (held_ + more > room_.bytes && !mayPassRoom(slot, waiting_)) {
    // The last of them to wait lets the oldest see it.
    if (++waiting_ == coding_) workable_.wakeAll();
    while (held_ + more > room_.bytes && !mayPassRoom(slot, waiting_ - 1)) workable_.wait(lock_);
    // Frames are begun again once none waits.
    if (--waiting_ == 0) workable_.wakeAll();
  }
  slot.taken = taken;
  slot.mostTaken = std::max(slot.mostTaken, taken);
  slot.due = due;
  recount(slot);
}

void FrameQueue::giveBack(Slot& slot, uint64_t bytes) {
  {
    const std::lock_guard held(lock_);
    slot.taken -= std::min(slot.taken, bytes);
    recount(slot);
  }
  workable_.wakeAll();
}

void FrameQueue::endCoding(int index, Place& place, int32_t result, size_t length, std::unique_ptr<uint8_t[]> code,
                           uint64_t kept) {
  Slot& slot = slots_[index];
  const bool coded = result == COMPRESSOR_OK;
  place.result = result;
  place.length = coded ? length : 0;
  place.code = std::move(code);
  place.coded = true;
  held_ += place.length;
  // The output's pages that a frame wrote stay with its slot, as does what the coder keeps.
  slot.written = slot.output ? std::max(slot.written, coded ? uint64_t{length} : slot.due) : 0;
  slot.due = slot.taken = 0;
  if (kept > 0) {
    slot.kept = kept;
    keptBySlot_ = keptKnown_ ? std::max(keptBySlot_, kept) : kept;
    keptKnown_ = true;
  }
  if (coded) {
    lastWritten_ = length;
    lastTaken_ = slot.mostTaken;
  }
  slot.coding = false;
  --coding_;
  // Pages that a larger picture wrote would otherwise stay with every slot, beyond the room.
  if (keptBySlots() > room_.bytes) {
    slot.output.reset();
    slot.written = 0;
  }
  recount(slot);
  freeSlots_.insert(std::ranges::upper_bound(freeSlots_, index, std::greater()), index);
}

void FrameQueue::work() {
  const std::lock_guard held(lock_);
  for (;;) {
    while (!stopping_ && (starts_ == adds_ || freeSlots_.empty() || !mayBegin(slots_[freeSlots_.back()]))) {
      workable_.wait(lock_);
    }
    if (stopping_) return;
    const uint64_t frame = starts_++;
    Place& place = placeOf(frame);
    const int index = freeSlots_.back();
    freeSlots_.pop_back();
    Slot& slot = slots_[index];
    // As much as the last frames, until this one tells.
    slot.kept = std::max(slot.kept, keptBySlot_);
    slot.due = std::min(room_.mostWritten, lastWritten_);
    slot.mostTaken = 0;
    slot.frame = frame;
    slot.coding = true;
    ++coding_;
    recount(slot);
    lock_.unlock();
    size_t length = 0;
    uint64_t kept = 0;
    int32_t result = COMPRESSOR_NO_MEMORY;  // of a coder that throws, or of no buffer
    std::unique_ptr<uint8_t[]> code;
    try {
      // Not cleared, as a place's sample is not.
      if (!slot.output) slot.output.reset(new uint8_t[outputBytes_]);
      result = coder_(index, {place.sample.get(), sampleBytes_}, {slot.output.get(), outputBytes_}, slot, length, kept);
      // The slot's output serves its next frame, so the code waits apart, as long as it is.
      length = std::min(length, outputBytes_);
      if (result == COMPRESSOR_OK && length > 0) {
        code.reset(new (std::nothrow) uint8_t[length]);
        // Short of memory for the copy, the output itself waits, and the slot makes another for its next frame.
        if (code) {
          std::copy_n(slot.output.get(), length, code.get());
        } else {
          code = std::move(slot.output);
        }
      }
    } catch (...) {
      result = COMPRESSOR_NO_MEMORY;
    }
    lock_.lock();
    endCoding(index, place, result, length, std::move(code), kept);
    workable_.wakeAll();
    coded_.wakeAll();
  }
}

}  // namespace vexo
