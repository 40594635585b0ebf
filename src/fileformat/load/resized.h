// Loading a picture straight into another size, so that it never exists whole. A worker thread runs the filter while
// the caller resizes, and the thread's file callbacks are called from there.
#pragma once

#include <cstdint>

#include "fileformat/state/options.h"

namespace vexo {

// One side may be 0, and is completed from the aspect ratio; a depth of 0 is the file's. The method is 0, SIZE_AVERAGE
// or SIZE_CUBIC, and the order a PIXORDER_ or LOADORDER_ value up to LOADORDER_WIDE_OR_GRAY.
//
// A failure among the rows leaves the target allocated, with those that were done.
int32_t WINAPI fmtLoadFileResized(const char* file, BitmapDesc* target, uint32_t structSize, int32_t width,
                                  int32_t height, int32_t bitsPerPixel, uint32_t method, uint32_t order,
                                  const LoadOptions* options, FileInfo* info);

}  // namespace vexo
