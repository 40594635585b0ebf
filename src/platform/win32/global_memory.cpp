/*
 * Manages global memory in two forms: blocks known by their address, and movable blocks known by a
 * handle. Functions of the first form find the handle from the address, so they also take a
 * movable block that is locked. Sizes of 0 are raised to 1 wherever a block is made or resized.
 */
#include "platform/global_memory.h"

#include <algorithm>

namespace vexo::platform {
namespace {

UINT fillFlag(Fill fill) { return fill == Fill::zero ? GMEM_ZEROINIT : 0; }

// Windows takes a movable block of no bytes for a discarded one, which cannot be locked.
size_t atLeastOne(size_t size) { return std::max<size_t>(size, 1); }

}  // namespace

void* allocateGlobal(size_t size, Fill fill) { return GlobalAlloc(GMEM_FIXED | fillFlag(fill), atLeastOne(size)); }

void* resizeGlobal(void* block, size_t size, Fill fill) {
  HGLOBAL handle = GlobalHandle(block);
  // The handle of a fixed block is its address, so a difference means a locked movable block.
  if (handle == block) return resizeMovable(handle, size, fill);
  GlobalUnlock(handle);
  HGLOBAL resized = resizeMovable(handle, size, fill);
  // A failed resize leaves the old block valid, so it is locked again for its caller, and null
  // reports the failure.
  void* address = GlobalLock(resized ? resized : handle);
  return resized ? address : nullptr;
}

size_t globalSize(const void* block) { return GlobalSize(GlobalHandle(block)); }

void freeGlobal(void* block) {
  if (block) GlobalFree(GlobalHandle(block));
}

HGLOBAL allocateMovable(size_t size, Fill fill) {
  return GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | fillFlag(fill), atLeastOne(size));
}

HGLOBAL resizeMovable(HGLOBAL handle, size_t size, Fill fill) {
  // GMEM_MOVEABLE lets even a fixed block move to a new address when it cannot grow in place.
  return GlobalReAlloc(handle, atLeastOne(size), GMEM_MOVEABLE | fillFlag(fill));
}

size_t movableSize(HGLOBAL handle) { return GlobalSize(handle); }

void* lockMovable(HGLOBAL handle) { return GlobalLock(handle); }

void unlockMovable(HGLOBAL handle) { GlobalUnlock(handle); }

void freeMovable(HGLOBAL handle) {
  if (handle) GlobalFree(handle);
}

MemoryStatus memoryStatus() {
  MEMORYSTATUSEX status{.dwLength = sizeof status};
  GlobalMemoryStatusEx(&status);
  return {status.ullTotalPhys, status.ullAvailPhys, status.ullTotalPageFile, status.ullAvailPageFile,
          status.ullAvailVirtual};
}

}  // namespace vexo::platform
