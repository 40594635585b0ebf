// Saving a bitmap in one of the numbered formats. A depth of 0 is the one that fmtGetSaveBits gives, the options may be
// null, and the bitmap is never changed: what the format cannot hold is converted in a copy.
#pragma once

#include <cstdint>

#include "fileformat/save/save_flags.h"
#include "fileformat/state/options.h"
#include "kernel/bitmap/list.h"

namespace vexo {

// Lets a filter keep a block from one page of a list to the next. It gets it back through fltFreeData.
struct SaveState {
  void* data = nullptr;
  int32_t filterIndex = 0;
};

// For the filter alone.
struct SaveCallerWords {
  UserData values[3];
};

// With a callback the rows come from there, and the bitmap only describes them.
int32_t WINAPI fmtSaveFile(const char* file, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel, int32_t quality,
                           uint32_t flags, SaveRowCallback callback, UserData userData, const SaveOptions* options);

// These choose the flags themselves. The first also gives a MacPaint picture that format's one size.
int32_t WINAPI fmtSaveBitmap(const char* file, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel,
                             int32_t quality, const SaveOptions* options);
int32_t WINAPI fmtSaveFileEx(const char* file, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel,
                             int32_t quality, UserData word1, UserData word2, UserData word3,
                             const SaveOptions* options);

// The first two words must not be 0. It makes no stamp, and lets signed samples pass.
int32_t WINAPI fmtSaveFileWithWords(const char* file, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel,
                                    int32_t quality, uint32_t flags, const SaveOptions* options, UserData word1,
                                    UserData word2, UserData word3);

// As the pages of one file. It ends at the first failure.
int32_t WINAPI fmtSaveBitmapList(const char* file, BitmapList list, int32_t format, int32_t bitsPerPixel,
                                 int32_t quality, const SaveOptions* options);

// Into a FlashPix file that exists, at that file's depth.
int32_t WINAPI fmtSaveIntoFile(const char* file, BitmapDesc* bitmap, UserData word1, UserData word2,
                               SaveRowCallback callback, UserData userData, const SaveOptions* options);

// Whether the format stores gray at that depth, or the SAVE_ flags ask for gray.
BOOL WINAPI fmtSavesAsGray(int32_t format, int32_t bits, uint32_t flags);

}  // namespace vexo
