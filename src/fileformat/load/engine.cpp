/*
 * Loads one page or all pages of a file by handing the format's filter a row callback that fills
 * the target bitmap. fmtLoadEngine completes the request and runs fmtLoadCore, directly or through
 * loadPages. For each page the core identifies the file, plans the source area, describes the
 * target, fills the LoadContext and calls the filter; each step reads what the earlier ones left
 * in FileInfo and LoadState, so the order is fixed. One InfoContext spans the whole call, and the
 * filter data it carries is given back at the end.
 */
#include "fileformat/load/engine.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "fileformat/format_table.h"
#include "fileformat/load/load_context.h"
#include "fileformat/load/rows.h"
#include "fileformat/read_handle.h"
#include "geometry/perspective.h"
#include "kernel/base/memory.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/pixels/runs.h"
#include "kernel/storage/lock.h"

namespace vexo::fileformat {
namespace {

bool deliversWideRgb(const FileInfo& info) {
  return info.bitsPerPixel == 24 && formatHas(kDeliversWideRgb, info.format);
}

uint32_t sourceKindOf(uint32_t flags) {
  // LOADFILE_SOURCE_B doubles as the mask, so the source kinds are values of one field and not
  // flags to combine. It must cover the bits of the other two, or their cases could not match.
  switch (flags & LOADFILE_SOURCE_B) {
    case LOADFILE_SOURCE_A: return INFOCTX_SOURCE_A;
    case LOADFILE_SOURCE_MEMORY: return INFOCTX_MEMORY_FILE;
    case LOADFILE_SOURCE_B: return INFOCTX_SOURCE_B;
    default: return INFOCTX_SOURCE_FILE;
  }
}

// A bottom above the top counts as that far below it.
std::optional<RECT> areaToLoad(const std::optional<RECT>& asked, int32_t shownWidth, int32_t shownHeight) {
  // The area is measured on the page as shown, after its perspective is applied, not as the rows
  // are stored.
  if (!asked) return RECT{0, 0, shownWidth, shownHeight};
  const auto [left, top, right, bottom] = *asked;
  if (left < 0 || top < 0 || bottom < 0 || right < left || right > shownWidth) return std::nullopt;
  // Top 100 with bottom 60 gives height 40, so the area covers rows 100 to 139. Neither value is
  // negative by now, so the difference cannot overflow.
  const int32_t height = std::abs(bottom - top);
  // The sum needs 64 bits, because a large top with a bottom of 0 would overflow 32. Once this
  // test has passed, the sum below fits.
  if (int64_t{top} + height > shownHeight) return std::nullopt;
  return RECT{left, top, right, top + height};
}

int32_t describe(BitmapDesc& bitmap, const FileInfo& info) {
  const int32_t code = imgInitBitmapDesc(&bitmap, sizeof bitmap, info.width, info.height, info.bitsPerPixel);
  bitmap.viewPerspective = info.viewPerspective;
  bitmap.colorOrder = info.colorOrder;
  bitmap.xResolution = info.xResolution;
  bitmap.yResolution = info.yResolution;
  return code;
}

// Settles what the filter will deliver, and what part of that is wanted.
int32_t planSource(LoadState& state, const LoadRequest& request) {
  FileInfo& info = *request.info;
  if (!isValidPerspective(info.viewPerspective)) return ERR_INVALID_FORMAT;
  if (const int32_t code = describe(*state.source, info); code != SUCCESS) return code;
  state.bitsPerPixel = info.bitsPerPixel;
  state.shownWidth = shownWidth(*state.source);
  state.shownHeight = shownHeight(*state.source);
  const auto area = areaToLoad(request.rect, state.shownWidth, state.shownHeight);
  if (!area) return ERR_OUTSIDE_IMAGE;
  state.area = *area;
  state.hasRect = request.rect.has_value();
  state.turns = !isUpright(info.viewPerspective) && !(state.options.flags & LOADOPT_KEEP_PERSPECTIVE);
  // Must follow describe, which has copied the stored size and perspective into the source. From
  // here on info describes the page as shown, and the source still describes what the filter
  // delivers.
  if (state.turns) describeAsShown(info);
  return SUCCESS;
}

// Drops storage wishes that cannot be met. `bits` is the target's depth, not the file's, so a
// 24-bit file that is loaded as 8 bits loses LOADFILE_BANDS.
uint32_t adjustedFlags(uint32_t flags, const FileInfo& info, int32_t bits) {
  if (!(info.flags & FILEINFO_COMPRESSED)) flags &= ~LOADFILE_RUNS;
  if (bits != 1 && bits != 24) flags &= ~LOADFILE_BANDS;
  return flags;
}

int32_t describeTarget(const LoadState& state, const LoadRequest& request) {
  const FileInfo& info = *request.info;
  BitmapDesc& target = *request.bitmap;
  // A depth that is not valid means the file's own depth and is not an error.
  const int32_t bits = isValidDepth(request.bitsPerPixel) ? request.bitsPerPixel : info.bitsPerPixel;
  const auto order = targetOrder(request.order, bits, info);
  if (!order) return ERR_INVALID_PARAMETER;
  int32_t width = state.area.right - state.area.left;
  int32_t height = state.area.bottom - state.area.top;
  // The area is in shown coordinates. When the perspective is kept and swaps the axes, a shown
  // area of 300 by 200 needs a target of 200 by 300.
  if (isTransposed(info.viewPerspective)) std::swap(width, height);
  // A prepared descriptor is the caller's, so it is checked and must match exactly; it is never
  // resized to fit.
  if (request.flags & LOADFILE_PREPARED) {
    if (const int32_t code = checkDescriptor(&target); code != SUCCESS) return code;
    if (target.width != width || target.height != height || target.bitsPerPixel != bits) return ERR_INVALID_PARAMETER;
  } else if (const int32_t code = imgInitBitmapDesc(&target, request.structSize, width, height, bits);
             code != SUCCESS) {
    return code;
  }
  target.viewPerspective = info.viewPerspective;
  target.xResolution = info.xResolution;
  target.yResolution = info.yResolution;
  if (!isPaletted(target)) target.colorOrder = *order;
  return SUCCESS;
}

int32_t allocateTarget(BitmapDesc& target, uint32_t flags) {
  uint32_t kind = MEM_CONVENTIONAL;
  // Bands win when both flags are set, and runs are used for 1-bit targets only.
  if (flags & LOADFILE_BANDS) {
    kind |= MEM_SUPER_COMPRESSED;
  } else if ((flags & LOADFILE_RUNS) && target.bitsPerPixel == 1) {
    kind |= MEM_COMPRESSED;
  }
  const int32_t code = imgAllocateBitmap(&target, kind);
  if (code == SUCCESS && (target.flags & BMF_COMPRESSED)) {
    // A pool that cannot be reserved grows row by row.
    const uint64_t likely = uint64_t{target.bytesPerLine} * target.height / 4 * 5;
    // Reserves five quarters of the plain size: 216 bytes by 2200 rows is 475200, which gives
    // 594000. The product is taken in 64 bits and capped before it is narrowed.
    imgReserveRunPool(&target, static_cast<uint32_t>(std::min<uint64_t>(likely, INT32_MAX)));
  }
  return code;
}

void fillContext(LoadContext& context, LoadState& state, const LoadRequest& request) {
  const FileThreadState& thread = *fmtGetThreadState();
  const bool gray = request.bitmap->colorOrder == PIXORDER_GRAY;
  // The assignment replaces the whole context, so a field that is not named here goes back to its
  // default. infoContext is therefore read from the old value and carried over. The filter gets
  // the source descriptor, and the callback finds the target through `state`, which must outlive
  // the filter's call.
  context = {
      .fileName = identifiedName(request.file, *request.info),
      .bitmap = state.source.get(),
      .flags = adjustedFlags(request.flags, *request.info, request.bitmap->bitsPerPixel),
      .rowCallback = state.turns ? fmtCollectRows : fmtStoreRows,
      .rowUserData = reinterpret_cast<UserData>(&state),
      .inAnyOrder = !(request.flags & LOADFILE_IN_ORDER),
      .hasRect = state.hasRect,
      .left = state.area.left,
      .top = state.area.top,
      .width = state.area.right - state.area.left,
      .height = state.area.bottom - state.area.top,
      .imageWidth = state.hasRect ? 0 : request.info->width,
      .imageHeight = state.hasRect ? 0 : request.info->height,
      .info = request.info,
      .infoContext = context.infoContext,
      .grayTarget = gray,
      .grayBits = gray ? request.bitmap->bitsPerPixel : 0,
      .threadWords = {thread.loadWords.loadWords[0], thread.loadWords.loadWords[1]},
      .defaultWidth = thread.loadWords.defaultWidth,
      .defaultHeight = thread.loadWords.defaultHeight,
      .lastWord = thread.loadWords.lastWord,
      .defaultColors = thread.defaultColors,
      .dpiOptions = thread.dpiOptions,
      .renderOptions = thread.renderOptions,
      .pageOptions = thread.pageOptions,
      .callerWords = request.callerWords,
      .sharedWord = thread.loadWords.sharedWord,
      .options = state.options,
      .documentParams = thread.documentParams,
  };
  // Changes the context's copy only; state.options keeps the number of passes.
  if (!request.callback) context.options.passes = 0;
}

int32_t addRawInfo(LoadContext& context) {
  ReadHandle file;
  if (!file.open(context.fileName)) return ERR_FILE_OPEN;
  RawInfoRecord raw;
  fmtCallRawInfoCallback(file.get(), &raw);
  context.hasRawInfo = TRUE;
  context.rawInfo = raw;
  context.rawMasks = raw.masks;
  return SUCCESS;
}

int32_t callLoad(FilterRecord& filter, LoadContext& context) {
  const int32_t code = callFilter(&filter, &FilterRecord::fltLoad, &context);
  // ROWS_COMPLETE is a success too. It is mapped here so that the code above has just SUCCESS to
  // test for.
  return code == ROWS_COMPLETE ? SUCCESS : code;
}

int32_t runFilter(LoadContext& context) {
  if (context.info->flags & FILEINFO_RAW) {
    if (const int32_t code = addRawInfo(context); code != SUCCESS) return code;
  }
  const FilterChoice choice = fmtRecordForFormat(context.info->format);
  if (choice.special == DETECT_POSTSCRIPT) {
    // Any failure of the PDF filter leads to the EPS filter, and then only the code from EPS is
    // reported.
    return callLoad(filterRecord("PDF"), context) == SUCCESS ? SUCCESS : callLoad(filterRecord("EPS"), context);
  }
  if (!choice.record) return ERR_INVALID_FORMAT;
  // Data that the identifying filter has left must still go back to that filter.
  if (!context.infoContext->filterData) context.infoContext->filterIndex = indexOf(*choice.record);
  return callLoad(*choice.record, context);
}

int32_t fillTarget(LoadContext& context, LoadState& state) {
  BitmapDesc& target = *state.target;
  if (context.flags & LOADFILE_ALLOCATE) {
    if (const int32_t code = allocateTarget(target, context.flags); code != SUCCESS) return code;
  }
  // Must be settled before the filter runs, because the context points at this source descriptor.
  if (target.colorOrder == PIXORDER_WIDE_RGB && deliversWideRgb(*state.info)) {
    state.source->colorOrder = PIXORDER_WIDE_RGB;
  }
  // Taken after the allocation and held through the replay. It is released on return, before
  // fmtLoadCore may free the bitmap.
  const StorageLock lock(target);
  const int32_t code = runFilter(context);
  // A turned page was only collected by fmtCollectRows, so its rows reach the target here, and
  // only if the filter succeeded.
  return code == SUCCESS && state.turns ? fmtReplayRows(&state) : code;
}

// One page. The request has its options and its FileInfo.
int32_t fmtLoadCore(const LoadRequest& request, InfoContext& infoContext) {
  infoContext.flags |= sourceKindOf(request.flags);
  LoadContext context{.infoContext = &infoContext};
  int32_t code = fmtIdentifyFile(request.file, request.info, &infoContext, 0, 0, request.options, &context);
  if (code != SUCCESS) return code;
  const std::unique_ptr<LoadState> state(new (std::nothrow) LoadState{.target = request.bitmap,
                                                                      .flags = request.flags,
                                                                      .callback = request.callback,
                                                                      .userData = request.userData,
                                                                      .info = request.info,
                                                                      .options = *request.options});
  if (!state) return ERR_NO_MEMORY;
  code = planSource(*state, request);
  if (code == SUCCESS) code = describeTarget(*state, request);
  // Nothing has been allocated for the target yet, so these failures leave without the cleanup
  // below.
  if (code != SUCCESS) return code;

  fillContext(context, *state, request);
  code = fillTarget(context, *state);
  if (code != SUCCESS) {
    imgGlobalFree(std::exchange(request.bitmap->lut, nullptr));
    request.bitmap->flags &= ~BMF_LUT;
    // Storage stays only when LOADFILE_PREPARED is set without LOADFILE_ALLOCATE, since it is then
    // the caller's. In the other three combinations the bitmap is freed.
    if ((request.flags & (LOADFILE_PREPARED | LOADFILE_ALLOCATE)) != LOADFILE_PREPARED) imgFreeBitmap(request.bitmap);
  }
  return code;
}

// A filter that is asked for a page past the last describes an earlier one.
int32_t loadPages(LoadRequest request, InfoContext& context) {
  FileInfo& info = *request.info;
  // A copy, because the loop counts in options.page and the caller's options must not change.
  LoadOptions options = *request.options;
  request.options = &options;
  const int32_t firstPage = std::max(options.page, 1);
  for (options.page = firstPage; options.page < INT32_MAX; ++options.page) {
    context.flags |= sourceKindOf(request.flags);
    int32_t code = fmtIdentifyFile(request.file, &info, &context, 0, 0, &options, nullptr);
    if (code != SUCCESS) return code;
    request.file = identifiedName(request.file, info);
    // With three pages, the request for page 4 comes back as an earlier page and ends the loop
    // with SUCCESS. The first page is exempt from this test.
    if (options.page > firstPage && info.page < options.page) break;
    code = fmtLoadCore(request, context);
    info.flags = (info.flags & ~FILEINFO_COMPLETE) | FILEINFO_FORMAT_PRESET;
    // Removes the source kind as well, which is why each round sets it again.
    context.flags &= INFOCTX_CALLER_FLAG;
    if (code == SUCCESS && request.afterPage) code = request.afterPage(request.userData);
    // A code other than SUCCESS from afterPage stops the loop and becomes the result.
    if (code != SUCCESS) return code;
    // Cleared only after afterPage has returned, so the size of the page can still be read there.
    info.width = info.height = 0;
  }
  return SUCCESS;
}

uint32_t orderFor(uint32_t asked, int32_t bitsPerPixel, const FileInfo& info) {
  // These tests rely on the numeric order of the constants: plain orders up to PIXORDER_GRAY are
  // taken as asked, and values above LOADORDER_WIDE_IF_STORED mean the file's order. Those between
  // choose by depth and by what the file holds.
  if (asked <= PIXORDER_GRAY) return asked;
  if (asked > LOADORDER_WIDE_IF_STORED) return info.colorOrder;
  if (bitsPerPixel == 12 || (bitsPerPixel == 16 && info.colorOrder == PIXORDER_GRAY)) return PIXORDER_GRAY;
  if (asked == LOADORDER_RGB_OR_GRAY) return PIXORDER_RGB;
  const bool wide = asked == LOADORDER_WIDE_OR_GRAY || (asked == LOADORDER_WIDE_IF_STORED && deliversWideRgb(info));
  return wide ? PIXORDER_WIDE_RGB : PIXORDER_BGR;
}

}  // namespace

std::optional<uint32_t> targetOrder(uint32_t asked, int32_t bitsPerPixel, const FileInfo& info) {
  const uint32_t order = orderFor(asked, bitsPerPixel, info);
  // Gray order goes with 12 or 16 bits only, and 12 bits go with gray only. Gray at 8 bits
  // therefore gives no order, which describeTarget reports as ERR_INVALID_PARAMETER.
  const bool suits = order == PIXORDER_GRAY ? bitsPerPixel == 12 || bitsPerPixel == 16 : bitsPerPixel != 12;
  return suits ? std::optional(order) : std::nullopt;
}

int32_t fmtLoadEngine(const LoadRequest& request) {
  if (!request.file || !request.bitmap) return ERR_INVALID_PARAMETER;
  if (hasWrongSize(request.options)) return ERR_STRUCT_SIZE;
  FileInfo ownInfo;
  // Defaults are filled into a copy, so the caller's request stays as it was. A FileInfo that the
  // caller passes is still written to.
  LoadRequest whole = request;
  whole.options = &orDefault(request.options);
  if (!whole.info) whole.info = &ownInfo;

  const int32_t bits = request.bitsPerPixel;
  InfoContext context{.flags = bits == 16 || bits == 32 || bits == 64 ? INFOCTX_WORD_DEPTH : 0, .bitsAsked = bits};
  // Without a callback, LOADFILE_ALL_PAGES is ignored and a single page is loaded.
  const bool allPages = (request.flags & LOADFILE_ALL_PAGES) && request.callback;
  const int32_t code = allPages ? loadPages(whole, context) : fmtLoadCore(whole, context);
  // Runs after success and failure alike, once no page needs the data any more.
  freeFilterData(context.filterIndex, context.filterData, false);
  return code;
}

}  // namespace vexo::fileformat
