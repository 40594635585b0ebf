#include "kernel/base/memory_stream.h"

#include <algorithm>
#include <new>

#include "kernel/base/memory.h"
#include "platform/result.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

constexpr uint32_t kGrowthStep = 32768;

// A failure leaves the stream as it was.
void resize(MemoryStream& stream, uint32_t capacity) {
  auto* block = static_cast<uint8_t*>(imgGlobalRealloc(stream.ownsBuffer ? stream.buffer : nullptr, capacity));
  if (!block) return;
  if (!stream.ownsBuffer) std::copy_n(stream.buffer, stream.dataSize, block);
  stream.buffer = block;
  stream.capacity = capacity;
  stream.ownsBuffer = true;
}

}  // namespace

void MemoryFileHead::install(WriteCallback write, CloseCallback close) {
  callbacks = {dcmMemFileOpen, imgMemStreamRead, write, imgMemStreamSeek, close};
  callbacks.setUserData(reinterpret_cast<UserData>(this));
  swapFileCallbacks(callbacks);
}

std::optional<uint32_t> MemoryFileHead::capacityFor(uint32_t bytes) const {
  const uint64_t needed = roundUp(uint64_t{position} + bytes, kGrowthStep);
  if (needed > INT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(needed);
}

int32_t MemoryFileHead::store(const void* data, uint32_t bytes) {
  if (position > capacity) return -1;
  if (position > dataSize) std::fill(buffer + dataSize, buffer + position, 0);
  const uint32_t count = std::min(bytes, capacity - position);
  std::copy_n(static_cast<const uint8_t*>(data), count, buffer + position);
  position += count;
  dataSize = std::max(dataSize, position);
  return static_cast<int32_t>(count);
}

FileHandle WINAPI dcmMemFileOpen(const char*, uint32_t openFlags, uint32_t, UserData head) {
  MemoryFileHead& memory = MemoryFileHead::from(head);
  memory.position = 0;
  if (openFlags & OPEN_TRUNCATE) memory.dataSize = 0;
  return MEMORY_FILE_HANDLE;
}

int32_t WINAPI imgMemStreamRead(FileHandle file, void* buffer, uint32_t bytes, UserData head) {
  MemoryFileHead& memory = MemoryFileHead::from(head);
  if (file != MEMORY_FILE_HANDLE || !buffer || !memory.buffer || memory.position > memory.dataSize) return -1;
  const uint32_t count = std::min(bytes, memory.dataSize - memory.position);
  std::copy_n(memory.buffer + memory.position, count, static_cast<uint8_t*>(buffer));
  memory.position += count;
  return static_cast<int32_t>(count);
}

int32_t WINAPI imgMemStreamSeek(FileHandle, int32_t offset, uint32_t origin, UserData head) {
  if (origin > ORIGIN_END) return -1;
  MemoryFileHead& memory = MemoryFileHead::from(head);
  const int64_t starts[] = {0, memory.position, memory.dataSize};
  const int64_t target = starts[origin] + offset;
  if (target < 0 || target > INT32_MAX) return -1;
  memory.position = static_cast<uint32_t>(target);
  return static_cast<int32_t>(target);
}

int32_t WINAPI imgMemStreamWrite(FileHandle file, const void* buffer, uint32_t bytes, UserData stream) {
  auto& memory = MemoryFileHead::from<MemoryStream>(stream);
  if (file != MEMORY_FILE_HANDLE || !buffer || (memory.mode & STREAM_READ_ONLY)) return -1;
  if (!memory.hasRoomFor(bytes) && (memory.mode & STREAM_GROW)) {
    if (const auto capacity = memory.capacityFor(bytes)) resize(memory, *capacity);
  }
  const int32_t count = memory.store(buffer, bytes);
  if (bytes == 0 && count == 0) memory.dataSize = memory.position;
  return count;
}

int32_t WINAPI imgMemStreamClose(FileHandle file, UserData stream) {
  if (file != MEMORY_FILE_HANDLE) return -1;
  auto& memory = MemoryFileHead::from<MemoryStream>(stream);
  const bool shrinks = memory.ownsBuffer && (memory.mode & STREAM_SHRINK_AT_CLOSE);
  if (shrinks && memory.dataSize < memory.capacity) resize(memory, memory.dataSize);
  return 0;
}

int32_t WINAPI imgOpenMemoryStream(MemoryStream** stream, FileHandle* handle, uint32_t mode, void* buffer,
                                   uint32_t size) {
  if (!stream) return ERR_INVALID_PARAMETER;
  auto* memory = new (std::nothrow) MemoryStream;
  if (!memory) return ERR_NO_MEMORY;
  memory->buffer = static_cast<uint8_t*>(buffer);
  memory->capacity = buffer ? size : 0;
  memory->dataSize = mode & (STREAM_READ_ONLY | STREAM_HAS_DATA) ? memory->capacity : 0;
  memory->mode = mode;
  memory->install(imgMemStreamWrite, imgMemStreamClose);
  *stream = memory;
  if (handle) *handle = MEMORY_FILE_HANDLE;
  return SUCCESS;
}

int32_t WINAPI imgCloseMemoryStream(MemoryStream* stream, void** buffer, uint32_t* dataSize) {
  if (!stream) return ERR_INVALID_PARAMETER;
  stream->uninstall();
  if (buffer) {
    *buffer = stream->buffer;
  } else if (stream->ownsBuffer) {
    imgGlobalFree(stream->buffer);
  }
  if (dataSize) *dataSize = stream->dataSize;
  delete stream;
  return SUCCESS;
}

}  // namespace vexo
