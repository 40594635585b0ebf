/*
 * Reads and writes what a file carries besides its pixels: tags, comments, markers and stamps.
 * Most calls follow one path: KnownFile checks the options and identifies the file, a context
 * structure is filled with its name and the caller's arguments, and the filter that has the needed
 * trait is called with it. What is written comes from the arguments or from the lists in the
 * calling thread's state, which must be set beforehand. Nothing but the code of a KnownFile may be
 * relied on until that code is SUCCESS.
 */
#include "fileformat/metadata/file_metadata.h"

#include <utility>

#include "color/bitmaps/bit_depth.h"
#include "fileformat/format_table.h"
#include "fileformat/metadata/metadata_contexts.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/storage/lock.h"

namespace vexo {
namespace {

using namespace fileformat;

// What a name has turned out to be, once the name and the options have passed their checks.
class KnownFile {
 public:
  KnownFile(const char* file, const LoadOptions* options) { identify(file, hasWrongSize(options), options); }

  // Identifying needs load options, so they are derived from the save options, but only once their
  // size has proved right. With a wrong size, forLoad stays as constructed and is not used to open
  // anything.
  KnownFile(const char* file, const SaveOptions* options) {
    LoadOptions forLoad;
    const bool wrongSize = hasWrongSize(options);
    if (!wrongSize) fmtLoadOptionsFromSave(&forLoad, options);
    identify(file, wrongSize, &forLoad);
  }

  int32_t code() const { return code_; }
  const char* name() const { return name_; }
  FilterRecord* filter(uint32_t trait) const { return filterWith(trait, format_); }

  // Gives null for a file of any other format, even if its filter reads comments. Comment sizes
  // and tables are asked of this filter alone.
  FilterRecord* flashPixFilter() const {
    FilterRecord* record = filter(kReadsComments);
    return record == &filterRecord("FPX") ? record : nullptr;
  }

 private:
  void identify(const char* file, bool wrongSize, const LoadOptions* options) {
    // A null name leaves code_ at its initial ERR_INVALID_PARAMETER, so callers need no check of
    // their own.
    if (!file) return;
    FileInfo info;
    code_ = wrongSize ? ERR_STRUCT_SIZE : fmtIdentifyFile(file, &info, nullptr, 0, 0, options, nullptr);
    name_ = identifiedName(file, info);
    format_ = info.format;
  }

  int32_t code_ = ERR_INVALID_PARAMETER;
  const char* name_ = nullptr;
  int32_t format_ = 0;
};

// An empty table may come without arrays. Otherwise both must be there, and the upper bound keeps
// the loops over the entries within COMMENT_TABLE_ROOM.
bool isUsable(const CommentTable* table) {
  if (!table || table->count < 0 || table->count > COMMENT_TABLE_ROOM) return false;
  return table->count == 0 || (table->data && table->lengths);
}

// A list that `what` does not name is passed as null. UPDATE_COMMENTS | UPDATE_MARKERS, for one,
// leaves tagList null even if the thread has tags.
SetCommentContext commentsFor(const KnownFile& file, uint32_t what, const SaveOptions* options) {
  const FileThreadState& state = *fmtGetThreadState();
  return {.fileName = file.name(),
          .index = COMMENT_INDEX_ALL,
          .options = orDefault(options),
          .comments = what & UPDATE_COMMENTS ? state.comments : nullptr,
          .markers = what & UPDATE_MARKERS ? state.saveMarkers : nullptr,
          .tagList = what & UPDATE_TAGS ? state.tagList : nullptr};
}

int32_t getComments(const KnownFile& file, GetCommentContext& context) {
  context.fileName = file.name();
  // The context points into itself from here on, so it is taken by reference and must not be
  // copied before the filter is done.
  context.comments = context.table;
  return callFilter(file.flashPixFilter(), &FilterRecord::fltGetComment, &context);
}

}  // namespace

int32_t WINAPI fmtReadFileTag(const char* file, uint16_t tag, uint16_t* type, uint32_t* count, void* buffer,
                              const LoadOptions* options) {
  const KnownFile known(file, options);
  if (known.code() != SUCCESS) return known.code();
  // The filter writes through both pointers whatever the caller asked for, and the type in a 32-bit word.
  uint32_t foundType = 0;
  uint32_t foundCount = 0;
  GetTagContext context{.fileName = known.name(),
                        .tag = tag,
                        .type = &foundType,
                        .count = &foundCount,
                        .buffer = buffer,
                        .options = orDefault(options)};
  const int32_t code = callFilter(known.filter(kReadsTags), &FilterRecord::fltGetTag, &context);
  if (code != SUCCESS) return code;
  // Only the low 16 bits of the word are the type.
  const auto shortType = static_cast<uint16_t>(foundType);
  if (type) *type = shortType;
  if (count) *count = foundCount;
  // Success is the length of the value in bytes, such as 8 for four 16-bit numbers. By then `type`
  // and `count` are set, even if no length can be given and the result is ERR_INVALID_FORMAT.
  return tagBytes(shortType, foundCount).value_or(ERR_INVALID_FORMAT);
}

int32_t WINAPI fmtWriteFileTags(const char* file, const SaveOptions* options) {
  // Looked at first, so that a file is not identified for nothing. A null name is let through, for
  // KnownFile to report as a bad parameter.
  if (file && !fmtGetThreadState()->tagList) return ERR_NO_TAGS;
  const KnownFile known(file, options);
  if (known.code() != SUCCESS) return known.code();
  SetTagContext context{.fileName = known.name(), .options = orDefault(options)};
  return callFilter(known.filter(kWritesTags), &FilterRecord::fltSetTag, &context);
}

int32_t WINAPI fmtWriteFileComments(const char* file, const SaveOptions* options) {
  const KnownFile known(file, options);
  if (known.code() != SUCCESS) return known.code();
  SetCommentContext context = commentsFor(known, UPDATE_COMMENTS | UPDATE_MARKERS, options);
  return callFilter(known.filter(kWritesComments), &FilterRecord::fltSetComment, &context);
}

int32_t WINAPI fmtUpdateJpegFile(const char* file, uint32_t what, const SaveOptions* options) {
  const KnownFile known(file, options);
  if (known.code() != SUCCESS) return known.code();
  SetCommentContext context = commentsFor(known, what, options);
  // The CMP filter is called whatever format the file was identified as, so this does not choose
  // by trait as the other calls do.
  return callFilter(&filterRecord("CMP"), &FilterRecord::fltSetComment, &context);
}

int32_t WINAPI fmtWriteFileCommentTable(const char* file, uint32_t index, const CommentTable* table,
                                        const SaveOptions* options) {
  if (!isUsable(table)) return ERR_INVALID_PARAMETER;
  const KnownFile known(file, options);
  if (known.code() != SUCCESS) return known.code();
  // Asks only for the thread's markers, as the comments come from the caller's table instead.
  SetCommentContext context = commentsFor(known, UPDATE_MARKERS, options);
  context.index = index;
  context.comments = context.table;
  // Only pointers and lengths are put in the context, so the caller's data must stay in place
  // until the filter returns.
  for (int32_t i = 0; i < table->count; ++i) context.table[i] = {table->data[i], table->lengths[i]};
  return callFilter(known.filter(kWritesComments), &FilterRecord::fltSetComment, &context);
}

int32_t WINAPI fmtReadFileComment(const char* file, uint32_t index, uint8_t* buffer, uint32_t size,
                                  const LoadOptions* options) {
  const KnownFile known(file, options);
  if (known.code() != SUCCESS) return known.code();
  // A FlashPix file needs another context and another filter entry than the rest, though the
  // caller's arguments are the same.
  if (known.flashPixFilter()) {
    GetCommentContext context{.index = index, .buffer = buffer, .size = size, .options = orDefault(options)};
    return getComments(known, context);
  }
  CommentContext context{
      .fileName = known.name(), .index = index, .buffer = buffer, .size = size, .options = orDefault(options)};
  return callFilter(known.filter(kReadsComments), &FilterRecord::fltComment, &context);
}

int32_t WINAPI fmtGetFileCommentSize(const char* file, uint32_t index, uint32_t* size, const LoadOptions* options) {
  if (!size) return ERR_INVALID_PARAMETER;
  *size = 0;
  const KnownFile known(file, options);
  if (known.code() != SUCCESS) return known.code();
  SizeCommentContext context{.fileName = known.name(), .index = index, .options = orDefault(options)};
  // For other formats the filter passed here is null, and *size stays 0 on every failure.
  const int32_t code = callFilter(known.flashPixFilter(), &FilterRecord::fltSizeComment, &context);
  if (code == SUCCESS) *size = context.size;
  return code;
}

int32_t WINAPI fmtReadFileCommentTable(const char* file, uint32_t index, CommentTable* table, uint8_t* buffer,
                                       uint32_t* size, const LoadOptions* options) {
  if (!isUsable(table) || !size) return ERR_INVALID_PARAMETER;
  // `size` goes both ways: with 4096 on entry and 1200 bytes used, it ends as 1200. It is cleared
  // at once, so a later failure leaves 0.
  const uint32_t room = std::exchange(*size, 0);
  const KnownFile known(file, options);
  if (known.code() != SUCCESS) return known.code();
  GetCommentContext context{.index = index, .buffer = buffer, .size = room, .options = orDefault(options)};
  if (const int32_t code = getComments(known, context); code != SUCCESS) return code;
  *size = context.size;
  // The caller's count says how many entries are copied out; it is not changed to what the filter
  // found.
  for (int32_t i = 0; i < table->count; ++i) {
    table->data[i] = context.table[i].data;
    table->lengths[i] = context.table[i].length;
  }
  return SUCCESS;
}

int32_t WINAPI fmtReadFileStamp(const char* file, BitmapDesc* stamp, uint32_t structSize, const LoadOptions* options) {
  if (!file || !stamp) return ERR_INVALID_PARAMETER;
  if (structSize != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
  const KnownFile known(file, options);
  if (known.code() != SUCCESS) return known.code();
  // Asked for separately, so that a format without stamps gives its own error code.
  if (!known.filter(kReadsStamp)) return ERR_STAMP_UNSUPPORTED;
  stamp->size = sizeof(BitmapDesc);
  GetStampContext context{.fileName = known.name(), .stamp = stamp, .options = orDefault(options)};
  int32_t code = callFilter(known.filter(kReadsStamp), &FilterRecord::fltGetStamp, &context);
  if (code != SUCCESS || isPaletted(*stamp)) return code;
  // A stamp without a palette is brought to BGR order in place, at its own depth. If that fails
  // the bitmap is freed, so the caller gets no half-finished stamp.
  code = clrChangeBitDepth(stamp, stamp, structSize, stamp->bitsPerPixel, DEPTH_BGR, nullptr, nullptr, 0, nullptr, 0);
  if (code != SUCCESS) imgFreeBitmap(stamp);
  return code;
}

int32_t WINAPI fmtWriteFileStamp(const char* file, const BitmapDesc* stamp, const SaveOptions* options) {
  if (!file) return ERR_INVALID_PARAMETER;
  if (const int32_t code = checkDescriptor(stamp); code != SUCCESS) return code;
  const KnownFile known(file, options);
  if (known.code() != SUCCESS) return known.code();
  if (!known.filter(kWritesStamp)) return ERR_STAMP_UNSUPPORTED;
  // Keeps the stamp's pixels locked for as long as the filter reads them.
  const StorageLock lock(*stamp);
  SetStampContext context{.fileName = known.name(), .stamp = stamp, .options = orDefault(options)};
  return callFilter(known.filter(kWritesStamp), &FilterRecord::fltSetStamp, &context);
}

// The file is not identified first: the name goes straight to the CMP filter, and there are no
// options to check.
int32_t WINAPI fmtLoadMarkers(const char* file, MarkerCollection** out, uint32_t flags) {
  if (!file) return ERR_INVALID_PARAMETER;
  if (const int32_t code = fmtCreateMarkers(out); code != SUCCESS) return code;
  GetMarkersContext context{.fileName = file, .flags = flags, .markers = *out};
  const int32_t code = callFilter(&filterRecord("CMP"), &FilterRecord::fltGetMarkers, &context);
  // The filter may give a positive number, which also counts as success and is reduced to SUCCESS.
  if (code >= SUCCESS) return SUCCESS;
  // The collection was created above, so a failure must free it, and *out is cleared so that the
  // caller does not free it again.
  fmtFreeMarkers(std::exchange(*out, nullptr));
  return code;
}

}  // namespace vexo
