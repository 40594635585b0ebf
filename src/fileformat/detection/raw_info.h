// Describing a file without a header by what the calling thread's callback says of it.
#pragma once

#include <cstdint>

#include "fileformat/state/raw_info_callback.h"

namespace vexo {

// ERR_INVALID_FORMAT when the thread has no callback.
int32_t WINAPI fmtGetRawFileInfo(const char* file, FileInfo* info);

namespace fileformat {

// Null for a format that no raw file can have.
const char* rawCompressionName(int32_t format);

}  // namespace fileformat
}  // namespace vexo
