// The layer's record for each thread.
#pragma once

#include <cstdint>

#include "fileformat/state/options.h"
#include "fileformat/state/raw_info_callback.h"
#include "fileformat/state/stores.h"
#include "platform/file.h"

namespace vexo {

struct MarkerCollection;

// For filters that draw a picture which has no size in pixels.
struct LoadWords {
  int32_t infoWord = -1;
  int32_t sharedWord = 0;
  int32_t loadWords[2] = {};
  int32_t reserved = 0;
  int32_t defaultWidth = 640;
  int32_t defaultHeight = 480;
  int32_t lastWord = 0;
};

struct DocumentParams {
  uint32_t first = 0;
  uint32_t second = 0;
  uint32_t kind = 0;
};

// It owns all that its pointers lead to.
struct FileThreadState {
  Comment comments[COMMENT_SLOTS] = {};
  TagNode* tagList = nullptr;
  uint32_t extraSize = 0;
  void* extraData = nullptr;  // a heap block, for the filters that save
  Path shortcutTarget{};      // of the last shortcut that was identified
  J2kFileOptions j2kOptions;
  RawInfoCallback rawInfoCallback = nullptr;
  UserData rawInfoUserData = 0;
  LoadWords loadWords;
  RenderOptions renderOptions;
  DefaultColors defaultColors;
  DpiOptions dpiOptions;
  uint32_t filterWords[2] = {};
  PageOptions pageOptions;
  DocumentParams documentParams;
  MarkerCollection* saveMarkers = nullptr;
};

// Never null: threads whose record cannot be created share one fallback record. A thread's first call makes its record,
// and the first record sets up the whole layer, so this is defined in lifetime/threads.cpp, above all that it sets up.
FileThreadState* WINAPI fmtGetThreadState();

}  // namespace vexo
