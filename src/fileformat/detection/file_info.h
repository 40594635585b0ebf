// Describing a file: its format, size, depth, pages and resolution.
#pragma once

#include <cstdint>

#include "fileformat/filters/filter_table.h"
#include "fileformat/state/options.h"

namespace vexo {

struct LoadContext;

// The flags of a FileInfo. The two that are read as input make it necessary to zero a record before it is reused.
inline constexpr uint32_t FILEINFO_COMPRESSED = 0x40;  // the rows may arrive as runs
inline constexpr uint32_t FILEINFO_TURNED = 0x100;     // neither top-left nor bottom-left
inline constexpr uint32_t FILEINFO_ALPHA = 0x800;
inline constexpr uint32_t FILEINFO_FORMAT_PRESET = 0x1000;  // input: this format is tried first
inline constexpr uint32_t FILEINFO_COMPLETE = 0x2000;       // as input: the file is not looked at
inline constexpr uint32_t FILEINFO_SHORTCUT = 0x4000;
inline constexpr uint32_t FILEINFO_RAW = 0x10000;  // described by the raw information callback
inline constexpr uint32_t FILEINFO_NO_RESOLUTION = 0x20000;
inline constexpr uint32_t FILEINFO_MAY_BE_PDF = 0x40000000;

// The flags of an InfoContext
inline constexpr uint32_t INFOCTX_CALLER_FLAG = 0x01;
inline constexpr uint32_t INFOCTX_WORD_DEPTH = 0x02;   // the load asks for 16, 32 or 64 bits
inline constexpr uint32_t INFOCTX_MEMORY_FILE = 0x04;  // the name leads nowhere; only the handle can be read
inline constexpr uint32_t INFOCTX_SOURCE_A = 0x08;
inline constexpr uint32_t INFOCTX_SOURCE_B = 0x10;
inline constexpr uint32_t INFOCTX_SOURCE_FILE = 0x20;

// Carries an identification from one page of a file to the next. Its owner frees `filterData` with freeFilterData.
struct InfoContext {
  FilterEntry entry = nullptr;  // the fltInfo that knew the file
  uint32_t readsHandle = 0;     // 0 when that ran with the file closed
  FileInfo info;                // its last answer
  int32_t pageCount = 0;        // 0 until the filter tells
  int32_t page = 0;             // the one that is asked for
  void* filterData = nullptr;
  uint32_t flags = 0;
  int32_t filterIndex = 0;
  uint32_t reserved = 0;
  int32_t bitsAsked = 0;
};

static_assert(!kIs32Bit || sizeof(InfoContext) == 1176);

// The flags of fmtGetFileInfo
inline constexpr uint32_t GETINFO_CALLER_FLAG = 0x1;
inline constexpr uint32_t GETINFO_MEMORY_FILE = 1u << 31;

// The picture is described as it is stored. ERR_INVALID_FORMAT when no filter knows the file.
int32_t WINAPI fmtGetFileInfo(const char* file, FileInfo* info, uint32_t infoSize, uint32_t flags,
                              const LoadOptions* options);

// The first step of every operation on an existing file. Without a context the picture is described as it is shown,
// unless the options say otherwise. The two request words and the load context, which may be null, are for the filter.
int32_t fmtIdentifyFile(const char* file, FileInfo* info, InfoContext* context, UserData request1, UserData request2,
                        const LoadOptions* options, LoadContext* load);

inline int32_t fmtCheckPointer(const void* pointer) { return pointer ? SUCCESS : ERR_INVALID_PARAMETER; }

namespace fileformat {

// The name of what was identified: for a shortcut, that of its target.
const char* identifiedName(const char* file, const FileInfo& info);

inline bool isUpright(uint32_t perspective) {
  return perspective == PERSP_TOP_LEFT || perspective == PERSP_BOTTOM_LEFT;
}

// Makes the size, the resolution and the perspective those of the picture as it is shown.
void describeAsShown(FileInfo& info);

}  // namespace fileformat
}  // namespace vexo
