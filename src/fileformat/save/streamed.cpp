/*
 * Passes a caller's data to a filter piece by piece, through a context that lives from
 * fmtStartSaveData to fmtStopSaveData. The compression code alone picks the filter. Each call
 * updates the context and runs one filter entry on it. A failed fmtSaveData leaves the context
 * alive, so the caller still has to stop it.
 */
#include "fileformat/save/streamed.h"

#include <algorithm>
#include <memory>
#include <new>

#include "fileformat/save/save_contexts.h"

namespace vexo {
namespace {

using namespace fileformat;

struct Compression {
  uint32_t code;
  FormatCode filter;
};

// A code that is not listed, such as 7, ends in ERR_UNSUPPORTED_FORMAT; 50000 goes to the PCX
// filter.
constexpr Compression kCompressions[] = {
    {1, "TIF"},     {2, "TIF"},     {3, "TIF"},     {4, "TIF"},     {5, "TIF"},     {6, "TIF"},     {32771, "TIF"},
    {32773, "TIF"}, {34661, "TIF"}, {50000, "PCX"}, {50001, "TIF"}, {50005, "GIF"}, {50006, "BMP"}, {65537, "TIF"},
};

// The calls of one save may come from several threads in turn.
int32_t callWith(SaveDataContext& context, FilterEntry FilterRecord::*entry) {
  FilterRecord* filter = filterAt(context.filterIndex);
  if (!filter) return ERR_INVALID_PARAMETER;
  context.settings = &threadSettings();
  return callFilter(filter, entry, &context);
}

}  // namespace

int32_t WINAPI fmtStartSaveData(SaveDataContext** out, const char* file, uint32_t compression, UserData image1,
                                UserData image2, UserData image3, UserData image4, UserData image5, UserData image6,
                                UserData image7, UserData pair1, UserData pair2, UserData last,
                                const SaveOptions* options) {
  if (!out || !file) return ERR_INVALID_PARAMETER;
  if (hasWrongSize(options)) return ERR_STRUCT_SIZE;
  const Compression* found = std::ranges::find(kCompressions, compression, &Compression::code);
  if (found == std::end(kCompressions)) return ERR_UNSUPPORTED_FORMAT;
  std::unique_ptr<SaveDataContext> context(
      new (std::nothrow) SaveDataContext{.fileName = file,
                                         .compression = compression,
                                         .imageWords = {image1, image2, image3, image4, image5, image6, image7},
                                         .lastWord = last,
                                         .options = orDefault(options),
                                         .filterIndex = static_cast<int32_t>(found->filter.index),
                                         .pairWords = {pair1, pair2}});
  if (!context) return ERR_NO_MEMORY;
  const int32_t code = callWith(*context, &FilterRecord::fltStartSaveData);
  // The caller becomes the owner only on success. Otherwise the context is freed here and `out`
  // stays untouched.
  if (code == SUCCESS) *out = context.release();
  return code;
}

int32_t WINAPI fmtSaveData(SaveDataContext* context, const void* data, uint32_t size) {
  if (!context) return ERR_INVALID_PARAMETER;
  // Only the pointer is stored, and the next call overwrites it.
  context->data = data;
  context->size = size;
  return callWith(*context, &FilterRecord::fltSaveData);
}

int32_t WINAPI fmtStopSaveData(SaveDataContext* context) {
  // Taking ownership first frees the context whatever the filter returns, so the caller must not
  // use it again.
  const std::unique_ptr<SaveDataContext> owner(context);
  return context ? callWith(*context, &FilterRecord::fltStopSaveData) : ERR_INVALID_PARAMETER;
}

}  // namespace vexo
