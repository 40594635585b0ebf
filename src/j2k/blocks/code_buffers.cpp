/*
 * Keeps coded bytes in chains of fixed-size buffers that a pool lends from its slabs. Appending to
 * a chain draws buffers from the pool's free list, and cutting it returns those past the new end.
 * One link field threads both the free list and the chains, so a buffer can be in only one of them
 * at a time.
 */
#include "j2k/blocks/code_buffers.h"

#include <utility>

namespace vexo::j2k {

J2kCodeBuffer* j2kCodeBufferGet(J2kCodeBufferPool& pool) {
  if (!pool.free) {
    // Taken before it is made, and given back should it not be made, so that the pool's slabs are what it took.
    if (pool.budget) pool.budget->take(sizeof(J2kCodeBufferPool::Slab));
    try {
      pool.slabs.push_back(std::make_unique<J2kCodeBufferPool::Slab>());
    } catch (...) {
      if (pool.budget) pool.budget->giveBack(sizeof(J2kCodeBufferPool::Slab));
      throw;
    }
    J2kCodeBufferPool::Slab& slab = *pool.slabs.back();
    // Pushed last to first, so that the list hands them out in slab order.
    for (auto buffer = slab.rbegin(); buffer != slab.rend(); ++buffer) {
      buffer->next = std::exchange(pool.free, &*buffer);
    }
  }
  J2kCodeBuffer* buffer = pool.free;
  pool.free = std::exchange(buffer->next, nullptr);
  pool.peak = std::max(pool.peak, ++pool.inUse);
  return buffer;
}

void j2kCodeBufferPut(J2kCodeBufferPool& pool, J2kCodeBuffer* buffer) {
  buffer->next = std::exchange(pool.free, buffer);
  --pool.inUse;
}

void j2kByteChainPut(J2kByteChain& chain, J2kCodeBufferPool& pool, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    // 0 for an empty chain and also when the last buffer is full; both need a new buffer.
    const size_t offset = chain.size % J2kCodeBuffer::kPayload;
    if (offset == 0) {
      J2kCodeBuffer*& link = chain.last ? chain.last->next : chain.first;
      link = j2kCodeBufferGet(pool);
      chain.last = link;
    }
    const size_t run = std::min(bytes.size(), J2kCodeBuffer::kPayload - offset);
    std::copy_n(bytes.begin(), run, chain.last->bytes.begin() + offset);
    chain.size += run;
    bytes = bytes.subspan(run);
  }
}

void j2kByteChainCut(J2kByteChain& chain, J2kCodeBufferPool& pool, size_t size) {
  chain.size = std::min(chain.size, size);
  chain.last = nullptr;
  J2kCodeBuffer** link = &chain.first;
  // Keeps size / kPayload buffers, rounded up: kPayload + 1 bytes keep two, 0 bytes none.
  for (size_t kept = 0; kept < chain.size; kept += J2kCodeBuffer::kPayload) {
    chain.last = *link;
    link = &chain.last->next;
  }
  for (J2kCodeBuffer* spare = std::exchange(*link, nullptr); spare;) {
    // Steps on before the put, which overwrites the buffer's next.
    j2kCodeBufferPut(pool, std::exchange(spare, spare->next));
  }
}

}  // namespace vexo::j2k
