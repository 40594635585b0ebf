#include "platform/global_memory.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vexo::platform {
namespace {

// What a movable handle points to.
struct Movable {
  void* block;
};

// A movable handle is its record's address with the low bit set. Fixed blocks are aligned, so, as on Windows, the
// address of a fixed block serves as its handle too.
constexpr uintptr_t kMovableTag = 1;

Movable* movableOf(HGLOBAL handle) {
  const auto bits = reinterpret_cast<uintptr_t>(handle);
  return bits & kMovableTag ? reinterpret_cast<Movable*>(bits & ~kMovableTag) : nullptr;
}

HGLOBAL handleOf(Movable* movable) {
  return reinterpret_cast<HGLOBAL>(reinterpret_cast<uintptr_t>(movable) | kMovableTag);
}

// Stands in front of every block.
struct alignas(std::max_align_t) Header {
  size_t size;
  Movable* owner;  // null for a fixed block
};

Header* headerOf(const void* block) { return static_cast<Header*>(const_cast<void*>(block)) - 1; }

void* resized(Header* header, size_t size, Fill fill) {
  const Header old = header ? *header : Header{};
  if (size > PTRDIFF_MAX - sizeof(Header)) return nullptr;
  header = static_cast<Header*>(std::realloc(header, sizeof(Header) + size));
  if (!header) return nullptr;
  *header = {size, old.owner};
  auto* block = reinterpret_cast<uint8_t*>(header + 1);
  if (fill == Fill::zero && size > old.size) std::memset(block + old.size, 0, size - old.size);
  if (old.owner) old.owner->block = block;
  return block;
}

}  // namespace

void* allocateGlobal(size_t size, Fill fill) { return resized(nullptr, size, fill); }

void* resizeGlobal(void* block, size_t size, Fill fill) { return resized(headerOf(block), size, fill); }

size_t globalSize(const void* block) { return headerOf(block)->size; }

void freeGlobal(void* block) {
  if (!block) return;
  delete headerOf(block)->owner;
  std::free(headerOf(block));
}

HGLOBAL allocateMovable(size_t size, Fill fill) {
  void* block = allocateGlobal(size, fill);
  if (!block) return nullptr;
  auto* movable = new (std::nothrow) Movable{block};
  headerOf(block)->owner = movable;
  if (!movable) {
    freeGlobal(block);
    return nullptr;
  }
  return handleOf(movable);
}

// A fixed block that grows may move, and then its handle is its new address.
HGLOBAL resizeMovable(HGLOBAL handle, size_t size, Fill fill) {
  if (!handle) return nullptr;
  void* block = resizeGlobal(lockMovable(handle), size, fill);
  return block && movableOf(handle) ? handle : block;
}

size_t movableSize(HGLOBAL handle) { return handle ? globalSize(lockMovable(handle)) : 0; }

void* lockMovable(HGLOBAL handle) {
  const Movable* movable = movableOf(handle);
  return movable ? movable->block : handle;
}

// Here a block moves only when it is resized, so locks need no counting.
void unlockMovable(HGLOBAL) {}

void freeMovable(HGLOBAL handle) { freeGlobal(lockMovable(handle)); }

MemoryStatus memoryStatus() {
  struct sysinfo info {};
  sysinfo(&info);
  const uint64_t unit = info.mem_unit;
  // The limit on the process's address space, which is seldom set, stands for what is left of it.
  rlimit addressSpace{};
  const bool limited = getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY;
  return {info.totalram * unit, (info.freeram + info.bufferram) * unit, info.totalswap * unit, info.freeswap * unit,
          limited ? uint64_t{addressSpace.rlim_cur} : UINT64_MAX};
}

}  // namespace vexo::platform
