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
  // Codes a sample into `output` and leaves the frame's length there, and what the slot keeps from one frame to the
  // next beside its output (a workspace); a COMPRESSOR_ code. The memory that the coding holds for its picture alone
  // is taken from `budget` as it grows, and given back before the call returns. Several threads call it at once, each
  // in a slot of its own, numbered from 0 and below the `threads` asked; a slot is held while its frame is coded.
  using Coder = std::function<int32_t(int slot, std::span<const uint8_t> sample, std::span<uint8_t> output,
                                      platform::MemoryBudget& budget, size_t& length, uint64_t& keptBytes)>;
  using Store = std::function<void(int32_t code, std::span<const uint8_t> frame)>;

  // What the slots and the coded frames may hold at once: what each slot keeps, the part of its output that frames
  // wrote, the memory that the frames being coded take, and the code of those coded that wait to be taken. A frame's
  // output is at most `mostWritten` bytes, and never more than its coding took. Until a frame has been coded, a slot is
  // taken to keep `keptGuess` and a frame to take `takenGuess`.
  struct Room {
    uint64_t bytes = 0;
    uint64_t mostWritten = 0;
    uint64_t keptGuess = 0;
    uint64_t takenGuess = 0;
  };

  // Holds up to `frames` frames from their copy until they are taken, and codes them on up to `threads` threads. A
  // place's sample buffer of `sampleBytes`, and a slot's output buffer of `outputBytes`, are made when first needed and
  // kept for the later frames. A coded frame's code waits in its place, so that its slot goes on with a later frame
  // while an earlier one is still being coded. A frame begins while the room holds what its slot would keep and what
  // the last frame took and wrote, and a coding waits for memory that the room lacks until another gives some back.
  // When every frame being coded waits, the oldest goes on beyond the room, so the room must leave space for what one
  // frame's coding may take. Once the slots hold more than the room, as when the picture has grown, a slot lets its
  // output go when its frame is coded. std::bad_alloc passes through before any thread starts.
  FrameQueue(int threads, int frames, size_t sampleBytes, size_t outputBytes, Coder coder, Room room);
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

  // Gives the oldest frame to `store` once it is coded, and waits for that if `wait` says so; its place is free again
  // when `store` returns, which must not throw. False, with no call, when there is none or it is not coded
  // yet.
  bool takeOldest(bool wait, const Store& store);

  // Forgets every frame, once those being coded are done.
  void drop();

  // The most that the slots and the coded frames have held at once, by their count.
  uint64_t mostHeld();

 private:
  struct Place {
    std::unique_ptr<uint8_t[]> sample;
    std::unique_ptr<uint8_t[]> code;  // from its coding until it is taken
    int32_t result = 0;
    size_t length = 0;
    bool coded = false;
  };

  // What a slot holds, as the room counts it.
  struct Slot final : platform::MemoryBudget {
    FrameQueue* queue = nullptr;
    std::unique_ptr<uint8_t[]> output;  // owned by the frame being coded in it
    uint64_t kept = 0;                  // what the coder keeps for it
    uint64_t written = 0;               // the most of its output that a frame has written
    uint64_t taken = 0;                 // by the frame being coded
    uint64_t mostTaken = 0;             // by that frame so far
    uint64_t due = 0;                   // of its output, as much as that frame may write
    uint64_t counted = 0;               // all of these, as `held_` has them
    uint64_t frame = 0;                 // the number of the frame being coded
    bool coding = false;

    void take(uint64_t bytes) override { queue->take(*this, bytes); }
    void giveBack(uint64_t bytes) override { queue->giveBack(*this, bytes); }
  };

  Place& placeOf(uint64_t frame) { return places_[frame % places_.size()]; }
  void work();
  // With the lock held: the slot's frame is coded, into `place`.
  void endCoding(int index, Place& place, int32_t result, size_t length, std::unique_ptr<uint8_t[]> code,
                 uint64_t kept);
  void take(Slot& slot, uint64_t bytes);
  void giveBack(Slot& slot, uint64_t bytes);
  // With the lock held: counts what the slot holds now.
  void recount(Slot& slot);
  bool mayBegin(const Slot& slot) const;
  // What the slots keep and their outputs hold, without the code of the frames being coded or waiting.
  uint64_t keptBySlots() const;
  bool mayPassRoom(const Slot& slot, int othersWaiting) const;

  const size_t sampleBytes_, outputBytes_;
  const Coder coder_;
  const Room room_;
  std::vector<Place> places_;
  std::vector<Slot> slots_;

  platform::WorkLock lock_;        // over all below, and the slots' records
  platform::WorkSignal workable_;  // a frame was added, or memory given back
  platform::WorkSignal coded_;
  uint64_t adds_ = 0, starts_ = 0, takes_ = 0;  // frames so far; each one's place is its number modulo their count
  int coding_ = 0, waiting_ = 0;
  std::vector<int> freeSlots_;                // the lowest last, so that the fewest slots ever hold memory
  uint64_t keptBySlot_ = 0;                   // the most that a coder has kept for a slot
  uint64_t lastWritten_ = 0, lastTaken_ = 0;  // by the last frame coded, or as guessed
  bool keptKnown_ = false;                    // from a frame coded, not guessed
  uint64_t held_ = 0, mostHeld_ = 0;          // by the slots, and by the places' code
  bool stopping_ = false;

  std::unique_ptr<platform::WorkerThreads> workers_;  // last, so that nothing can fail after they start
};

}  // namespace vexo
