/*
 * Takes the rows that a filter delivers, cuts out the wanted area, brings them into the target's
 * format and passes them to the target and the caller's callback. Each delivery with rows is first
 * located in the stored picture, and the first one also prepares the target and, if the formats
 * differ, a recoder. For a picture that must be turned, the rows are collected in the load's own
 * bitmap, turned, and replayed through the same path. The calls of one load share its LoadState,
 * so they must come one after another.
 */
#include "fileformat/load/rows.h"

#include <algorithm>
#include <array>
#include <utility>

#include "geometry/perspective.h"
#include "geometry/region/bitmap_region.h"
#include "geometry/transform/perspective_change.h"
#include "kernel/base/memory.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/rows.h"
#include "kernel/pixels/runs.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo::fileformat {
namespace {

using Method = RowRecoder::Method;

constexpr uint32_t kEndFlags = ROWS_FIRST | ROWS_LAST;

// Those of them that the row at `index` of `count` has.
uint32_t endFlagsOf(int32_t index, int32_t count) {
  // A single row has both flags, as index 0 of 1 is also count - 1.
  return (index == 0 ? ROWS_FIRST : 0) | (index == count - 1 ? ROWS_LAST : 0);
}

// A flag of a bitmap that only filters and their callers give a meaning.
constexpr uint32_t kFilterBitmapFlag = 0x20;

// One call's rows, and where they lie in the stored picture.
struct Delivery {
  uint8_t* rows;
  uint32_t flags;
  int32_t firstRow;
  int32_t rowCount;
  int32_t width = 0;  // of all that the filter delivers, which is less than the picture when it crops
  int32_t height = 0;
  uint32_t stride = 0;
  POINT origin{};  // of the wanted part, within that

  bool holdsRuns() const { return flags & ROWS_AS_RUNS; }
  bool isExactly(const RECT& window) const {
    return width == window.right - window.left && height == window.bottom - window.top;
  }
  uint8_t* rowAfter(uint8_t* row) const {
    return holdsRuns() ? reinterpret_cast<uint8_t*>(reinterpret_cast<RunRecord*>(row)->next()) : row + stride;
  }
};

// Nothing that a filter delivers is used unless it agrees with what it said of the file.
int32_t locate(Delivery& delivery, LoadState& state, const BitmapDesc& source) {
  // The area is given for the picture as shown, and is mapped here to stored rows and columns by
  // the source's perspective.
  RECT& window = state.window = state.area;
  const uint32_t perspective = source.viewPerspective;
  if (geoMapPerspectiveRect(PERSP_TOP_LEFT, state.shownWidth, state.shownHeight, perspective, &window) != SUCCESS) {
    return ERR_INVALID_FORMAT;
  }
  const bool transposed = isTransposed(perspective);
  // The flags speak of the picture as shown, so they change places for a transposed one. That is
  // why the same flags still fit in replay, after the turn. Without a rectangle they are ignored.
  const uint32_t cropped = state.hasRect ? delivery.flags : 0;
  const bool rowsCropped = cropped & (transposed ? ROWS_COLUMNS_CROPPED : ROWS_CROPPED);
  const bool columnsCropped = cropped & (transposed ? ROWS_CROPPED : ROWS_COLUMNS_CROPPED);
  const int32_t storedWidth = transposed ? state.shownHeight : state.shownWidth;
  const int32_t storedHeight = transposed ? state.shownWidth : state.shownHeight;
  // For a window of columns 100 to 300 in a stored width of 1000, a filter that crops columns
  // delivers 200 from origin 0, and one that does not delivers 1000 from origin 100.
  delivery.width = columnsCropped ? window.right - window.left : storedWidth;
  delivery.height = rowsCropped ? window.bottom - window.top : storedHeight;
  delivery.origin = {columnsCropped ? 0 : window.left, rowsCropped ? 0 : window.top};
  delivery.stride = static_cast<uint32_t>(paddedRowBytes(delivery.width, state.bitsPerPixel));

  // The second width is that of a cropping filter, and of the collecting bitmap once
  // startCollecting has sized it. Runs are accepted at 1 bit per pixel only.
  const bool agrees = source.bitsPerPixel == state.bitsPerPixel &&
                      (source.width == storedWidth || source.width == delivery.width) &&
                      (!delivery.holdsRuns() || state.bitsPerPixel == 1);
  if (!agrees || !delivery.rows) return ERR_INVALID_FORMAT;
  const int64_t end = int64_t{delivery.firstRow} + delivery.rowCount;
  return delivery.firstRow >= 0 && delivery.rowCount > 0 && end <= delivery.height ? SUCCESS : ERR_OUTSIDE_IMAGE;
}

// ---- What the target takes from the source

std::optional<Method> methodFor(const BitmapDesc& source, const BitmapDesc& target, uint32_t flags) {
  // An empty result means that the pixels fit as they are and no recoder is built. For a target
  // without a palette, depth and color order must agree, though at 12 bits the order does not
  // count.
  const bool sameDepth = target.bitsPerPixel == source.bitsPerPixel;
  if (!isPaletted(target)) {
    const bool sameOrder = target.colorOrder == source.colorOrder || target.bitsPerPixel == 12;
    return sameDepth && sameOrder ? std::nullopt : std::optional(Method::convert);
  }
  // Must precede the test for equal depth, since a fixed palette calls for dithering even then.
  if (flags & LOADFILE_FIXED_PALETTE) return Method::dither;
  if (sameDepth) return std::nullopt;
  // A 4-bit source is widened for an 8-bit target. Going down, as from 8 bits to 4, means
  // dithering, unless a deep gray source meets an 8-bit target.
  if (target.bitsPerPixel > source.bitsPerPixel) return Method::widenIndices;
  return target.bitsPerPixel == 8 && isDeepGray(source) ? Method::toGrayBytes : Method::dither;
}

int32_t givePalette(BitmapDesc& target, const BitmapDesc& source, std::optional<Method> method) {
  std::array<RGBQUAD, kMaxPaletteColors> colors{};
  uint32_t count = 1u << target.bitsPerPixel;
  if (method == Method::dither || method == Method::toGrayBytes) {
    imgGetFixedPaletteColors(colors.data(), method == Method::dither ? target.bitsPerPixel : 0);
  } else {
    // Indices that are kept or widened still refer to the source's colors. If 16 colors are copied
    // for a target widened to 8 bits, the palette has 256 entries, the other 240 zero. Without a
    // method it is only as long as what was copied.
    const uint32_t copied = imgGetBitmapColors(&source, 0, count, colors.data());
    if (!method) count = copied;
  }
  return imgReplaceBitmapPalette(&target, colors.data(), count) ? SUCCESS : ERR_NO_MEMORY;
}

// The file's resolution wins if either axis has one, and an axis of 0 takes the other's value, so
// 0 by 300 becomes 300 by 300. The options count only when the file has neither.
void giveResolution(BitmapDesc& target, const BitmapDesc& source, const LoadOptions& options) {
  const bool none = source.xResolution == 0 && source.yResolution == 0;
  const int32_t x = none ? options.xResolution : source.xResolution;
  const int32_t y = none ? options.yResolution : source.yResolution;
  target.xResolution = x != 0 ? x : y;
  target.yResolution = y != 0 ? y : x;
}

int32_t giveAttributes(BitmapDesc& target, const BitmapDesc& source, std::optional<Method> method) {
  target.viewPerspective = source.viewPerspective;
  // What has gone through a LUT has no sign.
  const uint32_t inherited = method && hasLut(source) ? kFilterBitmapFlag : kFilterBitmapFlag | BMF_SIGNED;
  target.flags = (target.flags & ~(kFilterBitmapFlag | BMF_SIGNED)) | (source.flags & inherited);
  int32_t code = isPaletted(target) ? givePalette(target, source, method) : SUCCESS;
  if (code == SUCCESS && !method && source.colorOrder == PIXORDER_GRAY) {
    imgGlobalFree(std::exchange(target.lut, nullptr));
    code = clrCopyBitRange(&target, &source);
  }
  imgCopyColorFields(&target, &source);
  return code;
}

// A filter may leave a paletted source without colors, which givePalette and the collecting bitmap
// need.
int32_t ensurePalette(BitmapDesc& source) {
  if (!isPaletted(source) || source.palette) return SUCCESS;
  return source.colorOrder == PIXORDER_GRAY ? imgSetGrayPalette(&source) : imgSetFixedPalette(&source);
}

// Runs on the first delivery with rows, after locate has set the window. The target must already
// have the window's size in the stored orientation, since nothing is turned here.
int32_t start(LoadState& state, BitmapDesc& source) {
  BitmapDesc& target = *state.target;
  const RECT& window = state.window;
  if (window.right - window.left != target.width || window.bottom - window.top != target.height) {
    return ERR_INVALID_FORMAT;
  }
  const std::optional<Method> method = methodFor(source, target, state.flags);
  giveResolution(target, source, state.options);
  // The order matters: givePalette reads the source's colors, and the recoder is built from a
  // target that already has its palette and flags.
  int32_t code = ensurePalette(source);
  if (code == SUCCESS) code = giveAttributes(target, source, method);
  if (code == SUCCESS && method) code = state.recoder.emplace(source, target, *method).status();
  if (code != SUCCESS) return code;
  // A row is recoded in place, so the buffer must have room for it at both depths.
  state.row.resize(clrGetMaxStride(target.width, source.bitsPerPixel, target.width, target.bitsPerPixel));
  state.rowsLeft = target.height;
  state.started = true;
  return SUCCESS;
}

// Ownership moves: the target's old region is freed and the source's pointer cleared, so that only
// one bitmap holds the region. With an origin of 100, 50 the point 120, 60 ends up at 20, 10.
void handOverRegion(BitmapDesc& target, BitmapDesc& source, POINT origin) {
  if (!source.region) return;
  imgFreeBitmapRegion(std::exchange(target.region, std::exchange(source.region, nullptr)));
  if (origin.x != 0 || origin.y != 0) rgnOffsetBitmapRegion(&target, -origin.x, -origin.y);
}

// ---- Rows

int32_t put(BitmapDesc& bitmap, const uint8_t* rows, uint32_t flags, int32_t firstRow, int32_t rowCount) {
  if (flags & ROWS_AS_RUNS) {
    return imgPutRowsFromRuns(&bitmap, nullptr, reinterpret_cast<const RunRecord*>(rows), firstRow, rowCount);
  }
  const uint32_t bytes = bitmap.bytesPerLine * rowCount;
  return transferCode(imgPutBitmapRow(&bitmap, rows, firstRow, bytes), bytes);
}

// Rows that are in the target's format go to the target and to the caller.
int32_t emit(const LoadState& state, FileInfo* info, uint8_t* rows, uint32_t flags, int32_t firstRow, int32_t count) {
  // The target is written first, and a failure there keeps the callback from running. Without
  // LOADFILE_STORE the callback is the only receiver.
  const int32_t code = state.flags & LOADFILE_STORE ? put(*state.target, rows, flags, firstRow, count) : SUCCESS;
  if (code != SUCCESS || !state.callback) return code;
  return state.callback(info, state.target, rows, flags, firstRow, count, state.userData);
}

// Cuts the wanted pixels out of one delivered row, converts them and emits them.
int32_t emitRow(LoadState& state, FileInfo* info, const Delivery& delivery, const uint8_t* row, uint32_t endFlags,
                int32_t targetRow) {
  const int32_t width = state.window.right - state.window.left;
  uint8_t* pixels = state.row.data();
  if (delivery.holdsRuns()) {
    imgDecodeRuns(reinterpret_cast<const RunRecord*>(row), pixels, delivery.origin.x, width);
  } else {
    copyPixels(pixels, 0, row, delivery.origin.x, width, state.bitsPerPixel);
  }
  if (const int32_t code = state.recoder ? state.recoder->recode(pixels) : SUCCESS; code != SUCCESS) return code;
  // The row is plain pixels by now, so the run flag must go, or put and the callback would take
  // pixels for run records.
  return emit(state, info, pixels, (delivery.flags & ~(kEndFlags | ROWS_AS_RUNS)) | endFlags, targetRow, 1);
}

int32_t storeWholeRows(LoadState& state, FileInfo* info, const Delivery& delivery) {
  // A caller is shown runs only when its bitmap is stored so.
  const bool mustDecode = delivery.holdsRuns() && state.callback && !(state.target->flags & BMF_COMPRESSED);
  if (!state.recoder && !mustDecode) {
    return emit(state, info, delivery.rows, delivery.flags, delivery.firstRow, delivery.rowCount);
  }
  uint8_t* row = delivery.rows;
  for (int32_t i = 0; i < delivery.rowCount; ++i, row = delivery.rowAfter(row)) {
    const uint32_t ends = endFlagsOf(i, delivery.rowCount);
    // The mask keeps an end flag only if the delivery had it: of 8 rows sent with ROWS_FIRST
    // alone, row 0 carries it and none carries ROWS_LAST.
    const int32_t code = emitRow(state, info, delivery, row, delivery.flags & ends, delivery.firstRow + i);
    if (code != SUCCESS) return code;
  }
  return SUCCESS;
}

// Skips rows outside the window and counts the others down in rowsLeft, which lasts from call to
// call. It relies on each wanted row arriving once.
int32_t fmtStoreRegionRows(LoadState& state, FileInfo* info, const Delivery& delivery) {
  const int32_t height = state.window.bottom - state.window.top;
  const bool keepsRuns = delivery.holdsRuns() && !state.recoder && delivery.origin.x == 0;
  uint8_t* row = delivery.rows;
  for (int32_t i = 0; i < delivery.rowCount && state.rowsLeft > 0; ++i, row = delivery.rowAfter(row)) {
    // With firstRow 40 and origin.y 50, i = 12 gives target row 2, while i = 3 gives -7 and is
    // skipped.
    const int32_t targetRow = delivery.firstRow + i - delivery.origin.y;
    if (targetRow < 0 || targetRow >= height) continue;
    // The ends go by order of arrival and not by row number, so they also fit a filter that
    // delivers from the bottom up. For a height of 50, rowsLeft 50 gives the first flag and
    // rowsLeft 1 the last.
    const uint32_t ends = endFlagsOf(height - state.rowsLeft, height);
    const int32_t code = keepsRuns ? emit(state, info, row, (delivery.flags & ~kEndFlags) | ends, targetRow, 1)
                                   : emitRow(state, info, delivery, row, ends, targetRow);
    if (code != SUCCESS) return code;
    --state.rowsLeft;
  }
  return state.rowsLeft == 0 ? ROWS_COMPLETE : SUCCESS;
}

int32_t store(LoadState& state, FileInfo* info, BitmapDesc& source, Delivery delivery) {
  const bool isLast = delivery.flags & ROWS_LAST;
  // A call without rows skips locate, so no origin is known, and the region moves only in a load
  // without a rectangle.
  if (delivery.rowCount == 0) {
    if (isLast && !state.hasRect) handOverRegion(*state.target, source, {});
    if (!state.callback) return SUCCESS;
    return state.callback(info, state.target, delivery.rows, delivery.flags, delivery.firstRow, 0, state.userData);
  }
  int32_t code = locate(delivery, state, source);
  if (code == SUCCESS && !state.started) code = start(state, source);
  if (code != SUCCESS) return code;
  // Done ahead of the rows, so that the target has its region when the callback gets the last of
  // them.
  if (isLast) handOverRegion(*state.target, source, delivery.origin);
  return delivery.isExactly(state.window) ? storeWholeRows(state, info, delivery)
                                          : fmtStoreRegionRows(state, info, delivery);
}

// The bitmap gets the size of what the filter delivers, which is less than the picture when it
// crops. The crop flags are kept, because locate needs them again in replay.
int32_t startCollecting(LoadState& state, const Delivery& delivery) {
  BitmapDesc& work = *state.source;
  work.width = delivery.width;
  work.height = delivery.height;
  state.replayFlags = delivery.flags & ~(kEndFlags | ROWS_AS_RUNS);
  if (const int32_t code = ensurePalette(work); code != SUCCESS) return code;
  return imgAllocateBitmap(&work, delivery.holdsRuns() ? MEM_CONVENTIONAL | MEM_COMPRESSED : MEM_CONVENTIONAL);
}

int32_t replay(LoadState& state) {
  BitmapDesc& work = *state.source;
  const bool asRuns = work.flags & BMF_COMPRESSED;
  const StorageLock lock(work);
  RunBuffer runs(asRuns ? work.width : 0);
  std::vector<uint8_t> plain(work.bytesPerLine);
  uint8_t* row = asRuns ? reinterpret_cast<uint8_t*>(runs.get()) : plain.data();
  for (int32_t y = 0; y < work.height; ++y) {
    int32_t code = asRuns ? imgGetRowsAsRuns(&work, nullptr, runs.get(), y, 1) : getWholeRow(work, row, y);
    const uint32_t ends = endFlagsOf(y, work.height);
    const uint32_t flags = state.replayFlags | ends | (asRuns ? ROWS_AS_RUNS : 0);
    if (code == SUCCESS) code = store(state, state.info, work, {row, flags, y, 1});
    // ROWS_COMPLETE only says that no more rows are needed, so here it ends the loop as a success.
    if (code != SUCCESS) return code == ROWS_COMPLETE ? SUCCESS : code;
  }
  return SUCCESS;
}

}  // namespace

int32_t WINAPI fmtStoreRows(FileInfo* info, BitmapDesc* source, uint8_t* rows, uint32_t rowFlags, int32_t firstRow,
                            int32_t rowCount, UserData state) {
  if (!source || !state) return ERR_INVALID_PARAMETER;
  return guarded([&] {
    return store(*reinterpret_cast<LoadState*>(state), info, *source, {rows, rowFlags, firstRow, rowCount});
  });
}

// The filter's own bitmap argument is ignored, as load.source does the collecting. Calls without
// rows are dropped, so the caller's callback hears nothing until replay.
int32_t WINAPI fmtCollectRows(FileInfo*, BitmapDesc*, uint8_t* rows, uint32_t rowFlags, int32_t firstRow,
                              int32_t rowCount, UserData state) {
  if (!state) return ERR_INVALID_PARAMETER;
  if (rowCount == 0) return SUCCESS;
  auto& load = *reinterpret_cast<LoadState*>(state);
  BitmapDesc& work = *load.source;
  Delivery delivery{rows, rowFlags, firstRow, rowCount};
  int32_t code = locate(delivery, load, work);
  if (code == SUCCESS && !isAllocated(&work)) code = startCollecting(load, delivery);
  if (code != SUCCESS) return code;
  const StorageLock lock(work);
  return put(work, rows, rowFlags, firstRow, rowCount);
}

int32_t fmtReplayRows(LoadState* state) {
  BitmapDesc& work = *state->source;
  if (!isAllocated(&work)) return ERR_FILE_READ;
  // After the turn the perspective is top-left, so store sees the rows as they are shown.
  if (const int32_t code = geoConvertPerspective(nullptr, &work, sizeof work, PERSP_TOP_LEFT); code != SUCCESS) {
    return code;
  }
  // Set after the turn, so that giveResolution finds the values of info whatever the turn did to
  // these fields.
  work.xResolution = state->info->xResolution;
  work.yResolution = state->info->yResolution;
  return guarded([&] { return replay(*state); });
}

}  // namespace vexo::fileformat
