// The argument of fltInfo, the filter entry that identifies a file.
//
// A filter may be built apart from the layer, so the 32-bit layouts are fixed. A new context holds the layer's services
// and the calling thread's settings. It is valid until the entry returns, and the entry gives SUCCESS or a code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileformat/detection/file_info.h"
#include "fileformat/state/raw_info_callback.h"
#include "fileformat/state/thread_state.h"

// Packed to 2 bytes in the 32-bit build, as every filter context is.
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

#if UINTPTR_MAX == UINT32_MAX
#pragma pack(pop)

static_assert(offsetof(InfoFilterContext, options) == 236 && sizeof(InfoFilterContext) == 368);
#endif

}  // namespace vexo
