// The file in memory on which a codec or a format filter runs when no file is to be touched.
#pragma once

#include <cstdint>

#include "kernel/base/memory_stream.h"

namespace vexo {

// The name that it is opened by. Any other would do.
inline constexpr char MEMORY_FILE_NAME[] = "DUMMY";

inline constexpr uint32_t MEMORY_FILE_OWNED = 0x1;  // the block is freed when the operation fails
inline constexpr uint32_t MEMORY_FILE_GROWS = 0x2;

// May put a larger buffer, with the bytes so far, in place of the one given. That counts only with SUCCESS.
using GrowCallback = int32_t(WINAPI*)(uint32_t neededSize, void** buffer, uint32_t* capacity, UserData);

// From an open to its close, every file call of the thread reaches it. Pairs nest.
struct DicomMemoryFile : MemoryFileHead {
  uint32_t mode = 0;
  GrowCallback growCallback = nullptr;
  UserData growUserData = 0;
  HGLOBAL block = nullptr;  // the movable block that `buffer` is the locked address of, if any

  // Over a caller's buffer that is full of data, or empty for null.
  void open(void* data, uint32_t size);
  void close() { uninstall(); }

  // Over a caller's movable block, or for null over a new one. Either grows as needed.
  void openGlobal(HGLOBAL existing);

  // Hands the block and the file's size out. After a failure a block of the file's own is freed, and both are 0.
  void closeGlobal(HGLOBAL* handle, uint32_t* size, bool succeeded);
};

// The write gives ERR_BUFFER_FULL when the file would have to grow and may not. The close trims a block that may.
int32_t WINAPI dcmMemFileWrite(FileHandle file, const void* buffer, uint32_t bytes, UserData memoryFile);
int32_t WINAPI dcmMemFileClose(FileHandle file, UserData memoryFile);

}  // namespace vexo
