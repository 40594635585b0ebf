// Where coded bytes wait for their packets: chains of small buffers, which cost no allocation for each block.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/workers.h"

namespace vexo::j2k {

// 32 bytes with a 32-bit link; a 64-bit link would leave 4 of 40 as padding, so the payload takes them.
struct J2kCodeBuffer {
  static constexpr size_t kPayload = sizeof(void*) == 8 ? 32 : 28;

  J2kCodeBuffer* next;
  std::array<uint8_t, kPayload> bytes;
};
static_assert(sizeof(J2kCodeBuffer) == sizeof(void*) + J2kCodeBuffer::kPayload);

// Owns every buffer that it has handed out. With a budget, it takes each slab's bytes from it before making the slab,
// and gives them all back when it goes.
struct J2kCodeBufferPool {
  using Slab = std::array<J2kCodeBuffer, 200>;

  J2kCodeBufferPool() = default;
  J2kCodeBufferPool(const J2kCodeBufferPool&) = delete;
  J2kCodeBufferPool& operator=(const J2kCodeBufferPool&) = delete;
  ~J2kCodeBufferPool() {
    if (budget) budget->giveBack(slabs.size() * sizeof(Slab));
  }

  std::vector<std::unique_ptr<Slab>> slabs;
  J2kCodeBuffer* free = nullptr;
  size_t inUse = 0;
  size_t peak = 0;
  size_t limit = 0;  // of payload bytes, beyond which the data that may be let go are
  platform::MemoryBudget* budget = nullptr;
};

J2kCodeBuffer* j2kCodeBufferGet(J2kCodeBufferPool& pool);
void j2kCodeBufferPut(J2kCodeBufferPool& pool, J2kCodeBuffer* buffer);

inline size_t j2kCodeBufferPoolBytesInUse(const J2kCodeBufferPool& pool) { return pool.inUse * sizeof(J2kCodeBuffer); }
inline size_t j2kCodeBufferPoolPeakBytes(const J2kCodeBufferPool& pool) { return pool.peak * sizeof(J2kCodeBuffer); }

// Gives the new limit. Without one, every buffer in use is over it.
inline size_t j2kCodeBufferPoolRaiseLimit(J2kCodeBufferPool& pool, size_t bytes) { return pool.limit += bytes; }
inline bool j2kCodeBufferPoolOverLimit(const J2kCodeBufferPool& pool) {
  return pool.inUse * J2kCodeBuffer::kPayload > pool.limit;
}

struct J2kByteChain {
  J2kCodeBuffer* first = nullptr;
  J2kCodeBuffer* last = nullptr;
  size_t size = 0;
};

void j2kByteChainPut(J2kByteChain& chain, J2kCodeBufferPool& pool, std::span<const uint8_t> bytes);

// Keeps at most `size` bytes and gives the buffers of the others back.
void j2kByteChainCut(J2kByteChain& chain, J2kCodeBufferPool& pool, size_t size);

// Reads a chain from its start. The caller never asks for more than it holds.
class ChainReader {
 public:
  explicit ChainReader(const J2kByteChain& chain) : buffer_(chain.first), remaining_(chain.size) {}

  bool atEnd() const { return remaining_ == 0; }

  // Hands the next bytes to `consume`, a span at a time.
  template <class Consume>
  void take(size_t count, Consume consume) {
    for (remaining_ -= count; count > 0;) {
      if (offset_ == J2kCodeBuffer::kPayload) {
        buffer_ = buffer_->next;
        offset_ = 0;
      }
      const size_t run = std::min(count, J2kCodeBuffer::kPayload - offset_);
      consume(std::span<const uint8_t>(buffer_->bytes).subspan(offset_, run));
      offset_ += run;
      count -= run;
    }
  }

  void skip(size_t count) {
    take(count, [](std::span<const uint8_t>) {});
  }

  // Most significant byte first.
  uint16_t word() {
    unsigned value = 0;
    take(2, [&](std::span<const uint8_t> bytes) {
      for (const uint8_t byte : bytes) value = value << 8 | byte;
    });
    return static_cast<uint16_t>(value);
  }

 private:
  const J2kCodeBuffer* buffer_;
  size_t remaining_;
  size_t offset_ = 0;
};

}  // namespace vexo::j2k
