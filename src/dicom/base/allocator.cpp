/*
 * Puts a small head in front of each block, recording which of two allocators supplied it, and
 * hands out the address just past that head. Resizing and freeing step back to the head and follow
 * the recorded mode. A change of mode therefore affects only blocks allocated afterwards.
 */
#include "dicom/base/allocator.h"

#include <atomic>
#include <new>

#include "kernel/base/memory.h"

namespace vexo {
namespace {

// In front of every block.
struct BlockHead {
  uint16_t mode;
  // Fills the head up to 16 bytes, so that the block behind it keeps alignments up to that size.
  uint8_t alignment[14];
};

std::atomic<uint16_t> currentMode = DCM_MEMORY_HEAP;

BlockHead* headOf(void* block) { return static_cast<BlockHead*>(block) - 1; }

// Divides instead of multiplying, so the check itself cannot overflow.
bool fits(size_t count, size_t size) { return size == 0 || count <= (PTRDIFF_MAX - sizeof(BlockHead)) / size; }

}  // namespace

uint16_t WINAPI dcmSetMemoryMode(uint16_t mode) {
  return mode == DCM_MEMORY_HEAP || mode == DCM_MEMORY_GLOBAL ? currentMode.exchange(mode) : 0;
}

void* dcmAllocate(size_t count, size_t size) {
  if (!fits(count, size)) return nullptr;
  const size_t bytes = sizeof(BlockHead) + count * size;
  const uint16_t mode = currentMode;
  void* memory = mode == DCM_MEMORY_HEAP ? imgAllocMemory(bytes) : imgGlobalAlloc(bytes);
  return memory ? new (memory) BlockHead{mode} + 1 : nullptr;
}

void* dcmReallocate(void* block, size_t count, size_t size) {
  if (!block) return dcmAllocate(count, size);
  if (!fits(count, size)) return nullptr;
  const size_t bytes = sizeof(BlockHead) + count * size;
  BlockHead* head = headOf(block);
  void* memory = head->mode == DCM_MEMORY_HEAP ? imgReallocMemory(head, bytes) : imgGlobalRealloc(head, bytes);
  return memory ? static_cast<BlockHead*>(memory) + 1 : nullptr;
}

void dcmFree(void* block) {
  if (!block) return;
  BlockHead* head = headOf(block);
  if (head->mode == DCM_MEMORY_HEAP) {
    imgFreeMemory(head);
  } else {
    imgGlobalFree(head);
  }
}

}  // namespace vexo
