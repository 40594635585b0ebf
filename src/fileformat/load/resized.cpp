/*
 * Loads a file and resizes it on the way, without storing the picture at its full size. A filter
 * pushes rows while the streaming resize pulls them, so each side has a thread: the worker runs
 * fmtLoadEngine, whose callback fmtHandOverRows offers rows and blocks, and the caller runs the
 * resize, which fetches them through fmtFeedResizeRow. They share a LoaderThreadContext, with one
 * lock and one condition variable. The caller waits for the source's description, creates and
 * fills the target, posts its result and joins the worker. Only then does it take the region from
 * the worker's bitmap.
 */
#include "fileformat/load/resized.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "color/rows/convert_row.h"
#include "fileformat/load/engine.h"
#include "fileformat/state/thread_state.h"
#include "geometry/perspective.h"
#include "geometry/resize/streaming.h"
#include "geometry/transform/resize.h"
#include "kernel/base/thread_slots.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/descriptor/dimensions.h"
#include "kernel/descriptor/region.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/rows.h"
#include "platform/guard.h"

namespace vexo {
namespace {

using namespace fileformat;

// Where the two threads meet. The worker offers the rows of one filter call, and stays inside that call until the
// caller wants a later row or no more.
struct LoaderThreadContext {
  LoadRequest request;
  // Initialised on the calling thread, which is how that thread's file callbacks reach the worker,
  // whose own settings are separate.
  FileCallbacks fileCallbacks = threadSettings().fileCallbacks;
  OwnedBitmap loaded;  // the worker's own until it has ended

  std::mutex lock;
  std::condition_variable changed;

  // These stay as they are once `started` is set.
  bool started = false;
  // The caller's description of the rows, in the order in which they arrive. It has its own
  // palette, and no region.
  OwnedBitmap source;
  FileInfo info;
  bool bottomUp = false;

  // Points into the filter's buffer, which is usable only while the worker waits inside
  // fmtHandOverRows.
  const uint8_t* rows = nullptr;  // null while none are offered
  int32_t firstRow = 0;
  int32_t rowCount = 0;
  // The last row fed to the resize. Rows may repeat but not go back, and -1 lets row 0 through.
  int32_t currentRow = -1;
  // Empty while the load is still running. Once it is set, no more rows will come.
  std::optional<int32_t> loadResult;
  // Empty while the resize is still running. Once it is set, the worker no longer waits in the
  // callback.
  std::optional<int32_t> resizeResult;
};

// ---- The worker

// The caller gets a description of its own, which no failure of the load can take away.
int32_t publishSource(LoaderThreadContext& context, const FileInfo& info, int32_t firstRow, int32_t rowCount) {
  const BitmapDesc& loaded = *context.loaded;
  BitmapDesc& source = *context.source = loaded;
  // The struct copy shares these pointers with the worker's bitmap, so they are cleared before the
  // source gets a palette of its own. The region stays behind for moveRegion.
  source.palette = nullptr;
  source.region = nullptr;
  int32_t code = clrCopyBitRange(&source, &loaded);
  if (code == SUCCESS && loaded.palette && !imgCopyBitmapPalette(&source, &loaded)) code = ERR_NO_MEMORY;
  context.info = info;
  // A first call with the single row 99 of a picture 100 high means that the rows come last to
  // first. A picture one row high has firstRow 0 and counts as top down.
  context.bottomUp = firstRow > 0 && firstRow == source.height - 1 && rowCount == 1;
  // The rows are taken as they arrive, so it is the view perspective that changes to keep the
  // picture upright. In a transposed view, reversing the stored rows shows as a mirroring, not a
  // flip.
  if (context.bottomUp) (isTransposed(source.viewPerspective) ? geoMirrorPerspective : geoFlipPerspective)(&source);
  context.started = code == SUCCESS;
  return code;
}

int32_t WINAPI fmtHandOverRows(FileInfo* info, BitmapDesc*, uint8_t* rows, uint32_t, int32_t firstRow, int32_t rowCount,
                               UserData userData) {
  auto& context = *reinterpret_cast<LoaderThreadContext*>(userData);
  // An empty first call must not reach publishSource, which would settle the row direction from
  // it.
  if (rowCount == 0) return SUCCESS;
  std::unique_lock lock(context.lock);
  if (!context.started) {
    if (const int32_t code = publishSource(context, *info, firstRow, rowCount); code != SUCCESS) return code;
  }
  // The renumbering below holds for single rows. Inside a band the rows would still run in the
  // opposite direction.
  if (context.bottomUp && rowCount > 1) return ERR_UNSUPPORTED_FORMAT;
  context.rows = rows;
  // With a height of 100, stored row 99 becomes row 0 and row 98 becomes row 1, so the resize sees
  // rising numbers.
  context.firstRow = context.bottomUp ? context.source->height - 1 - firstRow : firstRow;
  context.rowCount = rowCount;
  context.changed.notify_all();
  // Returning gives the buffer back to the filter, so the worker stays here until the feed asks
  // for a later row or the resize has ended.
  context.changed.wait(lock, [&] { return !context.rows || context.resizeResult; });
  context.rows = nullptr;
  // A failed resize stops the filter with its code. After a successful one the remaining calls
  // pass straight through, and the load runs to its own end.
  return context.resizeResult.value_or(SUCCESS);
}

void fmtLoaderThread(LoaderThreadContext* context) {
  // Stands if the thread can get no settings of its own, as the engine is then not run.
  int32_t code = ERR_NO_MEMORY;
  // Never the fallback settings, which other threads share.
  if (ThreadSettings* settings = imgGetThreadSettings()) {
    settings->fileCallbacks = context->fileCallbacks;
    code = fmtLoadEngine(context->request);
  }
  imgCleanupThreadSlots(FALSE);
  // The result is posted last, since the caller may be waiting for it in either of its waits.
  const std::lock_guard lock(context->lock);
  context->loadResult = code;
  context->changed.notify_all();
}

// ---- The caller

// For when the load has ended without the rows that are waited for.
int32_t codeForMissingRows(const LoaderThreadContext& context) {
  const int32_t code = context.loadResult.value_or(SUCCESS);
  // A load that succeeded but never delivered the wanted row still has to fail the resize.
  return code == SUCCESS ? ERR_FILE_READ : code;
}

int32_t WINAPI fmtFeedResizeRow(const BitmapDesc* source, uint8_t* buffer, int32_t row, int32_t firstColumn,
                                uint32_t bytes, UserData userData) {
  auto& context = *reinterpret_cast<LoaderThreadContext*>(userData);
  std::unique_lock lock(context.lock);
  // Earlier rows are gone, as the filter may have reused their buffer.
  if (row < context.currentRow) return ERR_INVALID_FORMAT;
  for (;;) {
    context.changed.wait(lock, [&] { return context.rows || context.loadResult; });
    if (!context.rows) return codeForMissingRows(context);
    // For row 5, a band of rows 0 to 3 gives 5 < 4, so it is released and the next one awaited. A
    // band starting at row 8 gives -3 and leaves the loop, to be refused below because row 5 was
    // skipped.
    if (row - context.firstRow < context.rowCount) break;
    context.rows = nullptr;
    context.changed.notify_all();
  }
  if (row < context.firstRow) return ERR_UNSUPPORTED_FORMAT;
  const uint8_t* pixels = context.rows + static_cast<size_t>(row - context.firstRow) * source->bytesPerLine;
  // Copied under the lock while the worker is parked, so the rows cannot change meanwhile.
  std::copy_n(pixels + imgBytesForPixels(source->bitsPerPixel, firstColumn), bytes, buffer);
  context.currentRow = row;
  return SUCCESS;
}

// What the caller asked for. Zeros in the sizes and depth, and the order, are settled by
// completeShape once the source is known.
struct Shape {
  int32_t width;
  int32_t height;
  int32_t bits;
  uint32_t order;
  uint32_t method;
};

int32_t completeShape(Shape& shape, const BitmapDesc& source, const FileInfo& info) {
  if (shape.bits == 0) shape.bits = source.bitsPerPixel;
  // At most one side is 0 here. A 640 x 480 source with only a height of 240 gives a width of 320.
  if (shape.width == 0) shape.width = mulDiv(shape.height, source.width, source.height);
  if (shape.height == 0) shape.height = mulDiv(shape.width, source.height, source.width);
  const auto order = targetOrder(shape.order, shape.bits, info);
  // The sizes are tested after scaling, as a very narrow picture can shrink to a width of 0.
  if (!order || shape.width <= 0 || shape.height <= 0) return ERR_INVALID_PARAMETER;
  shape.order = *order;
  return SUCCESS;
}

// The resize makes no wide RGB, so that is made of its BGR.
uint32_t resizeFlagsFor(const Shape& shape, const BitmapDesc& source) {
  uint32_t flags = shape.order == PIXORDER_GRAY ? RESIZE_OUT_GRAY : 0;
  if (shape.order == PIXORDER_BGR || shape.order == PIXORDER_WIDE_RGB) flags |= RESIZE_OUT_BGR;
  // The entry point lets through only 0, SIZE_AVERAGE and SIZE_CUBIC, so what is left here is
  // cubic.
  if (shape.method != 0) flags |= shape.method == SIZE_AVERAGE ? RESIZE_AVERAGE : RESIZE_CUBIC;
  // Going from 24 to 8 bits dithers, while 8 to 8 keeps the source's colours and does not.
  if (shape.bits <= 8 && shape.bits < source.bitsPerPixel) flags |= imgGetDefaultDitherMethod() << RESIZE_DITHER_SHIFT;
  return flags;
}

int32_t writeRows(ResizeContext* resize, BitmapDesc& target) {
  const int32_t bits = target.bitsPerPixel;
  RowWriter rows(target);
  // Target rows are made from the top down, to suit a feed that cannot return to earlier source
  // rows.
  for (int32_t y = 0; y < target.height; ++y) {
    uint8_t* row = rows.start(y);
    int32_t code = geoGetResizedRow(resize, row, y, 0, target.bytesPerLine);
    if (code == SUCCESS && target.colorOrder == PIXORDER_WIDE_RGB) {
      code = clrConvertRow(row, target.width, bits, bits, PIXORDER_BGR, PIXORDER_WIDE_RGB, nullptr, nullptr);
    }
    if (code == SUCCESS) code = rows.commit();
    if (code != SUCCESS) return code;
  }
  return SUCCESS;
}

int32_t resizeInto(BitmapDesc* target, uint32_t structSize, Shape shape, LoaderThreadContext& context, bool& created) {
  {
    std::unique_lock lock(context.lock);
    // The depth and size are unknown until the first rows arrive. Once `started` is set, the
    // description no longer changes and is read below without the lock.
    context.changed.wait(lock, [&] { return context.started || context.loadResult; });
    if (!context.started) return codeForMissingRows(context);
  }
  BitmapDesc& source = *context.source;
  if (const int32_t code = completeShape(shape, source, context.info); code != SUCCESS) return code;
  std::array<RGBQUAD, kMaxPaletteColors> colors{};
  // A depth of 4 gives 16 colours. Above 8 bits there is no palette, and the pointer stays null.
  const uint32_t count = shape.bits <= 8 ? 1u << shape.bits : 0;
  const RGBQUAD* palette = count > 0 ? colors.data() : nullptr;
  // An unchanged depth keeps the source's colours, and a changed one takes the fixed palette of
  // the new depth.
  if (palette && shape.bits != source.bitsPerPixel) {
    imgGetFixedPaletteColors(colors.data(), shape.bits);
  } else if (palette && imgGetBitmapColors(&source, 0, count, colors.data()) == 0) {
    return ERR_INVALID_PARAMETER;
  }

  ResizeContext* resize = nullptr;
  int32_t code =
      geoStartResize(&source, shape.width, shape.height, shape.bits, palette, count, resizeFlagsFor(shape, source),
                     fmtFeedResizeRow, reinterpret_cast<UserData>(&context), &resize);
  if (code != SUCCESS) return code;
  // Ends the resize on every way out from here, including a failed imgCreateBitmap.
  const Owned<ResizeContext*, geoStopResize> owner(resize);
  code = imgCreateBitmap(target, structSize, MEM_CONVENTIONAL, shape.width, shape.height, shape.bits, shape.order,
                         palette, source.viewPerspective, nullptr, 0);
  if (code != SUCCESS) return code;
  // Set as soon as the target exists, so that fmtLoadFileResized frees it if a later step fails.
  created = true;
  if (isDeepGray(*target) && !hasLut(source)) target->flags |= source.flags & BMF_SIGNED;
  return writeRows(resize, *target);
}

int32_t moveRegion(BitmapDesc& target, BitmapDesc& loaded, bool bottomUp) {
  if (!loaded.region) return SUCCESS;
  const auto mirror = regionHooks().mirrorRecordTopBottom;
  // Mirroring uses the loaded height, so it has to come before the scaling to the target's size.
  int32_t code = bottomUp && mirror ? mirror(loaded.region, loaded.height) : SUCCESS;
  if (code == SUCCESS) code = geoScaleRegionToSize(&loaded, target.width, target.height);
  // Ownership moves with the pointer, and `loaded` is left without a region to free.
  if (code == SUCCESS) target.region = std::exchange(loaded.region, nullptr);
  return code;
}

}  // namespace

int32_t WINAPI fmtLoadFileResized(const char* file, BitmapDesc* target, uint32_t structSize, int32_t width,
                                  int32_t height, int32_t bitsPerPixel, uint32_t method, uint32_t order,
                                  const LoadOptions* options, FileInfo* info) {
  // One side may be 0 and then follows from the other, but not both.
  const bool hasSize = width >= 0 && height >= 0 && (width > 0 || height > 0);
  const bool hasMethod = method == 0 || method == SIZE_AVERAGE || method == SIZE_CUBIC;
  const bool hasDepth = bitsPerPixel == 0 || isValidDepth(bitsPerPixel);
  if (!file || !target || !hasSize || !hasMethod || !hasDepth || order > LOADORDER_WIDE_OR_GRAY) {
    return ERR_INVALID_PARAMETER;
  }
  // Called on this thread before the worker exists, so that the state outlasts the worker's
  // cleanup of its thread slots.
  fmtGetThreadState();  // or the worker's end would tear the filter table down

  LoaderThreadContext context;
  // Neither LOADFILE_ALLOCATE nor LOADFILE_STORE is set, so the rows go to the callback alone. The
  // depth stays 0, which means the file's.
  context.request = {.file = file,
                     .bitmap = context.loaded.get(),
                     .order = LOADORDER_BGR_OR_GRAY,
                     .flags = LOADFILE_IN_ORDER,
                     .callback = fmtHandOverRows,
                     .userData = reinterpret_cast<UserData>(&context),
                     .options = options,
                     .info = info};
  std::thread worker = guarded(std::thread(), [&] { return std::thread(fmtLoaderThread, &context); });
  if (!worker.joinable()) return ERR_INVALID_PARAMETER;

  const Shape shape{width, height, bitsPerPixel, order, method};
  bool created = false;
  // Nothing may leave between the thread's start and the join: destroying a joinable std::thread
  // terminates the process, and the worker uses `context`.
  int32_t code = guarded([&] { return resizeInto(target, structSize, shape, context, created); });
  {
    const std::lock_guard lock(context.lock);
    // Has to be posted before the join, even on success, because the worker may still be waiting
    // with the last rows it offered.
    context.resizeResult = code;
    context.changed.notify_all();
  }
  worker.join();
  if (code == SUCCESS) code = context.loadResult.value_or(SUCCESS);
  // The worker has ended, so its bitmap can now be read and changed without the lock.
  if (code == SUCCESS) code = moveRegion(*target, *context.loaded, context.bottomUp);
  // As after a plain load, an error leaves nothing to free, even when the filter fails after the last row it gave.
  if (code != SUCCESS && created) imgFreeBitmap(target);
  return code;
}

}  // namespace vexo
