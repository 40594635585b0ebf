// The painters that give each destination pixel the colour of one source pixel.
#include <optional>
#include <vector>

#include "display/painters/bands.h"
#include "display/painters/line_converter.h"
#include "display/painters/painters.h"
#include "display/painters/source_rows.h"
#include "display/rectangles.h"
#include "geometry/perspective.h"
#include "geometry/resize/nearest_rows.h"
#include "kernel/storage/lock.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

bool contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The device scales the whole source rectangle, so all of it, and not just the clip, must lie
// inside the bitmap. A caller's buffer rules this way out, since the rows to paint are then not
// those in the bitmap's storage.
bool deviceMayStretch(const PaintJob& job) {
  return (job.mode & DISP_DIRECT_DIB) && !job.buffer && flatPixels(job.bitmap) && isReadableAsDib(job.bitmap) &&
         contains(storedBoundsOf(job.bitmap), job.rects.src);
}

int32_t paintNearest(const PaintJob& job, const LineFrame& frame) {
  const ScaleAxis& columns = frame.columns();
  const int32_t bits = job.bitmap.bitsPerPixel;
  const int32_t first = frame.storedColumn(columns.offsetAt(columns.first));
  // One past the column that the last painted pixel shows. There is such a pixel, since
  // dspPaintScaled() has turned empty frames away.
  const int32_t end = frame.storedColumn(columns.offsetAt(columns.end - 1)) + 1;
  const auto layout = imageLayout(columns.count(), 1, bits);
  if (!layout) return ERR_NO_MEMORY;

  SourceRows rows(job);
  LineConverter converter(job, columns.count());
  std::vector<uint8_t> scaled(layout->stride);
  std::optional<int32_t> scaledRow;
  return paintBands(job, frame, dibFormatFor(job, bandBitsOf(job)), [&](int32_t line, uint8_t* out) {
    const int32_t row = frame.storedRow(frame.lines().offsetAt(line));
    // Enlarged lines often share a row, which is then scaled once. The conversion below still runs
    // for each of them, as dithering depends on the line.
    if (row != scaledRow) {
      const uint8_t* pixels = rows.read(row, first, end);
      if (!pixels) return rows.error();
      // From 10 columns to 4, the step is 2 with a remainder of 2 out of 4, so pixels 0 to 3 show
      // columns 0, 2, 5 and 7.
      geoScaleRowNearest(bits, layout->stride, phaseOf(first, bits), columns.source / columns.target,
                         columns.phaseAt(columns.first), columns.source % columns.target, pixels, scaled.data(),
                         columns.count(), columns.target, columns.target >= columns.source);
      scaledRow = row;
    }
    // The matrix position counts from the edge of the destination and not of the clip, so a pixel
    // keeps its place in the pattern whatever the clip.
    converter.convert(out, scaled.data(), 0, {columns.first, frame.inDeviceOrder(line)});
    return SUCCESS;
  });
}

}  // namespace

int32_t dspPaintUnscaled(const PaintJob& job) {
  const LineFrame frame(job);
  if (frame.isEmpty()) return SUCCESS;
  const int32_t first = frame.storedColumn(frame.columns().first);
  const int32_t end = frame.storedColumn(frame.columns().end);
  SourceRows rows(job);
  LineConverter converter(job, end - first);
  return paintBands(job, frame, dibFormatFor(job, bandBitsOf(job)), [&](int32_t line, uint8_t* out) {
    const int32_t row = frame.storedRow(line);
    const uint8_t* pixels = rows.read(row, first, end);
    if (!pixels) return rows.error();
    // The stretch can start before `first`, by as many pixels as the phase.
    converter.convert(out, pixels, phaseOf(first, job.bitmap.bitsPerPixel), {first, row});
    return SUCCESS;
  });
}

int32_t dspPaintScaled(const PaintJob& job) {
  const LineFrame frame(job);
  if (frame.isEmpty()) return SUCCESS;
  // The device comes ahead of the filters, even when the mode asks for one. paintResampled() has
  // no test for an empty frame and relies on the one above.
  if (deviceMayStretch(job)) return paintStretchedByDevice(job);
  if (job.mode & (DISP_RESAMPLE | DISP_RESAMPLE_AVERAGE)) return paintResampled(job);
  return paintNearest(job, frame);
}

}  // namespace vexo
