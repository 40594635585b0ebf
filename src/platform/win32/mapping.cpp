/*
 * Maps files into memory for reading and writing, with 64-bit sizes and offsets split into two
 * halves: 0x100000010 is passed as 1 and 0x10.
 */
#include "platform/mapping.h"

namespace vexo::platform {

HANDLE createMapping(FileHandle file, uint64_t size) {
  return CreateFileMappingA(reinterpret_cast<HANDLE>(file), nullptr, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
                            static_cast<DWORD>(size), nullptr);
}

void closeMapping(HANDLE mapping) { CloseHandle(mapping); }

void* mapView(HANDLE mapping, uint64_t offset, size_t size) {
  // Windows requires the offset to be a multiple of its allocation granularity.
  return MapViewOfFile(mapping, FILE_MAP_WRITE, static_cast<DWORD>(offset >> 32), static_cast<DWORD>(offset), size);
}

void unmapView(void* view, size_t) { UnmapViewOfFile(view); }

}  // namespace vexo::platform
