// The layer's operations on a file in memory. Each takes the arguments of its counterpart for a named file.
#pragma once

#include <cstdint>

#include "fileformat/memory_file.h"
#include "fileformat/state/options.h"

namespace vexo {

// Into a caller's buffer, which only the callback, if there is one, can make larger.
int32_t WINAPI fmtSaveToBuffer(void* buffer, uint32_t size, uint32_t* written, BitmapDesc* bitmap, int32_t format,
                               int32_t bitsPerPixel, int32_t quality, GrowCallback grow, UserData growData,
                               const SaveOptions* options);
// `userData` goes to both the row callback and the grow callback, so one object must serve the
// two.
int32_t WINAPI fmtSaveFileToBuffer(void* buffer, uint32_t size, uint32_t* written, BitmapDesc* bitmap, int32_t format,
                                   int32_t bitsPerPixel, int32_t quality, uint32_t flags, SaveRowCallback callback,
                                   GrowCallback grow, UserData userData, const SaveOptions* options);

// Into the movable block that *handle names, or into a new one that the caller frees.
int32_t WINAPI fmtSaveToGlobal(HGLOBAL* handle, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel,
                               int32_t quality, uint32_t* size, const SaveOptions* options);
// *handle must be set before the call, to a movable block or to null, and `size` must not be null.
int32_t WINAPI fmtSaveFileToGlobal(HGLOBAL* handle, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel,
                                   int32_t quality, uint32_t flags, SaveRowCallback callback, UserData userData,
                                   uint32_t* size, const SaveOptions* options);
// `document` takes the place of a bitmap; there is no depth or quality to give, as the format and
// the options say the rest.
int32_t WINAPI fmtSaveDocumentToGlobal(HGLOBAL* handle, void* document, int32_t format, uint32_t* size,
                                       const SaveOptions* options);

// Mind the order of the numbers: the size of the structure comes before the size of the data.
int32_t WINAPI fmtGetMemoryFileInfo(const void* data, FileInfo* info, uint32_t infoSize, uint32_t dataSize,
                                    uint32_t flags, const LoadOptions* options);
// The flag for a source in memory is added by the call. `data` must not be null and must stay in
// place until the return.
int32_t WINAPI fmtLoadFromMemoryEx(const void* data, BitmapDesc* bitmap, uint32_t structSize, int32_t bitsPerPixel,
                                   uint32_t order, uint32_t flags, RowCallback callback, UserData userData,
                                   uint32_t dataSize, const LoadOptions* options, FileInfo* info);
// A dataSize of 0 gives ERR_INVALID_PARAMETER. The rectangle is passed on as it is to
// fmtLoadFileRect.
int32_t WINAPI fmtLoadMemoryRect(const void* data, BitmapDesc* bitmap, uint32_t structSize, int32_t x, int32_t y,
                                 int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t order, uint32_t flags,
                                 RowCallback callback, UserData userData, uint32_t dataSize, const LoadOptions* options,
                                 FileInfo* info);
// `size` is the room in `buffer`, and `dataSize` the length of the file in memory.
int32_t WINAPI fmtReadMemoryComment(const void* data, uint32_t index, uint8_t* buffer, uint32_t size, uint32_t dataSize,
                                    const LoadOptions* options);
// No size is taken for `buffer`, so the caller must have room for the whole value. `type` and
// `count` may be null.
int32_t WINAPI fmtReadMemoryTag(const void* data, uint16_t tag, uint16_t* type, uint32_t* count, void* buffer,
                                uint32_t dataSize, const LoadOptions* options);
// Null data gives ERR_INVALID_PARAMETER before the document is touched.
int32_t WINAPI fmtLoadDocumentFromMemory(const void* data, void* document, uint32_t dataSize,
                                         const LoadOptions* options);

}  // namespace vexo
