/*
 * Runs the operations for named files on memory instead. Each function puts a buffer or a movable
 * block in the place of the calling thread's files, calls its counterpart with MEMORY_FILE_NAME,
 * and takes the memory away again. Saving goes through the two templates below, one for a caller's
 * buffer and one for a global block, and reading through readMemory. The open, the operation and
 * the close must stay on one thread and in this order.
 */
#include "fileformat/memory/memory_operations.h"

#include "fileformat/detection/file_info.h"
#include "fileformat/documents/documents.h"
#include "fileformat/load/load.h"
#include "fileformat/metadata/file_metadata.h"
#include "fileformat/save/save.h"

namespace vexo {

using fileformat::readMemory;

namespace {

// The record lives on the stack, so it must be closed before the return, whatever `save` gives. No
// check may therefore leave the function between the open and the close.
template <class Save>
int32_t saveToBuffer(void* buffer, uint32_t size, uint32_t* written, GrowCallback grow, UserData growData, Save save) {
  if (!buffer || !written) return ERR_INVALID_PARAMETER;
  MemoryFile file;
  fmtOpenMemoryFileEx(&file, buffer, size, grow, growData);
  const int32_t code = save();
  fmtCloseMemoryFile(&file, nullptr, nullptr, code);
  // Read from the record after the close, and only on success; a failed save leaves *written as it
  // was. It counts the data and not the room in the buffer.
  if (code == SUCCESS) *written = file.dataSize;
  return code;
}

// *handle is read before it is written, so it must name a movable block or be null for a new one.
// An uninitialized handle would be taken for a block.
template <class Save>
int32_t saveToGlobal(HGLOBAL* handle, uint32_t* size, Save save) {
  if (!handle || !size) return ERR_INVALID_PARAMETER;
  MemoryFile file;
  fmtOpenGlobalMemoryFile(&file, handle);
  const int32_t code = save();
  // The close gets the result of the save, because that decides whether a new block is handed out.
  fmtCloseMemoryFile(&file, handle, size, code);
  return code;
}

}  // namespace

// Only `buffer` and `written` are checked here; the bitmap, the format and the options are left to
// fmtSaveBitmap.
int32_t WINAPI fmtSaveToBuffer(void* buffer, uint32_t size, uint32_t* written, BitmapDesc* bitmap, int32_t format,
                               int32_t bitsPerPixel, int32_t quality, GrowCallback grow, UserData growData,
                               const SaveOptions* options) {
  return saveToBuffer(buffer, size, written, grow, growData,
                      [&] { return fmtSaveBitmap(MEMORY_FILE_NAME, bitmap, format, bitsPerPixel, quality, options); });
}

int32_t WINAPI fmtSaveFileToBuffer(void* buffer, uint32_t size, uint32_t* written, BitmapDesc* bitmap, int32_t format,
                                   int32_t bitsPerPixel, int32_t quality, uint32_t flags, SaveRowCallback callback,
                                   GrowCallback grow, UserData userData, const SaveOptions* options) {
  // One userData serves both callbacks: it is given to `grow` through the memory file and to the
  // row callback through fmtSaveFile.
  return saveToBuffer(buffer, size, written, grow, userData, [&] {
    return fmtSaveFile(MEMORY_FILE_NAME, bitmap, format, bitsPerPixel, quality, flags, callback, userData, options);
  });
}

int32_t WINAPI fmtSaveToGlobal(HGLOBAL* handle, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel,
                               int32_t quality, uint32_t* size, const SaveOptions* options) {
  return saveToGlobal(handle, size,
                      [&] { return fmtSaveBitmap(MEMORY_FILE_NAME, bitmap, format, bitsPerPixel, quality, options); });
}

int32_t WINAPI fmtSaveFileToGlobal(HGLOBAL* handle, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel,
                                   int32_t quality, uint32_t flags, SaveRowCallback callback, UserData userData,
                                   uint32_t* size, const SaveOptions* options) {
  // The row callback runs while the block stands in for the thread's files, so a file that it
  // opens through this layer on the same thread would lead to the block too.
  return saveToGlobal(handle, size, [&] {
    return fmtSaveFile(MEMORY_FILE_NAME, bitmap, format, bitsPerPixel, quality, flags, callback, userData, options);
  });
}

int32_t WINAPI fmtSaveDocumentToGlobal(HGLOBAL* handle, void* document, int32_t format, uint32_t* size,
                                       const SaveOptions* options) {
  return saveToGlobal(handle, size, [&] { return fmtSaveDocument(MEMORY_FILE_NAME, document, format, options); });
}

// Adds GETINFO_MEMORY_FILE to the caller's flags, so that fmtGetFileInfo knows that there is no
// file on disk behind the name.
int32_t WINAPI fmtGetMemoryFileInfo(const void* data, FileInfo* info, uint32_t infoSize, uint32_t dataSize,
                                    uint32_t flags, const LoadOptions* options) {
  return readMemory(data, dataSize, [&] {
    return fmtGetFileInfo(MEMORY_FILE_NAME, info, infoSize, flags | GETINFO_MEMORY_FILE, options);
  });
}

// Adds LOADFILE_SOURCE_MEMORY, which the caller need not set. The data must stay in place until
// the call returns, since the rows are read from it while the callback runs.
int32_t WINAPI fmtLoadFromMemoryEx(const void* data, BitmapDesc* bitmap, uint32_t structSize, int32_t bitsPerPixel,
                                   uint32_t order, uint32_t flags, RowCallback callback, UserData userData,
                                   uint32_t dataSize, const LoadOptions* options, FileInfo* info) {
  return readMemory(data, dataSize, [&] {
    return fmtLoadFile(MEMORY_FILE_NAME, bitmap, structSize, bitsPerPixel, order, flags | LOADFILE_SOURCE_MEMORY,
                       callback, userData, options, info);
  });
}

int32_t WINAPI fmtLoadMemoryRect(const void* data, BitmapDesc* bitmap, uint32_t structSize, int32_t x, int32_t y,
                                 int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t order, uint32_t flags,
                                 RowCallback callback, UserData userData, uint32_t dataSize, const LoadOptions* options,
                                 FileInfo* info) {
  // An empty block is refused before anything is opened. The flags go on unchanged, unlike those
  // of fmtLoadFromMemoryEx.
  if (dataSize == 0) return ERR_INVALID_PARAMETER;
  return readMemory(data, dataSize, [&] {
    return fmtLoadFileRect(MEMORY_FILE_NAME, bitmap, structSize, x, y, width, height, bitsPerPixel, order, flags,
                           callback, userData, options, info);
  });
}

int32_t WINAPI fmtReadMemoryComment(const void* data, uint32_t index, uint8_t* buffer, uint32_t size, uint32_t dataSize,
                                    const LoadOptions* options) {
  return readMemory(data, dataSize, [&] { return fmtReadFileComment(MEMORY_FILE_NAME, index, buffer, size, options); });
}

// A result of SUCCESS or above is the value's length in bytes, as fmtReadFileTag gives it, and
// readMemory passes it on unchanged.
int32_t WINAPI fmtReadMemoryTag(const void* data, uint16_t tag, uint16_t* type, uint32_t* count, void* buffer,
                                uint32_t dataSize, const LoadOptions* options) {
  return readMemory(data, dataSize,
                    [&] { return fmtReadFileTag(MEMORY_FILE_NAME, tag, type, count, buffer, options); });
}

// The name leads to the data only until fmtLoadDocument returns, because readMemory closes the
// record then.
int32_t WINAPI fmtLoadDocumentFromMemory(const void* data, void* document, uint32_t dataSize,
                                         const LoadOptions* options) {
  return readMemory(data, dataSize, [&] { return fmtLoadDocument(MEMORY_FILE_NAME, document, options); });
}

}  // namespace vexo
