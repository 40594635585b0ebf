// The single argument of each filter entry. A filter may be built apart from the layer, so the 32-bit layouts are
// fixed.
//
// A new context holds the layer's services and the calling thread's settings. It is valid until the entry returns,
// and the entry gives SUCCESS or a code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileformat/detection/file_info.h"
#include "fileformat/load/load.h"
#include "fileformat/memory/memory_operations.h"
#include "fileformat/save/save.h"
#include "fileformat/save/save_rows.h"
#include "fileformat/state/thread_state.h"

// No gap follows the 1646 bytes of SaveOptions.
#if UINTPTR_MAX == UINT32_MAX
#pragma pack(push, 2)
#endif

namespace vexo {

// What the caller wants of a file
inline constexpr uint32_t REQUEST_IMAGE = 0;
inline constexpr uint32_t REQUEST_FIRST_WORD = 1;
inline constexpr uint32_t REQUEST_DOCUMENT = 2;

// For filters that describe a file within a file.
struct InfoServices {
  decltype(&fmtGetFileInfo) getFileInfo = fmtGetFileInfo;
  decltype(&fmtCallRawInfoCallback) callRawInfoCallback = fmtCallRawInfoCallback;
};

struct RowServices {
  decltype(&fmtBeginSaveRows) begin = fmtBeginSaveRows;
  decltype(&fmtEndSaveRows) end = fmtEndSaveRows;
  decltype(&fmtGetSaveRows) get = fmtGetSaveRows;
};

// fltInfo fills `info`, and may leave a block in context->filterData.
struct InfoFilterContext {
  const char* fileName;
  FileHandle handle;  // stale for a filter that is tried with the file closed
  FileInfo* info;
  InfoContext* context;  // may be null
  int32_t threadWords[4];
  int32_t defaultWidth, defaultHeight;
  int32_t lastWord;
  UserData request1;
  LoadContext* load;  // may be null, and is filled only after the identification
  uint32_t requestKind;
  UserData request2;  // the document
  const ThreadSettings* settings = &threadSettings();
  DefaultColors defaultColors;
  DpiOptions dpiOptions;
  RenderOptions renderOptions;
  LoadOptions options;
  uint32_t filterWords[2];
  decltype(&fmtGetFileInfo) getFileInfo = fmtGetFileInfo;
  GetFilterEntriesFunction getFilterEntries = fmtGetFilterEntries;
  PageOptions pageOptions;
  uint32_t reserved[2];
  DocumentParams documentParams;
};

// fltLoad describes its rows in `bitmap`, which then owns the palette, LUT and region that it is given. It hands the
// stored rows, padded, to `rowCallback`, and stops at any result but SUCCESS, which it returns.
//
// For a document there is no bitmap and no callback.
struct LoadContext {
  static constexpr uint32_t kBufferSize = 0x7C00;

  const char* fileName;
  BitmapDesc* bitmap;
  uint32_t flags;
  RowCallback rowCallback;
  UserData rowUserData;
  InfoServices services;
  decltype(&fmtLoadFileSimple) loadFileSimple = fmtLoadFileSimple;
  decltype(&fmtLoadFromMemory) loadFromMemory = fmtLoadFromMemory;
  decltype(&fmtSetRawInfoCallback) setRawInfoCallback = fmtSetRawInfoCallback;
  decltype(&fmtGetRawInfoUserData) getRawInfoUserData = fmtGetRawInfoUserData;
  uint32_t reserved[2];
  uint32_t bufferSize = kBufferSize;
  BOOL inAnyOrder;
  BOOL hasRect;  // a filter may crop, and says so in its row flags
  int32_t left, top, width, height;
  int32_t imageWidth, imageHeight;  // 0 with a rectangle
  FileInfo* info;
  InfoContext* infoContext;
  BOOL grayTarget;
  int32_t grayBits;
  int32_t threadWords[2];
  int32_t defaultWidth, defaultHeight;
  int32_t lastWord;
  uint32_t reservedAfterWords;
  DefaultColors defaultColors;
  DpiOptions dpiOptions;
  RenderOptions renderOptions;
  PageOptions pageOptions;
  void* document;
  LoadCallerWords callerWords;
  int32_t sharedWord;
  BOOL hasRawInfo;
  RawInfoRecord rawInfo;
  uint32_t requestKind;
  uint32_t reservedAfterKind;
  const ThreadSettings* settings = &threadSettings();
  RawColorMasks rawMasks;
  LoadOptions options;
  GetFilterEntriesFunction getFilterEntries = fmtGetFilterEntries;
  DocumentParams documentParams;
};

enum SaveMode : uint32_t { SAVE_MODE_NEW_FILE = 0, SAVE_MODE_INTO_FILE = 1 };

// fltSave takes the pixels through `rows`. For a document there is no bitmap.
struct SaveContext {
  const char* fileName;
  BitmapDesc* bitmap;  // only a description when there is a row callback
  int32_t bitsPerPixel;
  int32_t format;
  uint32_t flags;
  SaveRowCallback rowCallback;
  UserData rowUserData;
  int32_t quality;
  uint32_t mode;
  UserData modeWords[2];
  SaveOptions options;
  decltype(&fmtGetFileInfo) getFileInfo = fmtGetFileInfo;
  RowServices rows;
  decltype(&fmtCallRawInfoCallback) callRawInfoCallback = fmtCallRawInfoCallback;
  decltype(&fmtSaveFile) saveFile = fmtSaveFile;
  BitmapDesc* stamp;  // may be null
  const TagNode* tagList = fmtGetThreadState()->tagList;
  uint32_t extraSize = fmtGetThreadState()->extraSize;
  void* extraData = fmtGetThreadState()->extraData;
  SaveState* saveState;  // may be null
  uint32_t requestKind;
  FileThreadState* threadState = fmtGetThreadState();
  J2kFileOptions j2kOptions = fmtGetThreadState()->j2kOptions;
  MarkerCollection* markers = fmtGetThreadState()->saveMarkers;
  uint32_t reserved;
  void* document;
  SaveCallerWords callerWords;
  SaveCallerWords furtherWords;
  const ThreadSettings* settings = &threadSettings();
  GetFilterEntriesFunction getFilterEntries = fmtGetFilterEntries;
};

// For fltStartSaveData, fltSaveData and fltStopSaveData. It lasts from the first to the last.
struct SaveDataContext {
  const char* fileName;
  uint32_t compression;
  UserData imageWords[7];
  UserData lastWord;
  SaveOptions options;
  const TagNode* tagList = fmtGetThreadState()->tagList;
  int32_t filterIndex;
  UserData pairWords[2];
  const void* data;
  uint32_t size;
  UserData filterWords[3];
  const ThreadSettings* settings = &threadSettings();
  FileThreadState* threadState = fmtGetThreadState();
};

// In the rest, `info` is room for the filter's own use.

struct GetTagContext {
  const char* fileName;
  uint16_t tag;
  uint16_t unused;
  uint32_t type;  // out, like the count
  uint32_t count;
  void* buffer;  // may be null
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

static_assert(offsetof(InfoFilterContext, options) == 236 && sizeof(InfoFilterContext) == 368);
static_assert(offsetof(LoadContext, info) == 88 && offsetof(LoadContext, callerWords) == 356);
static_assert(offsetof(LoadContext, settings) == 1476 && sizeof(LoadContext) == 1552);
static_assert(offsetof(SaveContext, stamp) == 1714 && offsetof(SaveContext, document) == 1890);
static_assert(sizeof(SaveContext) == 1926);
static_assert(offsetof(SaveDataContext, data) == 1702 && sizeof(SaveDataContext) == 1730);
static_assert(offsetof(GetTagContext, options) == 1164 && offsetof(SetTagContext, markers) == 2798);
static_assert(offsetof(SetCommentContext, table) == 2820 && offsetof(CommentContext, options) == 1168);
static_assert(offsetof(GetCommentContext, table) == 1216 && offsetof(SizeCommentContext, settings) == 1204);
static_assert(offsetof(GetStampContext, options) == 1164 && offsetof(SetStampContext, rows) == 2798);
static_assert(sizeof(GetMarkersContext) == 20);
#endif

}  // namespace vexo
