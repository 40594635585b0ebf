// Loading a file's picture, or a rectangle of it, at the depth and in the colour order that the caller asks for.
//
// A depth that no bitmap has, such as 0, means the file's. The options and the FileInfo may be null. A failed load
// leaves nothing to free, but a bitmap that the caller had prepared keeps its pixels.
#pragma once

#include <cstdint>

#include "fileformat/state/options.h"
#include "kernel/bitmap/list.h"

namespace vexo {

inline constexpr uint32_t LOADFILE_ALLOCATE = 0x01;
inline constexpr uint32_t LOADFILE_STORE = 0x02;          // without it only the callback gets the rows
inline constexpr uint32_t LOADFILE_FIXED_PALETTE = 0x04;  // even where the file's own would fit
inline constexpr uint32_t LOADFILE_IN_ORDER = 0x08;       // a wish to the filter
inline constexpr uint32_t LOADFILE_ALL_PAGES = 0x10;      // the callback takes each page over with its last row
inline constexpr uint32_t LOADFILE_PREPARED = 0x20;       // the descriptor has the right size and depth already
inline constexpr uint32_t LOADFILE_RUNS = 0x40;           // stored as runs, if the file is compressed so
inline constexpr uint32_t LOADFILE_BANDS = 0x80;          // stored in bands, if the depth allows

// Where the file comes from, as the filters are told. With neither bit it is an ordinary file.
inline constexpr uint32_t LOADFILE_SOURCE_A = 0x20000000;
inline constexpr uint32_t LOADFILE_SOURCE_MEMORY = 0x40000000;
inline constexpr uint32_t LOADFILE_SOURCE_B = LOADFILE_SOURCE_A | LOADFILE_SOURCE_MEMORY;

// Beside the PIXORDER_ values. These give gray at 12 bits, and at 16 bits of a gray file; any other value gives the
// file's order.
inline constexpr uint32_t LOADORDER_RGB_OR_GRAY = 3;
inline constexpr uint32_t LOADORDER_BGR_OR_GRAY = 4;
inline constexpr uint32_t LOADORDER_WIDE_OR_GRAY = 5;
inline constexpr uint32_t LOADORDER_WIDE_IF_STORED = 6;  // otherwise as LOADORDER_BGR_OR_GRAY

// A filter that has cut the rectangle's columns out itself says so with this row flag, as ROWS_CROPPED does for its
// rows. Both speak of the picture as it is shown. Its rows are then numbered from 0, or as narrow as the rectangle.
inline constexpr uint32_t ROWS_COLUMNS_CROPPED = 0x40;

// From a row callback: no more rows are needed, and the load has succeeded.
inline constexpr int32_t ROWS_COMPLETE = 2;

// For the filter alone.
struct LoadCallerWords {
  UserData words[3];
  UserData extra;
  const uint32_t* record;
};

int32_t WINAPI fmtLoadFile(const char* file, BitmapDesc* bitmap, uint32_t structSize, int32_t bitsPerPixel,
                           uint32_t order, uint32_t flags, RowCallback callback, UserData userData,
                           const LoadOptions* options, FileInfo* info);
int32_t WINAPI fmtLoadFileEx(const char* file, BitmapDesc* bitmap, uint32_t structSize, int32_t bitsPerPixel,
                             uint32_t order, uint32_t flags, RowCallback callback, UserData userData,
                             const LoadOptions* options, FileInfo* info, UserData word1, UserData word2,
                             UserData word3);
int32_t WINAPI fmtLoadFileSimple(const char* file, BitmapDesc* bitmap, uint32_t structSize, int32_t bitsPerPixel,
                                 uint32_t order, const LoadOptions* options, FileInfo* info);

// The rectangle is one of the picture as it is shown, and must lie inside it.
int32_t WINAPI fmtLoadFileRect(const char* file, BitmapDesc* bitmap, uint32_t structSize, int32_t x, int32_t y,
                               int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t order, uint32_t flags,
                               RowCallback callback, UserData userData, const LoadOptions* options, FileInfo* info);

// As fmtLoadFileSimple, from `dataSize` bytes in memory. Filters are handed it for a file within a file.
int32_t WINAPI fmtLoadFromMemory(const void* data, BitmapDesc* bitmap, uint32_t structSize, int32_t bitsPerPixel,
                                 uint32_t order, uint32_t dataSize, const LoadOptions* options, FileInfo* info);

// A null record stands for an empty one.
int32_t WINAPI fmtLoadFileWithRecord(const char* file, BitmapDesc* bitmap, uint32_t structSize, int32_t bitsPerPixel,
                                     uint32_t order, UserData extra, const uint32_t* record,
                                     const LoadOptions* options);

// The pages from the options' on, into a new list. It succeeds as long as one page could be read.
int32_t WINAPI fmtLoadFileToList(const char* file, BitmapList* list, int32_t bitsPerPixel, uint32_t order,
                                 const LoadOptions* options, FileInfo* info);

}  // namespace vexo
