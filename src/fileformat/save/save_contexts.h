// The arguments of fltSave and of the entries of a save that the caller feeds with data.
//
// A filter may be built apart from the layer, so the 32-bit layouts are fixed. A new context holds the layer's services
// and the calling thread's settings. It is valid until the entry returns, and the entry gives SUCCESS or a code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileformat/detection/info_context.h"
#include "fileformat/save/save.h"
#include "fileformat/save/save_rows.h"

// Packed to 2 bytes in the 32-bit build: no gap follows the 1646 bytes of SaveOptions.
#if UINTPTR_MAX == UINT32_MAX
#pragma pack(push, 2)
#endif

namespace vexo {

struct RowServices {
  decltype(&fmtBeginSaveRows) begin = fmtBeginSaveRows;
  decltype(&fmtEndSaveRows) end = fmtEndSaveRows;
  decltype(&fmtGetSaveRows) get = fmtGetSaveRows;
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

#if UINTPTR_MAX == UINT32_MAX
#pragma pack(pop)

static_assert(offsetof(SaveContext, stamp) == 1714 && offsetof(SaveContext, document) == 1890);
static_assert(sizeof(SaveContext) == 1926);
static_assert(offsetof(SaveDataContext, data) == 1702 && sizeof(SaveDataContext) == 1730);
#endif

}  // namespace vexo
