// Temporary and plain files. None of this goes through the thread's file callbacks.
#pragma once

#include <cstdint>

#include "platform/file.h"
#include "platform/windows_types.h"

namespace vexo {

inline constexpr uint32_t SCRATCH_READ_ONLY = 0x1;
inline constexpr uint32_t SCRATCH_HIDDEN = 0x2;
inline constexpr uint32_t SCRATCH_SYSTEM = 0x4;
inline constexpr uint32_t SCRATCH_DELETE_ON_CLOSE = 0x8;

// The calling thread's directory for temporary files. The getter cuts the path to fit, and always terminates it.
int32_t WINAPI imgSetTempDirectory(const char* path);
int32_t WINAPI imgGetTempDirectory(char* buffer, uint32_t size);

// Creates an empty file there and writes its name into MAX_PATH bytes. Gives 0 (not SUCCESS) or an error code.
int32_t WINAPI imgGetTempFileName(char* buffer);

// Creates or replaces a file that others may read and write.
FileHandle WINAPI imgCreateScratchFile(const char* name, uint32_t flags);

// An open file of `size` bytes that vanishes when it is closed.
FileHandle WINAPI imgCreateTempFile(uint32_t size);

// These give 0, or -1 for a failure.
int32_t WINAPI imgDeleteFile(const char* name);
int32_t WINAPI imgSetFileSize(FileHandle file, int64_t size);

// Whether the file is now at that distance from its start. A negative one is refused.
bool seekFileTo(FileHandle file, int64_t position);

}  // namespace vexo
