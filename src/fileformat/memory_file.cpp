/*
 * Thin wrappers that ignore a null record and leave the work to the record's own methods.
 */
#include "fileformat/memory_file.h"

namespace vexo {

void WINAPI fmtOpenMemoryFile(MemoryFile* file, void* buffer, uint32_t size) {
  if (file) file->open(buffer, size);
}

void WINAPI fmtOpenMemoryFileEx(MemoryFile* file, void* buffer, uint32_t size, GrowCallback grow, UserData growData) {
  if (!file) return;
  *file = {};
  // Set after the reset, which clears them, and before the open.
  file->growCallback = grow;
  file->growUserData = growData;
  file->open(buffer, size);
}

void WINAPI fmtOpenGlobalMemoryFile(MemoryFile* file, const HGLOBAL* handle) {
  if (file) file->openGlobal(handle ? *handle : nullptr);
}

void WINAPI fmtCloseMemoryFile(MemoryFile* file, HGLOBAL* handle, uint32_t* size, int32_t result) {
  if (!file) return;
  if (!handle) return file->close();
  // Gives closeGlobal somewhere to write the size when the caller does not want it.
  uint32_t unwanted = 0;
  file->closeGlobal(handle, size ? size : &unwanted, result == SUCCESS);
}

}  // namespace vexo
