// The tags, comments, markers and stamp of a file that exists, read and written without loading its picture.
//
// A format that has no such thing gives ERR_UNSUPPORTED_FORMAT, or ERR_STAMP_UNSUPPORTED for a stamp.
#pragma once

#include <cstdint>

#include "fileformat/metadata/markers.h"
#include "fileformat/state/options.h"

namespace vexo {

// Gives the size of the data. Ask with a null buffer first.
int32_t WINAPI fmtReadFileTag(const char* file, uint16_t tag, uint16_t* type, uint32_t* count, void* buffer,
                              const LoadOptions* options);

// These write the calling thread's tags, and its comments.
int32_t WINAPI fmtWriteFileTags(const char* file, const SaveOptions* options);
int32_t WINAPI fmtWriteFileComments(const char* file, const SaveOptions* options);

// Which of the thread's stores go into a JPEG file
inline constexpr uint32_t UPDATE_COMMENTS = 0x1;
inline constexpr uint32_t UPDATE_TAGS = 0x2;
inline constexpr uint32_t UPDATE_MARKERS = 0x4;

int32_t WINAPI fmtUpdateJpegFile(const char* file, uint32_t what, const SaveOptions* options);

// Gives the filter's result: the length of the comment, or a code.
int32_t WINAPI fmtReadFileComment(const char* file, uint32_t index, uint8_t* buffer, uint32_t size,
                                  const LoadOptions* options);

// Both arrays have `count` elements, 244 at most.
struct CommentTable {
  int32_t count;
  uint8_t** data;
  uint32_t* lengths;
};

int32_t WINAPI fmtWriteFileCommentTable(const char* file, uint32_t index, const CommentTable* table,
                                        const SaveOptions* options);

// For FlashPix files only. The table comes to point into the buffer, whose room *size holds. A failure makes that 0.
int32_t WINAPI fmtGetFileCommentSize(const char* file, uint32_t index, uint32_t* size, const LoadOptions* options);
int32_t WINAPI fmtReadFileCommentTable(const char* file, uint32_t index, CommentTable* table, uint8_t* buffer,
                                       uint32_t* size, const LoadOptions* options);

// A stamp of more than 8 bits comes back as BGR.
int32_t WINAPI fmtReadFileStamp(const char* file, BitmapDesc* stamp, uint32_t structSize, const LoadOptions* options);
int32_t WINAPI fmtWriteFileStamp(const char* file, const BitmapDesc* stamp, const SaveOptions* options);

// A new collection of a JPEG file's markers; null after a failure.
int32_t WINAPI fmtLoadMarkers(const char* file, MarkerCollection** out, uint32_t flags);

}  // namespace vexo
