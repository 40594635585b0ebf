// Global memory: the blocks that may pass between modules, to the clipboard or to a caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/guard.h"
#include "platform/windows_types.h"

namespace vexo::platform {

enum class Fill { none, zero };

// Blocks known by address. They are fixed blocks, because a process has only 65,536 movable handles. The functions that
// take a block also take the locked address of a movable one. A failed resize gives null and keeps the block.
void* allocateGlobal(size_t size, Fill fill);
void* resizeGlobal(void* block, size_t size, Fill fill);
size_t globalSize(const void* block);
void freeGlobal(void* block);

// Movable blocks, for where the handle itself is handed on. Freeing ignores null and any locks still held.
HGLOBAL allocateMovable(size_t size, Fill fill);
HGLOBAL resizeMovable(HGLOBAL handle, size_t size, Fill fill);
size_t movableSize(HGLOBAL handle);
void* lockMovable(HGLOBAL handle);
void unlockMovable(HGLOBAL handle);
void freeMovable(HGLOBAL handle);

using MovableBlock = Owned<HGLOBAL, freeMovable>;

struct MemoryStatus {
  uint64_t totalPhysical;
  uint64_t availablePhysical;
  uint64_t totalPageFile;
  uint64_t availablePageFile;
  uint64_t availableAddressSpace;  // of this process, not yet reserved
};

MemoryStatus memoryStatus();

}  // namespace vexo::platform
