// The argument of fltLoad, the filter entry that delivers a picture's rows or a document.
//
// A filter may be built apart from the layer, so the 32-bit layouts are fixed. A new context holds the layer's services
// and the calling thread's settings. It is valid until the entry returns, and the entry gives SUCCESS or a code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileformat/detection/info_context.h"
#include "fileformat/load/load.h"

// Packed to 2 bytes in the 32-bit build, as every filter context is.
#if UINTPTR_MAX == UINT32_MAX
#pragma pack(push, 2)
#endif

namespace vexo {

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

#if UINTPTR_MAX == UINT32_MAX
#pragma pack(pop)

static_assert(offsetof(LoadContext, info) == 88 && offsetof(LoadContext, callerWords) == 356);
static_assert(offsetof(LoadContext, settings) == 1476 && sizeof(LoadContext) == 1552);
#endif

}  // namespace vexo
