/*
 * Backs file writes with memory: a caller's fixed buffer, one that a callback replaces, or a
 * movable block that is resized. Opening installs the write and close handlers. A write that lacks
 * room tries to grow the buffer first, and the close cuts a resizable block to its data. After
 * openGlobal, closeGlobal removes the handlers and releases the lock.
 */
#include "dicom/codec/memory_file.h"

#include <algorithm>
#include <utility>

#include "platform/global_memory.h"
#include "platform/result.h"

namespace vexo {
namespace {

using platform::Fill;

bool mayResize(const DicomMemoryFile& file) {
  // A buffer with no block behind it is the caller's and cannot be resized; with neither, the
  // first growth allocates a block.
  return (file.mode & MEMORY_FILE_GROWS) && !file.growCallback && (file.block || !file.buffer);
}

// A failure leaves the file as it was.
void resizeBlock(DicomMemoryFile& file, uint32_t capacity) {
  if (file.buffer) platform::unlockMovable(file.block);
  const HGLOBAL resized = file.block ? platform::resizeMovable(file.block, capacity, Fill::none)
                                     : platform::allocateMovable(capacity, Fill::none);
  if (resized) {
    file.block = resized;
    file.capacity = capacity;
  }
  // Needed after a failed resize too, since the old block was unlocked above and its address must
  // be taken again.
  if (file.block) file.buffer = static_cast<uint8_t*>(platform::lockMovable(file.block));
}

void dropBlock(DicomMemoryFile& file) {
  platform::freeMovable(std::exchange(file.block, nullptr));
  file.buffer = nullptr;
  file.capacity = file.dataSize = 0;
}

void askForRoom(DicomMemoryFile& file, uint32_t needed) {
  // The callback works on copies, so a refusal or a null buffer leaves the file's own fields
  // untouched.
  void* buffer = file.buffer;
  uint32_t capacity = file.capacity;
  if (file.growCallback(needed, &buffer, &capacity, file.growUserData) != SUCCESS || !buffer) return;
  file.buffer = static_cast<uint8_t*>(buffer);
  file.capacity = capacity;
  file.dataSize = std::min(file.dataSize, capacity);
}

}  // namespace

void DicomMemoryFile::open(void* data, uint32_t size) {
  buffer = static_cast<uint8_t*>(data);
  capacity = dataSize = data ? size : 0;
  position = 0;
  install(dcmMemFileWrite, dcmMemFileClose);
}

void DicomMemoryFile::openGlobal(HGLOBAL existing) {
  void* data = existing ? platform::lockMovable(existing) : nullptr;
  block = data ? existing : nullptr;
  // Only a new block is marked as owned, so a failure leaves the caller's block to the caller.
  mode = data ? MEMORY_FILE_GROWS : MEMORY_FILE_GROWS | MEMORY_FILE_OWNED;
  growCallback = nullptr;
  open(data, data ? static_cast<uint32_t>(std::min<size_t>(platform::movableSize(block), INT32_MAX)) : 0);
}

void DicomMemoryFile::closeGlobal(HGLOBAL* handle, uint32_t* size, bool succeeded) {
  close();
  // Comes before the unlock because it clears the block, so that the caller gets null and 0.
  if (!succeeded && (mode & MEMORY_FILE_OWNED)) dropBlock(*this);
  if (block) platform::unlockMovable(block);
  *handle = block;
  *size = dataSize;
}

int32_t WINAPI dcmMemFileWrite(FileHandle file, const void* buffer, uint32_t bytes, UserData memoryFile) {
  if (file != MEMORY_FILE_HANDLE || !buffer) return -1;
  auto& memory = MemoryFileHead::from<DicomMemoryFile>(memoryFile);
  if (!memory.hasRoomFor(bytes)) {
    if (!memory.growCallback && !mayResize(memory)) return ERR_BUFFER_FULL;
    const auto capacity = memory.capacityFor(bytes);
    if (!capacity) return -1;
    if (memory.growCallback) {
      // The callback hears the exact need, such as 150 for 50 bytes at position 100, not the
      // capacity worked out above.
      askForRoom(memory, memory.position + bytes);
    } else {
      resizeBlock(memory, *capacity);
    }
  }
  return memory.store(buffer, bytes);
}

// A block of no bytes cannot be locked, so an empty file gives up a block of its own and leaves a caller's as it is.
int32_t WINAPI dcmMemFileClose(FileHandle file, UserData memoryFile) {
  if (file != MEMORY_FILE_HANDLE) return -1;
  auto& memory = MemoryFileHead::from<DicomMemoryFile>(memoryFile);
  if (memory.dataSize < memory.capacity && mayResize(memory)) {
    if (memory.dataSize > 0) {
      resizeBlock(memory, memory.dataSize);
    } else if (memory.mode & MEMORY_FILE_OWNED) {
      dropBlock(memory);
    }
  }
  // A repeated close then finds nothing to trim.
  memory.capacity = memory.dataSize;
  return 0;
}

}  // namespace vexo
