// Files in memory. While one is installed, every file call of its thread reaches it, whatever name is opened.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/base/file_io.h"

namespace vexo {

inline constexpr FileHandle MEMORY_FILE_HANDLE = 5;

// What the memory files of the kernel, the DICOM library and the file format layer have in common. They differ in how
// they grow, so each brings its own write and close callbacks. The user data of every callback is this head's address.
struct MemoryFileHead {
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  uint32_t dataSize = 0;
  uint32_t position = 0;
  FileCallbacks callbacks;  // while the file is installed: the ones that it replaced

  template <class File = MemoryFileHead>
  static File& from(UserData userData) {
    return *static_cast<File*>(reinterpret_cast<MemoryFileHead*>(userData));
  }

  // Installations nest: uninstall() puts back what install() found.
  void install(WriteCallback write, CloseCallback close);
  void uninstall() { swapFileCallbacks(callbacks); }

  bool hasRoomFor(uint32_t bytes) const { return uint64_t{position} + bytes <= capacity; }

  // The capacity to grow to for a write of `bytes`. Nothing when it would pass what a position can express.
  std::optional<uint32_t> capacityFor(uint32_t bytes) const;

  // Writes as much as fits at the position, zeroing any gap that a seek left. Gives the count, or -1.
  int32_t store(const void* data, uint32_t bytes);
};

FileHandle WINAPI dcmMemFileOpen(const char* name, uint32_t openFlags, uint32_t permission, UserData head);
int32_t WINAPI imgMemStreamRead(FileHandle file, void* buffer, uint32_t bytes, UserData head);
int32_t WINAPI imgMemStreamSeek(FileHandle file, int32_t offset, uint32_t origin, UserData head);

// Modes of the kernel's stream
inline constexpr uint32_t STREAM_GROW = 0x1;
inline constexpr uint32_t STREAM_SHRINK_AT_CLOSE = 0x2;  // with STREAM_GROW
inline constexpr uint32_t STREAM_READ_ONLY = 0x4;
inline constexpr uint32_t STREAM_HAS_DATA = 0x8;  // the buffer is full of data, as a read-only one always is

struct MemoryStream : MemoryFileHead {
  uint32_t mode = 0;
  bool ownsBuffer = false;  // it is a global block of the stream's making, not the caller's memory
};

int32_t WINAPI imgMemStreamWrite(FileHandle file, const void* buffer, uint32_t bytes, UserData stream);
int32_t WINAPI imgMemStreamClose(FileHandle file, UserData stream);

// The caller's buffer, which may be null, is never resized or freed: a stream that outgrows it moves to a global block.
int32_t WINAPI imgOpenMemoryStream(MemoryStream** stream, FileHandle* handle, uint32_t mode, void* buffer,
                                   uint32_t size);

// When the buffer handed out is not the one given at opening, the caller frees it with imgGlobalFree.
int32_t WINAPI imgCloseMemoryStream(MemoryStream* stream, void** buffer, uint32_t* dataSize);

}  // namespace vexo
