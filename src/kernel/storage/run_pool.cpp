/*
 * Runs a small heap inside one allocation: a Header, then blocks that fill the rest without gaps.
 * Blocks are chained in address order, and the free ones are also on a free list. Allocation takes
 * the first free block that is large enough and splits off the rest, and freeing merges with free
 * neighbours on both sides. Growth happens at the end and may move the pool, so references from
 * at() and header() must not be kept across resize().
 */
#include "kernel/storage/run_pool.h"

#include <tuple>
#include <utility>

#include "platform/row_layout.h"

namespace vexo::storage {
namespace {

constexpr uint32_t kGrowthStep = 256 << 10;
constexpr uint32_t kLargeStart = 4 << 20;
constexpr uint32_t kExpectedCompression = 8;
constexpr uint32_t kBlockAlignment = 4;
constexpr uint32_t kKeptWhenCompacted = 128;

}  // namespace

struct RunPool::Header {
  uint32_t size;
  Offset lastBlock;
  Offset firstFree;
};

// Blocks lie back to back, each with its data behind it. No two free ones are neighbours.
struct RunPool::Block {
  Offset previous;
  Offset next;
  uint32_t inUse;
  Offset previousFree;
  Offset nextFree;
  uint32_t dataSize;
};

// An eighth of the image is expected to do: 2,000,000 bytes need 250,012 with the header and start
// at 256 KiB, while 3,000,000 need 375,012 and start at 4 MiB.
RunPool::RunPool(uint32_t imageBytes) {
  const uint32_t size = imageBytes / kExpectedCompression + sizeof(Header) <= kGrowthStep ? kGrowthStep : kLargeStart;
  if (!resize(size)) return;
  header() = {size, kNoBlock, kNoBlock};
  insertAfter(kNoBlock, sizeof(Header), size - sizeof(Header) - sizeof(Block));
}

RunPool::Header& RunPool::header() const { return *reinterpret_cast<Header*>(memory_.get()); }

RunPool::Block& RunPool::at(Offset block) const { return *reinterpret_cast<Block*>(memory_.get() + block); }

bool RunPool::isFree(Offset block) const { return block != kNoBlock && !at(block).inUse; }

uint32_t RunPool::size() const { return header().size; }

uint16_t* RunPool::runsIn(Offset block) const { return reinterpret_cast<uint16_t*>(&at(block) + 1); }

bool RunPool::resize(uint32_t size) {
  auto* moved = static_cast<uint8_t*>(imgReallocMemory(memory_.get(), size));
  if (!moved) return false;
  // The old pointer is dropped without being freed, because the reallocation has already disposed
  // of it.
  std::ignore = memory_.release();
  memory_.reset(moved);
  header().size = size;
  return true;
}

void RunPool::link(Offset block) {
  const Offset next = std::exchange(header().firstFree, block);
  at(block).inUse = false;
  at(block).previousFree = kNoBlock;
  at(block).nextFree = next;
  if (next != kNoBlock) at(next).previousFree = block;
}

void RunPool::unlink(Offset block) {
  Block& taken = at(block);
  taken.inUse = true;
  (taken.previousFree != kNoBlock ? at(taken.previousFree).nextFree : header().firstFree) = taken.nextFree;
  if (taken.nextFree != kNoBlock) at(taken.nextFree).previousFree = taken.previousFree;
}

// Makes a free block of space that belongs to none.
void RunPool::insertAfter(Offset previous, Offset block, uint32_t dataSize) {
  const Offset next = previous != kNoBlock ? std::exchange(at(previous).next, block) : kNoBlock;
  at(block) = {.previous = previous, .next = next, .dataSize = dataSize};
  (next != kNoBlock ? at(next).previous : header().lastBlock) = block;
  free(block);
}

// The next block must be free, but this one may be in use, as when replace() grows it in place.
// The swallowed block's record becomes data space too.
void RunPool::absorbNext(Offset block) {
  const Offset next = at(block).next;
  unlink(next);
  const Offset afterNext = at(next).next;
  at(block).dataSize += sizeof(Block) + at(next).dataSize;
  at(block).next = afterNext;
  (afterNext != kNoBlock ? at(afterNext).previous : header().lastBlock) = block;
}

void RunPool::trim(Offset block, uint32_t bytes) {
  const uint32_t spare = at(block).dataSize - bytes;
  // A remainder with no room beyond a block record stays with the block: 40 spare bytes make a
  // free block of 16, while 24 are kept.
  if (spare <= sizeof(Block)) return;
  at(block).dataSize = bytes;
  insertAfter(block, block + sizeof(Block) + bytes, spare - sizeof(Block));
}

void RunPool::free(Offset block) {
  if (block == kNoBlock) return;
  // The block has to be on the free list before the merges, since merging it into its predecessor
  // unlinks it.
  link(block);
  if (isFree(at(block).next)) absorbNext(block);
  if (isFree(at(block).previous)) absorbNext(at(block).previous);
}

bool RunPool::reserve(uint32_t bytes) {
  const Offset last = header().lastBlock;
  if (isFree(last) && at(last).dataSize >= bytes) return true;
  const uint32_t oldSize = size();
  // A free last block lacks just the shortfall; otherwise a new block's record must fit as well.
  // The 64-bit sum cannot wrap before it is tested against the limit.
  const uint64_t missing = isFree(last) ? bytes - at(last).dataSize : uint64_t{bytes} + sizeof(Block);
  const uint64_t newSize = roundUp(oldSize + missing, kGrowthStep);
  if (newSize > INT32_MAX || !resize(newSize)) return false;
  if (isFree(last)) {
    at(last).dataSize += newSize - oldSize;
  } else {
    insertAfter(last, oldSize, newSize - oldSize - sizeof(Block));
  }
  return true;
}

RunPool::Offset RunPool::allocate(uint32_t bytes) {
  Offset block = header().firstFree;
  while (block != kNoBlock && at(block).dataSize < bytes) block = at(block).nextFree;
  if (block == kNoBlock) {
    if (!reserve(bytes)) return kNoBlock;
    block = header().lastBlock;
  }
  unlink(block);
  trim(block, bytes);
  return block;
}

RunPool::Offset RunPool::replace(Offset block, uint32_t bytes) {
  // Multiples of 4 keep the records of the blocks that follow aligned for their 32-bit fields.
  bytes = roundUp(bytes, kBlockAlignment);
  if (block != kNoBlock) {
    const Offset next = at(block).next;
    const uint32_t room = at(block).dataSize;
    if (room < bytes && isFree(next) && room + sizeof(Block) + at(next).dataSize >= bytes) absorbNext(block);
    if (at(block).dataSize >= bytes) {
      trim(block, bytes);
      return block;
    }
  }
  const Offset fresh = allocate(bytes);
  // The old block is freed once the new one exists, so a failure costs nothing. Its offset still
  // holds if the pool has moved.
  if (fresh != kNoBlock) free(block);
  return fresh;
}

bool RunPool::compact() {
  const Offset last = header().lastBlock;
  if (!isFree(last) || at(last).dataSize <= kKeptWhenCompacted) return false;
  // The cut falls behind the last block's record, which survives and gets its new size afterwards.
  if (!resize(last + sizeof(Block) + kKeptWhenCompacted)) return false;
  at(last).dataSize = kKeptWhenCompacted;
  return true;
}

}  // namespace vexo::storage
