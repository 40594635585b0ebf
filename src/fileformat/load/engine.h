// The one load that all the entry points are variants of.
#pragma once

#include <cstdint>
#include <optional>

#include "fileformat/load/load.h"

namespace vexo::fileformat {

struct LoadRequest {
  const char* file;
  BitmapDesc* bitmap;
  uint32_t structSize = sizeof(BitmapDesc);
  int32_t bitsPerPixel;
  uint32_t order;
  uint32_t flags;
  RowCallback callback;
  UserData userData;
  const LoadOptions* options;
  FileInfo* info;
  std::optional<RECT> rect;
  LoadCallerWords callerWords;
  int32_t (*afterPage)(UserData);  // hears of each page that LOADFILE_ALL_PAGES has loaded; may be null
};

int32_t fmtLoadEngine(const LoadRequest& request);

// The order that one of the PIXORDER_ or LOADORDER_ values stands for. Nothing when it does not go with the depth.
std::optional<uint32_t> targetOrder(uint32_t asked, int32_t bitsPerPixel, const FileInfo& info);

}  // namespace vexo::fileformat
