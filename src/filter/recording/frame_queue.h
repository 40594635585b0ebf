// Frames coded on threads of their own, several at once, and given back in the order in which they came.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/workers.h"

namespace vexo {

// One thread at a time adds and takes frames; the queue's own threads only code them.
class FrameQueue {
 public:
  // Codes a sample into `output` and leaves the frame's length there, and the most memory that its coding held at once
  // beside the sample and the output; a COMPRESSOR_ code. Several threads call it at once, each in a slot of its own,
  // numbered from 0 and below the `threads` asked; a slot is held from a frame's coding until the frame is taken.
  using Coder = std::function<int32_t(int slot, std::span<const uint8_t> sample, std::span<uint8_t> output,
                                      size_t& length, uint64_t& heldBytes)>;
  using Store = std::function<void(int32_t code, std::span<const uint8_t> frame)>;
  // How many frames may be held in slots at once when none has held more than `mostHeld`, its coding's memory and its
  // code together; 0 when no frame is coded yet. Only coding tells what a picture holds.
  using SlotCount = std::function<int(uint64_t mostHeld)>;

  // Holds up to `frames` frames from their copy until they are taken, and codes them on up to `threads` threads.
  // A place's sample buffer of `sampleBytes`, and a slot's output buffer of `outputBytes`, are made when first needed
  // and kept for the later frames. std::bad_alloc passes through before any thread starts.
  FrameQueue(int threads, int frames, size_t sampleBytes, size_t outputBytes, Coder coder, SlotCount slotCount);
  FrameQueue(const FrameQueue&) = delete;
  FrameQueue& operator=(const FrameQueue&) = delete;
  // Lets the frames being coded end, drops every frame and joins the threads.
  ~FrameQueue();

  // Those that the system gave; with none, no frame would ever be coded.
  int threads() const { return workers_->count(); }
  bool isFull();

  // Copies the sample's first `sampleBytes` in, to be coded. Only when it is not full. std::bad_alloc when its place
  // has no buffer and none can be had; the queue is then as it was.
  void add(std::span<const uint8_t> sample);

  // Gives the oldest frame to `store` once it is coded, and waits for that if `wait` says so; its place and slot are
  // free again when `store` returns, which must not throw. False, with no call, when there is none or it is not coded
  // yet.
  bool takeOldest(bool wait, const Store& store);

  // Forgets every frame, once those being coded are done.
  void drop();

 private:
  struct Place {
    std::unique_ptr<uint8_t[]> sample;
    int slot = -1;  // while it is coded and until it is taken
    int32_t code = 0;
    size_t length = 0;
    bool coded = false;
  };

  Place& placeOf(uint64_t frame) { return places_[frame % places_.size()]; }
  void work();
  void freeSlot(Place& place);

  const size_t sampleBytes_, outputBytes_;
  const Coder coder_;
  const SlotCount slotCount_;
  std::vector<Place> places_;
  std::vector<std::unique_ptr<uint8_t[]>> outputs_;  // a slot's, owned by the frame that holds the slot

  platform::WorkLock lock_;  // over all below
  platform::WorkSignal added_, coded_;
  uint64_t adds_ = 0, starts_ = 0, takes_ = 0;  // frames so far; each one's place is its number modulo their count
  int coding_ = 0;
  std::vector<int> freeSlots_;  // the lowest last, so that the fewest slots ever hold memory
  int slotsAllowed_ = 0;
  uint64_t mostHeld_ = 0;
  bool stopping_ = false;

  std::unique_ptr<platform::WorkerThreads> workers_;  // last, so that nothing can fail after they start
};

}  // namespace vexo
