/*
 * Each entry point checks its arguments, describes the save in a SaveContext and passes that down
 * until fmtSaveCore hands it to the fltSave entry of the format's filter. Most go through
 * fmtSaveDispatch, which refuses signed samples the format cannot hold and may add a stamp;
 * fmtSaveFileWithWords and fmtSaveIntoFile go straight to fmtSaveCore. The helpers that change the
 * context take it by value, so a converted copy or a chosen depth never reaches the caller's
 * context. Such copies live in the frame that made them, and the filter runs before that frame
 * ends. The pages of a list share one SaveState, which is released after the last page.
 */
#include "fileformat/save/save.h"

#include "color/bitmaps/bit_depth.h"
#include "color/bitmaps/gray.h"
#include "fileformat/format_table.h"
#include "fileformat/save/derived_pictures.h"
#include "fileformat/save/save_contexts.h"
#include "geometry/transform/perspective_change.h"
#include "geometry/transform/resize.h"
#include "kernel/palette/palette.h"
#include "kernel/storage/lock.h"

namespace vexo {
namespace {

using namespace fileformat;

// A save is described by the context that its filter will get, from the entry point on.
SaveContext contextFor(const char* file, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel, int32_t quality,
                       const SaveOptions* options) {
  return {.fileName = file,
          .bitmap = bitmap,
          .bitsPerPixel = bitsPerPixel,
          .format = format,
          .quality = quality,
          .options = orDefault(options)};
}

// The order decides which code the caller sees: a missing name first, then a bad descriptor, then
// options of the wrong size. It has to pass before contextFor, which takes the options over into
// the context.
int32_t checkArguments(const char* file, const BitmapDesc* bitmap, const SaveOptions* options) {
  if (!file) return ERR_INVALID_PARAMETER;
  const int32_t code = checkDescriptor(bitmap);
  return code == SUCCESS && hasWrongSize(options) ? ERR_STRUCT_SIZE : code;
}

// A depth other than 0 is kept, so this can run in chooseFlags and again in fmtSaveCore, which
// entry points also reach without chooseFlags.
void settleDepth(SaveContext& save) {
  if (save.bitsPerPixel == 0) save.bitsPerPixel = fmtGetSaveBits(save.bitmap, save.format);
}

// The depth comes first because a request for 0 may turn out to be 1 bit. A 24-bit bitmap saved at
// 1 bit gets the fixed palette; a 1-bit bitmap gets the optimized one, which lets convertForFormat
// use it without a copy.
void chooseFlags(SaveContext& save) {
  settleDepth(save);
  const bool becomesBilevel = save.bitsPerPixel == 1 && save.bitmap->bitsPerPixel != 1;
  save.flags = becomesBilevel ? SAVE_FIXED_PALETTE : SAVE_OPTIMIZED_PALETTE;
}

// Signed samples cannot be converted, and need not be when only their range is partial.
bool isSignedGrayOf(const BitmapDesc& bitmap, int32_t bits) {
  return (bitmap.flags & BMF_SIGNED) && bitmap.bitsPerPixel == bits &&
         (isDeepGray(bitmap) || (isPaletted(bitmap) && imgGetGrayKind(&bitmap) > GRAY_NONE));
}

// Above 8 bits there is no palette to choose, so only the colour order is given. With neither
// palette flag set, the fixed palette is used.
uint32_t depthFlagsFor(const SaveContext& save) {
  if (save.bitsPerPixel > 8) return DEPTH_BGR;
  if (save.mode == SAVE_MODE_INTO_FILE) return DEPTH_FIXED_PALETTE;
  const bool ownMethod = save.options.flags & SAVEOPT_BITMAP_DITHER;
  const uint32_t method = ownMethod ? save.bitmap->ditherMethod : DITHER_FLOYD_STEINBERG;
  const uint32_t palette = save.flags & SAVE_OPTIMIZED_PALETTE ? DEPTH_OPTIMIZED_PALETTE : DEPTH_FIXED_PALETTE;
  return method << DEPTH_DITHER_SHIFT | palette;
}

// Leaves `copy` empty when the caller's bitmap will do.
int32_t convertForFormat(const SaveContext& save, bool gray, OwnedBitmap& copy) {
  constexpr uint32_t kSize = sizeof(BitmapDesc);
  BitmapDesc* bitmap = save.bitmap;
  // This comes first because the later steps read `bitmap`, which may point to the copy from here
  // on. The copy is then both source and destination below.
  if (!isUpright(bitmap->viewPerspective) && !formatHas(kStoresPerspective, save.format)) {
    if (const int32_t code = geoConvertPerspective(copy.get(), bitmap, kSize, PERSP_TOP_LEFT); code != SUCCESS) {
      return code;
    }
    bitmap = copy.get();
  }
  // Neither the gray choice nor the requested depth matters here, as the page is always 1-bit.
  if (formatHas(kFaxPage, save.format)) return fmtMakeFaxPage(bitmap, copy.get());
  if (gray) {
    const int32_t bits = save.mode == SAVE_MODE_INTO_FILE ? 8 : save.bitsPerPixel;
    // The copy may already hold the turned picture here. fmtSaveCore checks whether it is
    // allocated, so both cases work.
    if (isSignedGrayOf(*bitmap, bits)) return SUCCESS;
    // clrConvertToGray works in place, so it needs a duplicate to leave the caller's bitmap as it
    // was.
    const int32_t code = geoDuplicateBitmap(copy.get(), bitmap, kSize);
    return code == SUCCESS ? clrConvertToGray(copy.get(), bits) : code;
  }
  // A matching depth is not enough when a fixed palette is asked for: an 8-bit bitmap saved at 8
  // bits with SAVE_FIXED_PALETTE is still converted, since its own palette may differ.
  if (bitmap->bitsPerPixel == save.bitsPerPixel && !(save.flags & SAVE_FIXED_PALETTE)) return SUCCESS;
  return clrChangeBitDepth(bitmap, copy.get(), kSize, save.bitsPerPixel, depthFlagsFor(save), nullptr, nullptr, 0,
                           nullptr, 0);
}

int32_t fmtSaveCore(SaveContext save) {
  fmtApplyFilterLists();
  settleDepth(save);
  // The bits above the low byte belong to the row functions, so a caller cannot preset them: 0x402
  // becomes 0x02.
  save.flags &= SAVE_CALLER_MASK;
  // This must precede the gray test and the filter lookup, which both go by the format number.
  if (save.format == FMT_CMP) save.format = FMT_CMP_20;
  const bool gray = fmtSavesAsGray(save.format, save.bitsPerPixel, save.flags);
  OwnedBitmap copy;
  // With a callback there are no pixels to convert yet. The gray flag leaves that work to
  // fmtBeginSaveRows, which gets the flags from the filter.
  if (save.rowCallback) {
    if (gray) save.flags |= SAVE_GRAY;
  } else if (const int32_t code = convertForFormat(save, gray, copy); code != SUCCESS) {
    return code;
  }
  if (isAllocated(copy.get())) save.bitmap = copy.get();

  FilterRecord* filter = save.format == FMT_16 ? &filterRecord("EPS") : fmtRecordForFormat(save.format).record;
  // fmtSaveBitmapList needs the index to give the kept block back to the filter that made it.
  if (filter && save.saveState) save.saveState->filterIndex = indexOf(*filter);
  // Declared after `copy`, so the lock ends before the copy goes.
  const StorageLock lock(*save.bitmap);
  return callFilter(filter, &FilterRecord::fltSave, &save);
}

// The stamp is made from the bitmap as it is before fmtSaveCore converts it. It belongs to this
// frame, so the pointer in the context holds until the filter has returned.
int32_t fmtSaveWithStamp(SaveContext save) {
  OwnedBitmap stamp;
  const int32_t code = makeStamp(*save.bitmap, save.format, save.bitsPerPixel, save.options, stamp);
  if (code != SUCCESS) return code;
  if (isAllocated(stamp.get())) save.stamp = stamp.get();
  const StorageLock lock(*stamp);
  return fmtSaveCore(save);
}

int32_t fmtSaveDispatch(const SaveContext& save) {
  if ((save.bitmap->flags & BMF_SIGNED) && !formatHas(kSignedSamples, save.format)) return ERR_SIGNED_DATA;
  return save.options.flags & SAVEOPT_STAMP ? fmtSaveWithStamp(save) : fmtSaveCore(save);
}

// Because the context is a copy, a list saved with depth 0 gets a depth and flags chosen anew for
// each page.
int32_t fmtSaveBitmapCore(SaveContext save) {
  constexpr int32_t kMacWidth = 576;
  constexpr int32_t kMacHeight = 720;
  chooseFlags(save);
  OwnedBitmap resized;
  if (save.format == FMT_MAC && (save.bitmap->width != kMacWidth || save.bitmap->height != kMacHeight)) {
    // This makes the copy that geoResizeBitmap then changes in place. A picture that already
    // measures 576 x 720 skips both calls.
    int32_t code = geoConvertPerspective(resized.get(), save.bitmap, sizeof(BitmapDesc), PERSP_TOP_LEFT);
    if (code == SUCCESS) code = geoResizeBitmap(resized.get(), kMacWidth, kMacHeight, 0);
    if (code != SUCCESS) return code;
    save.bitmap = resized.get();
  }
  return fmtSaveDispatch(save);
}

// Without a placement flag, every page after the first is "page 2": one more at the end.
void turnPage(SaveOptions& options) {
  // Only the first page replaces; the rest go in behind it. Replacing page 3 with three bitmaps
  // replaces page 3, then inserts at 4 and at 5. The end marker stays as it is, and the INT32_MAX
  // test keeps the increment from overflowing.
  if (options.flags & SAVEOPT_REPLACE_PAGE) {
    options.flags = (options.flags & ~SAVEOPT_REPLACE_PAGE) | SAVEOPT_INSERT_PAGE;
  }
  if (!(options.flags & SAVEOPT_INSERT_PAGE)) {
    options.page = 2;
  } else if (options.page != SAVE_PAGE_AT_END && options.page < INT32_MAX) {
    ++options.page;
  }
}

}  // namespace

int32_t WINAPI fmtSaveFile(const char* file, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel, int32_t quality,
                           uint32_t flags, SaveRowCallback callback, UserData userData, const SaveOptions* options) {
  if (const int32_t code = checkArguments(file, bitmap, options); code != SUCCESS) return code;
  SaveContext save = contextFor(file, bitmap, format, bitsPerPixel, quality, options);
  save.flags = flags;
  save.rowCallback = callback;
  save.rowUserData = userData;
  return fmtSaveDispatch(save);
}

int32_t WINAPI fmtSaveBitmap(const char* file, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel,
                             int32_t quality, const SaveOptions* options) {
  if (const int32_t code = checkArguments(file, bitmap, options); code != SUCCESS) return code;
  return fmtSaveBitmapCore(contextFor(file, bitmap, format, bitsPerPixel, quality, options));
}

int32_t WINAPI fmtSaveFileEx(const char* file, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel,
                             int32_t quality, UserData word1, UserData word2, UserData word3,
                             const SaveOptions* options) {
  if (const int32_t code = checkArguments(file, bitmap, options); code != SUCCESS) return code;
  SaveContext save = contextFor(file, bitmap, format, bitsPerPixel, quality, options);
  chooseFlags(save);
  save.furtherWords = {{word1, word2, word3}};
  return fmtSaveDispatch(save);
}

int32_t WINAPI fmtSaveFileWithWords(const char* file, BitmapDesc* bitmap, int32_t format, int32_t bitsPerPixel,
                                    int32_t quality, uint32_t flags, const SaveOptions* options, UserData word1,
                                    UserData word2, UserData word3) {
  if (word1 == 0 || word2 == 0) return ERR_INVALID_PARAMETER;
  if (const int32_t code = checkArguments(file, bitmap, options); code != SUCCESS) return code;
  SaveContext save = contextFor(file, bitmap, format, bitsPerPixel, quality, options);
  save.flags = flags;
  // The order differs from the parameters: the words 1, 2, 3 are stored as 2, 3, 1.
  save.callerWords = {{word2, word3, word1}};
  return fmtSaveCore(save);
}

int32_t WINAPI fmtSaveBitmapList(const char* file, BitmapList list, int32_t format, int32_t bitsPerPixel,
                                 int32_t quality, const SaveOptions* options) {
  uint32_t count = 0;
  if (!file || !list || imgGetBitmapListCount(list, &count) != SUCCESS) return ERR_INVALID_PARAMETER;
  if (count == 0) return ERR_NOT_ALLOCATED;
  if (hasWrongSize(options)) return ERR_STRUCT_SIZE;
  BitmapDesc page;
  SaveState state;
  // The context points at `page` and `state`, so refilling `page` in the loop is enough to move
  // the save to the next bitmap.
  SaveContext save = contextFor(file, &page, format, bitsPerPixel, quality, options);
  save.saveState = &state;
  int32_t code = SUCCESS;
  for (uint32_t index = 0; index < count && code == SUCCESS; ++index) {
    // The first page uses the options as given. Later changes touch the context's options, not the
    // caller's.
    if (index > 0) turnPage(save.options);
    code = imgGetBitmapListItem(list, index, &page, sizeof page);
    if (code == SUCCESS) code = checkDescriptor(&page);
    if (code == SUCCESS) code = fmtSaveBitmapCore(save);
  }
  // This also runs after a failure, when an earlier page may have left a block behind.
  freeFilterData(state.filterIndex, state.data, true);
  return code;
}

int32_t WINAPI fmtSaveIntoFile(const char* file, BitmapDesc* bitmap, UserData word1, UserData word2,
                               SaveRowCallback callback, UserData userData, const SaveOptions* options) {
  constexpr int32_t kQuality = 50;
  if (const int32_t code = checkArguments(file, bitmap, options); code != SUCCESS) return code;
  LoadOptions forLoad;
  fmtLoadOptionsFromSave(&forLoad, options);
  FileInfo info;
  if (const int32_t code = fmtIdentifyFile(file, &info, nullptr, 0, 0, &forLoad, nullptr); code != SUCCESS) return code;
  if (fmtRecordForFormat(info.format).record != &filterRecord("FPX")) return ERR_UNSUPPORTED_FORMAT;
  // Format and depth come from the file that was identified, so the caller has no say in them.
  SaveContext save = contextFor(identifiedName(file, info), bitmap, info.format, info.bitsPerPixel, kQuality, options);
  save.flags = SAVE_INTO_FILE;
  save.rowCallback = callback;
  save.rowUserData = userData;
  save.mode = SAVE_MODE_INTO_FILE;
  save.modeWords[0] = word1;
  save.modeWords[1] = word2;
  return fmtSaveCore(save);
}

// A depth of 12 is gray in every format; 8 and 16 depend on the format's traits. A depth of 0 is
// not resolved here, so fmtSaveCore settles it beforehand.
BOOL WINAPI fmtSavesAsGray(int32_t format, int32_t bits, uint32_t flags) {
  const uint32_t traits = kAlwaysGray | (bits == 8 ? kGrayAt8 : 0) | (bits == 16 ? kGrayAt16 : 0);
  return (flags & SAVE_GRAY) || bits == 12 || formatHas(traits, format);
}

}  // namespace vexo
