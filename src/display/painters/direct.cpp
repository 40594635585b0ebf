// The painters that hand the device rows where they lie.
#include <algorithm>

#include "display/paint_lut.h"
#include "display/painters/bands.h"
#include "display/painters/painters.h"
#include "display/painters/source_rows.h"
#include "geometry/perspective.h"
#include "kernel/storage/lock.h"

namespace vexo {
namespace {

// The pixels are the bitmap's own, whichever method was chosen.
DibFormat storedFormat(PaintJob job) {
  // The job is a copy, so the caller's method stands.
  job.method = PAINT_AS_IS;
  return dibFormatFor(job, job.bitmap.bitsPerPixel);
}

// The DIB is only the rows that are wanted, because drivers differ on where a top-down DIB's rows count from.
DibPiece storedPiece(WorkingDib& dib, const BitmapDesc& bitmap, const RowBufferSource& source, const RECT& stored,
                     const RECT& target) {
  // The buffer begins at source.firstRow: with a top of 120 and a first row of 100, the address is
  // 20 rows in.
  const uint8_t* rows =
      dspBufferPixelAddress(source.rows, bitmap.bytesPerLine, bitmap.bitsPerPixel, stored.top - source.firstRow, 0);
  const int32_t height = stored.bottom - stored.top;
  DibPiece piece = dib.piece(rows, bitmap.width, bitmap.viewPerspective == PERSP_TOP_LEFT ? -height : height, target);
  // The header keeps the bitmap's full width, because a DIB's row length follows from it. The
  // wanted columns are picked out by left and width instead.
  piece.left = stored.left;
  piece.width = stored.right - stored.left;
  return piece;
}

}  // namespace

bool isReadableAsDib(const BitmapDesc& bitmap) {
  if (!runsFromLeft(bitmap.viewPerspective)) return false;
  const int32_t bits = bitmap.bitsPerPixel;
  if (isPaletted(bitmap)) return bits == 1 || bits == 4 || bits == 8;
  // Paletted pixels can take the paint LUT through their colour table. These have no such table,
  // so an active LUT rules them out.
  return (bits == 16 || bits == 24 || bits == 32) && bitmap.colorOrder == PIXORDER_BGR && !hasPaintLut(bitmap);
}

int32_t dspPaintRowBufferDirect(const PaintJob& job) {
  const LineFrame frame(job);
  if (frame.isEmpty() || !job.buffer) return SUCCESS;
  const ScaleAxis& lines = frame.lines();
  // Lines may run up or down the stored rows: if the first is row 19 and the last row 10, the top
  // is 10. Adding the line count gives the bottom only because paintBuffer sends unscaled paints
  // here.
  const int32_t top = std::min(frame.storedRow(lines.first), frame.storedRow(lines.end - 1));
  const RECT stored{frame.storedColumn(frame.columns().first), top, frame.storedColumn(frame.columns().end),
                    top + lines.count()};
  WorkingDib dib(job.device, storedFormat(job));
  const DibPiece piece = storedPiece(dib, job.bitmap, *job.buffer, stored, frame.placeOf(lines.first, lines.end));
  return job.device.draw(piece) ? SUCCESS : ERR_NO_MEMORY;
}

int32_t paintStretchedByDevice(const PaintJob& job) {
  const LineFrame frame(job);
  const RowBufferSource storage{flatPixels(job.bitmap), 0, job.bitmap.height};
  WorkingDib dib(job.device, storedFormat(job));
  // Both rectangles go out uncut, so that clipping does not alter the scale; the clip is handed
  // over separately.
  const DibPiece piece = storedPiece(dib, job.bitmap, storage, job.rects.src, job.rects.dst);
  const RECT clip = frame.placeOf(frame.lines().first, frame.lines().end);
  return job.device.drawStretched(piece, clip) ? SUCCESS : ERR_NO_MEMORY;
}

}  // namespace vexo
