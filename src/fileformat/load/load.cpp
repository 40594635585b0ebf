/*
 * Turns the public load calls into a LoadRequest and hands it to fmtLoadEngine, so that the entry
 * points differ in the flags, rectangle, caller words and callbacks they fill in. Calls whose
 * result may be stored as runs pass through loadAndCompact, which tidies the bitmap after a
 * successful load. A load from memory is the simple load run inside readMemory. The list load
 * alone keeps state between callbacks: a ListLoad travels as the user data and moves each page
 * into the list as the row flags mark its end.
 */
#include "fileformat/load/load.h"

#include <algorithm>

#include "fileformat/load/engine.h"
#include "fileformat/memory_file.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/pixels/runs.h"
#include "kernel/storage/lock.h"

namespace vexo {
namespace {

using fileformat::fmtLoadEngine;
using fileformat::LoadRequest;
using fileformat::readMemory;

constexpr uint32_t kAllocateAndStore = LOADFILE_ALLOCATE | LOADFILE_STORE;

int32_t loadAndCompact(const LoadRequest& request) {
  const int32_t code = fmtLoadEngine(request);
  // LOADFILE_RUNS is only a request, so the test looks at the flag that the finished load left in
  // the bitmap.
  if (code == SUCCESS && (request.bitmap->flags & BMF_COMPRESSED)) imgCompactRunPool(request.bitmap);
  return code;
}

// An edge that no picture can reach stays out of reach.
int32_t farEdge(int32_t start, int32_t length) {
  // The sum is made in 64 bits: 2,000,000,000 + 2,000,000,000 gives 4,000,000,000, clamped to
  // 2,147,483,647, where 32 bits could not hold it.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{start} + length, INT32_MIN, INT32_MAX));
}

struct ListLoad {
  BitmapList list = nullptr;
  OwnedBitmap page;
  // True from a page's first row until its append, so finishPage can tell a page still to be added
  // from one already dealt with.
  bool pageIsOpen = false;

  // The descriptor lets go of the pixels, so that a filter that goes on to fail cannot have them freed.
  int32_t appendPage() {
    // Cleared before the insert, so that finishPage does not try a page again whose insert has
    // failed.
    pageIsOpen = false;
    imgUnlockBitmap(page.get());
    const int32_t code = imgInsertBitmapListItem(list, LIST_END, page.get());
    if (code == SUCCESS) *page = {};
    return code;
  }

  // A filter need not mark its last row.
  int32_t finishPage() {
    const int32_t code = pageIsOpen ? appendPage() : SUCCESS;
    // After a successful append the descriptor is empty. Otherwise this drops the pixels that the
    // list did not take, before the next page is loaded into the same descriptor.
    imgFreeBitmap(page.get());
    return code;
  }
};

int32_t WINAPI fmtListPageCallback(FileInfo*, BitmapDesc*, uint8_t*, uint32_t rowFlags, int32_t, int32_t,
                                   UserData userData) {
  auto& load = *reinterpret_cast<ListLoad*>(userData);
  // Rows may come in several passes, each with a first and a last row. Testing the pass as well
  // opens the page once and appends it only when the final pass is complete. A page delivered
  // whole in one call can carry all four flags, and is then opened and appended in that call.
  if ((rowFlags & ROWS_FIRST_PASS) && (rowFlags & ROWS_FIRST)) load.pageIsOpen = true;
  return (rowFlags & ROWS_LAST_PASS) && (rowFlags & ROWS_LAST) ? load.appendPage() : SUCCESS;
}

}  // namespace

int32_t WINAPI fmtLoadFile(const char* file, BitmapDesc* bitmap, uint32_t structSize, int32_t bitsPerPixel,
                           uint32_t order, uint32_t flags, RowCallback callback, UserData userData,
                           const LoadOptions* options, FileInfo* info) {
  return loadAndCompact({file, bitmap, structSize, bitsPerPixel, order, flags, callback, userData, options, info});
}

int32_t WINAPI fmtLoadFileEx(const char* file, BitmapDesc* bitmap, uint32_t structSize, int32_t bitsPerPixel,
                             uint32_t order, uint32_t flags, RowCallback callback, UserData userData,
                             const LoadOptions* options, FileInfo* info, UserData word1, UserData word2,
                             UserData word3) {
  LoadRequest request{file, bitmap, structSize, bitsPerPixel, order, flags, callback, userData, options, info};
  request.callerWords = {{word1, word2, word3}};
  return loadAndCompact(request);
}

int32_t WINAPI fmtLoadFileSimple(const char* file, BitmapDesc* bitmap, uint32_t structSize, int32_t bitsPerPixel,
                                 uint32_t order, const LoadOptions* options, FileInfo* info) {
  const uint32_t flags = kAllocateAndStore | LOADFILE_RUNS;
  return fmtLoadFile(file, bitmap, structSize, bitsPerPixel, order, flags, nullptr, 0, options, info);
}

int32_t WINAPI fmtLoadFromMemory(const void* data, BitmapDesc* bitmap, uint32_t structSize, int32_t bitsPerPixel,
                                 uint32_t order, uint32_t dataSize, const LoadOptions* options, FileInfo* info) {
  return readMemory(data, dataSize, [&] {
    return fmtLoadFileSimple(MEMORY_FILE_NAME, bitmap, structSize, bitsPerPixel, order, options, info);
  });
}

int32_t WINAPI fmtLoadFileRect(const char* file, BitmapDesc* bitmap, uint32_t structSize, int32_t x, int32_t y,
                               int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t order, uint32_t flags,
                               RowCallback callback, UserData userData, const LoadOptions* options, FileInfo* info) {
  LoadRequest request{file, bitmap, structSize, bitsPerPixel, order, flags, callback, userData, options, info};
  // RECT holds edges, not sizes: x 10 and width 100 become left 10 and right 110.
  request.rect = RECT{x, y, farEdge(x, width), farEdge(y, height)};
  return loadAndCompact(request);
}

int32_t WINAPI fmtLoadFileWithRecord(const char* file, BitmapDesc* bitmap, uint32_t structSize, int32_t bitsPerPixel,
                                     uint32_t order, UserData extra, const uint32_t* record,
                                     const LoadOptions* options) {
  constexpr uint32_t kRecordBytes = 22;
  // The first word holds the record's size. 22 / 4 + 1 makes 6 words, or 24 bytes, enough for all
  // 22, and the words after the first are zero.
  const uint32_t empty[kRecordBytes / sizeof(uint32_t) + 1] = {kRecordBytes};
  LoadRequest request{file, bitmap, structSize, bitsPerPixel, order, kAllocateAndStore, nullptr, 0, options};
  request.callerWords = {.extra = extra, .record = record ? record : empty};
  return fmtLoadEngine(request);
}

int32_t WINAPI fmtLoadFileToList(const char* file, BitmapList* list, int32_t bitsPerPixel, uint32_t order,
                                 const LoadOptions* options, FileInfo* info) {
  if (!file || !list) return ERR_INVALID_PARAMETER;
  ListLoad load;
  if (const int32_t code = imgCreateBitmapList(&load.list); code != SUCCESS) return code;
  // Both hooks get the same ListLoad, which therefore has to outlive the engine call. The callback
  // appends a page at its marked last row, and afterPage picks up a page whose last row was not
  // marked.
  const int32_t code = fmtLoadEngine({
      .file = file,
      .bitmap = load.page.get(),
      .bitsPerPixel = bitsPerPixel,
      .order = order,
      .flags = kAllocateAndStore | LOADFILE_ALL_PAGES,
      .callback = fmtListPageCallback,
      .userData = reinterpret_cast<UserData>(&load),
      .options = options,
      .info = info,
      .afterPage = [](UserData self) { return reinterpret_cast<ListLoad*>(self)->finishPage(); },
  });
  uint32_t pages = 0;
  imgGetBitmapListCount(load.list, &pages);
  // If three pages are in the list when the fourth fails, the caller gets those three and SUCCESS.
  // Only an error with no page at all is passed on, and `*list` is then left unwritten.
  if (code != SUCCESS && pages == 0) {
    imgDestroyBitmapList(load.list);
    return code;
  }
  *list = load.list;
  return SUCCESS;
}

}  // namespace vexo
