// Memory in the place of the calling thread's files: from the open to the close, every name leads to it. Pairs nest.
#pragma once

#include <cstdint>

#include "dicom/codec/memory_file.h"
#include "platform/result.h"

namespace vexo {

using MemoryFile = DicomMemoryFile;

// Over a buffer that is full of data, or empty for null. The first keeps the mode and the grow callback that the record
// has, and all three ignore a null record.
void WINAPI fmtOpenMemoryFile(MemoryFile* file, void* buffer, uint32_t size);
void WINAPI fmtOpenMemoryFileEx(MemoryFile* file, void* buffer, uint32_t size, GrowCallback grow, UserData growData);

// Over the movable block that *handle names, or over a new one. Either grows as needed.
void WINAPI fmtOpenGlobalMemoryFile(MemoryFile* file, const HGLOBAL* handle);

// With `handle` it hands the block out, unless the block is new and `result` is a failure. `size` may be null.
void WINAPI fmtCloseMemoryFile(MemoryFile* file, HGLOBAL* handle, uint32_t* size, int32_t result);

namespace fileformat {

// Gives what `read` gives, which runs with the data in the place of the thread's files.
template <class Read>
int32_t readMemory(const void* data, uint32_t size, Read read) {
  if (!data) return ERR_INVALID_PARAMETER;
  MemoryFile file;
  fmtOpenMemoryFile(&file, const_cast<void*>(data), size);
  const int32_t code = read();
  fmtCloseMemoryFile(&file, nullptr, nullptr, code);
  return code;
}

}  // namespace fileformat
}  // namespace vexo
