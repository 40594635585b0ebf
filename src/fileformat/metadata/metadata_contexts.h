// The arguments of the filter entries that read and write a file's tags, comments, stamp and markers.
//
// A filter may be built apart from the layer, so the 32-bit layouts are fixed. A new context holds the layer's services
// and the calling thread's settings. It is valid until the entry returns, and the entry gives SUCCESS or a code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileformat/detection/info_context.h"
#include "fileformat/load/load.h"
#include "fileformat/metadata/markers.h"
#include "fileformat/save/save_contexts.h"

// Packed to 2 bytes in the 32-bit build: no gap follows the 1646 bytes of SaveOptions.
#if UINTPTR_MAX == UINT32_MAX
#pragma pack(push, 2)
#endif

namespace vexo {

// In each of these, `info` is room for the filter's own use.

struct GetTagContext {
  const char* fileName;
  uint16_t tag;
  uint16_t unused;
  uint32_t* type;   // out, in its low 16 bits; never null
  uint32_t* count;  // out; never null
  void* buffer;     // may be null
  FileInfo info;
  const ThreadSettings* settings = &threadSettings();
  LoadOptions options;
};

struct SetTagContext {
  const char* fileName;
  SaveOptions options;
  FileInfo info;
  const TagNode* tagList = fmtGetThreadState()->tagList;
  const ThreadSettings* settings = &threadSettings();
  MarkerCollection* markers = fmtGetThreadState()->saveMarkers;
};

inline constexpr uint32_t COMMENT_INDEX_ALL = 0xFFFF;
inline constexpr int32_t COMMENT_TABLE_ROOM = 244;

struct SetCommentContext {
  const char* fileName;
  uint32_t index;
  SaveOptions options;
  InfoServices services;
  FileInfo info;
  const ThreadSettings* settings = &threadSettings();
  const Comment* comments;  // any of these three may be null
  MarkerCollection* markers;
  const TagNode* tagList;
  uint16_t unused;
  Comment table[COMMENT_SLOTS];  // a caller's comments, and then empty ones for a filter that reads every slot
};

// fltComment gives the length of the comment.
struct CommentContext {
  const char* fileName;
  uint32_t index;
  uint8_t* buffer;  // may be null
  uint32_t size;
  InfoServices services;
  FileInfo info;
  const ThreadSettings* settings = &threadSettings();
  LoadOptions options;
};

struct GetCommentContext {
  const char* fileName;
  uint32_t index;
  uint8_t* buffer;
  uint32_t size;  // in and out
  LoadOptions options;
  Comment* comments;
  InfoServices services;
  FileInfo info;
  const ThreadSettings* settings = &threadSettings();
  Comment table[COMMENT_TABLE_ROOM];
};

struct SizeCommentContext {
  const char* fileName;
  uint32_t index;
  uint32_t size;  // out
  LoadOptions options;
  InfoServices services;
  FileInfo info;
  const ThreadSettings* settings = &threadSettings();
};

struct GetStampContext {
  const char* fileName;
  BitmapDesc* stamp;
  InfoServices services;
  decltype(&fmtLoadFileSimple) loadFileSimple = fmtLoadFileSimple;
  FileInfo info;
  const ThreadSettings* settings = &threadSettings();
  LoadOptions options;
};

struct SetStampContext {
  const char* fileName;
  const BitmapDesc* stamp;
  SaveOptions options;
  FileInfo info;
  const ThreadSettings* settings = &threadSettings();
  RowServices rows;
};

// fltGetMarkers calls `insert` once for each marker of the file.
struct GetMarkersContext {
  const ThreadSettings* settings = &threadSettings();
  const char* fileName;
  uint32_t flags;
  InsertMarkerFunction insert = fmtInsertMarker;
  MarkerCollection* markers;
};

#if UINTPTR_MAX == UINT32_MAX
#pragma pack(pop)

static_assert(offsetof(GetTagContext, type) == 8 && offsetof(GetTagContext, count) == 12);
static_assert(offsetof(GetTagContext, options) == 1164 && offsetof(SetTagContext, markers) == 2798);
static_assert(offsetof(SetCommentContext, table) == 2820 && offsetof(CommentContext, options) == 1168);
static_assert(offsetof(GetCommentContext, table) == 1216 && offsetof(SizeCommentContext, settings) == 1204);
static_assert(offsetof(GetStampContext, options) == 1164 && offsetof(SetStampContext, rows) == 2798);
static_assert(sizeof(GetMarkersContext) == 20);
#endif

}  // namespace vexo
