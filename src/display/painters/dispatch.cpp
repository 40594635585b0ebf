/*
 * Turns rectangles into a paint. workingRects cuts them; paintStoredRows or paintCallersRows then
 * checks depth, perspective and size, builds a PaintJob and runs one painter. Stored rows are
 * locked until the painter returns. A caller's rows arrive as pixels or as run records, and
 * records are first decoded to pixels, so that both end in paintBuffer.
 */
#include "display/painters/dispatch.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "display/painters/line_frame.h"
#include "display/painters/painters.h"
#include "display/rectangles.h"
#include "geometry/perspective.h"
#include "kernel/pixels/runs.h"
#include "kernel/storage/lock.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

using Painter = int32_t (*)(const PaintJob&);

int32_t checkPaint(const BitmapDesc& bitmap, const PaintRects& rects) {
  if (!isValidDepth(bitmap.bitsPerPixel)) return ERR_INVALID_BITS;
  const bool fits = longestSideOf(rects.src, rects.dst) <= INT32_MAX;
  return isValidPerspective(bitmap.viewPerspective) && fits ? SUCCESS : ERR_INVALID_PARAMETER;
}

PaintJob jobFor(PaintDevice& device, const BitmapDesc& bitmap, const PaintRects& rects) {
  // Read once, so that the method is chosen by the same mode that the painters see in the job.
  const uint32_t mode = dspGetDisplayMode();
  return {device, bitmap, std::nullopt, rects, choosePaintMethod(bitmap, device.deviceClass(), mode), mode};
}

Painter painterOfStoredRows(const PaintJob& job) {
  const LineFrame frame(job);
  switch (job.method) {
    case PAINT_MONO_GRAY:
    case PAINT_MONO_GRAY_INVERSE:
      if (frame.isOneToOne()) return dspPaintMonoUnscaled;
      return frame.shrinksBothWays() ? dspPaintMonoReduced : dspPaintMonoResampled;
    case PAINT_MONO_BILEVEL:
    case PAINT_MONO_BILEVEL_INVERSE: return frame.isOneToOne() ? dspPaintUnscaled : dspPaintMonoScaled;
    default: return frame.isOneToOne() ? dspPaintUnscaled : dspPaintScaled;
  }
}

// The painters of black and white look at neighbouring rows, which a band may not have.
int32_t paintBuffer(PaintJob job, const RowBufferSource& buffer) {
  job.buffer = buffer;
  // The comparison relies on the four black-and-white methods having the highest values in
  // PaintMethod. It comes before the choice of painter, so that such a bitmap can still take the
  // direct path below.
  if (job.method >= PAINT_MONO_GRAY) job.method = PAINT_AS_IS;
  if (!LineFrame(job).isOneToOne()) return dspPaintScaled(job);
  return job.method == PAINT_AS_IS && isReadableAsDib(job.bitmap) ? dspPaintRowBufferDirect(job)
                                                                  : dspPaintUnscaled(job);
}

int32_t paintRunRecords(const PaintJob& job, const RunRecord* records, int32_t firstRow, int64_t rowCount) {
  if (job.bitmap.bitsPerPixel != 1) return ERR_INVALID_PARAMETER;
  const auto layout = imageLayout(job.bitmap.width, rowCount, 1);
  if (!layout) return ERR_NO_MEMORY;
  // The job refers to these rows without owning them, so they must last until paintBuffer returns.
  std::vector<uint8_t> rows(layout->size);
  const auto count = static_cast<int32_t>(rowCount);
  if (const int32_t code = imgDecodeRunRows(records, rows.data(), job.bitmap.width, count); code != SUCCESS) {
    return code;
  }
  return paintBuffer(job, {rows.data(), firstRow, count});
}

}  // namespace

std::optional<PaintRects> workingRects(const BitmapDesc& bitmap, const RECT* src, const RECT* srcClip, const RECT& dst,
                                       const RECT* dstClip) {
  PaintRects rects{.src = src ? *src : storedBoundsOf(bitmap), .dst = dst};
  // The order matters: the source clip is cut to the source and then to the bitmap, and the first
  // empty result ends the chain. A null clip stands for its whole rectangle.
  const bool anythingLeft = dspIntersectRect(&rects.srcClip, &rects.src, srcClip ? srcClip : &rects.src) &&
                            dspClipRectToBitmap(&bitmap, &rects.srcClip) &&
                            dspIntersectRect(&rects.dstClip, &dst, dstClip ? dstClip : &dst);
  return anythingLeft ? std::optional(rects) : std::nullopt;
}

int32_t paintStoredRows(PaintDevice& device, const BitmapDesc& bitmap, const PaintRects& rects) {
  if (const int32_t code = checkPaint(bitmap, rects); code != SUCCESS) return code;
  return guarded([&] {
    const StorageLock lock(bitmap);
    const PaintJob job = jobFor(device, bitmap, rects);
    return painterOfStoredRows(job)(job);
  });
}

int32_t paintCallersRows(PaintDevice& device, const BitmapDesc& bitmap, PaintRects rects, const void* rows,
                         int32_t firstRow, int32_t rowCount) {
  if (const int32_t code = checkPaint(bitmap, rects); code != SUCCESS) return code;
  // Widened first, as the absolute value of INT32_MIN does not fit in 32 bits.
  const int64_t count = std::abs(int64_t{rowCount});
  // The end is summed in 64 bits and then capped: 1000 rows from 2147483000 end at 2147483647 and
  // do not wrap.
  const RECT band{0, firstRow, bitmap.width, static_cast<LONG>(std::min<int64_t>(firstRow + count, INT32_MAX))};
  // Cuts the source clip to the rows that the caller holds. `rects` is a copy, so the caller's own
  // clip is unchanged, and missing the rows altogether counts as success.
  if (!dspIntersectRect(&rects.srcClip, &rects.srcClip, &band)) return SUCCESS;
  return guarded([&] {
    const PaintJob job = jobFor(device, bitmap, rects);
    if (rowCount < 0) return paintRunRecords(job, static_cast<const RunRecord*>(rows), firstRow, count);
    return paintBuffer(job, {static_cast<const uint8_t*>(rows), firstRow, rowCount});
  });
}

}  // namespace vexo
