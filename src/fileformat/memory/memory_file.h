// Memory in the place of the calling thread's files: from the open to the close, every name leads to it. Pairs nest.
#pragma once

#include <cstdint>

#include "dicom/codec/memory_file.h"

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

}  // namespace vexo
