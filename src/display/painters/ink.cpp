/*
 * Measures how many black pixels lie under each painted pixel. Spans worked out from the frame say
 * which stored columns and rows a painted pixel covers; InkReader then reads one row as runs and
 * adds its ink to a count per span. A read must come before addInk, and repeating the pair over
 * the rows of a rowSpan sums the ink of whole blocks, as counts are added to and not reset.
 */
#include "display/painters/ink.h"

#include <algorithm>

#include "platform/row_layout.h"

namespace vexo {
namespace {

// In pixels from the start of the source rectangle.
PixelSpan offsetsUnder(const ScaleAxis& axis, int32_t d) {
  const int32_t first = axis.offsetAt(d);
  return {first, std::max(axis.offsetAt(d + 1), first + 1)};
}

PixelSpan between(int32_t one, int32_t other, int32_t limit) {
  // The ends come in either order, as a mirrored frame reverses them. Ends of 9 and 6 with a limit
  // of 8 give 6 up to 8.
  return {std::clamp(std::min(one, other), 0, limit - 1), std::clamp(std::max(one, other), 0, limit - 1) + 1};
}

}  // namespace

std::vector<PixelSpan> columnSpans(const LineFrame& frame, const BitmapDesc& bitmap) {
  const ScaleAxis& columns = frame.columns();
  std::vector<PixelSpan> spans(columns.count());
  for (int32_t i = 0; i < columns.count(); ++i) {
    const PixelSpan offsets = offsetsUnder(columns, columns.first + i);
    spans[i] = between(frame.storedColumn(offsets.first), frame.storedColumn(offsets.end - 1), bitmap.width);
  }
  return spans;
}

PixelSpan rowSpan(const LineFrame& frame, const BitmapDesc& bitmap, int32_t line) {
  const PixelSpan offsets = offsetsUnder(frame.lines(), line);
  return between(frame.storedRow(offsets.first), frame.storedRow(offsets.end - 1), bitmap.height);
}

InkReader::InkReader(const PaintJob& job, PixelSpan columns)
    : bitmap_(job.bitmap),
      inkBit_(inkBitOf(job.method)),
      columns_(columns),
      workRow_(static_cast<size_t>(packedBytes(job.bitmap.width, 1))),
      runs_(columns.size()) {}

int32_t InkReader::read(int32_t row) {
  const int32_t result = imgGetRowRuns(&bitmap_, workRow_.data(), runs_.get(), row, columns_.first, columns_.size());
  return result < 0 ? result : SUCCESS;
}

void InkReader::addInk(std::span<const PixelSpan> spans, std::span<uint64_t> counts) {
  size_t next = 0;
  PixelSpan run{0, columns_.first};
  forEachRun(runs_->runs(), 0, columns_.size(), [&](bool bit, uint32_t length) {
    run = {run.end, run.end + static_cast<int32_t>(length)};
    if (bit != inkBit_) return;
    while (next < spans.size() && spans[next].end <= run.first) ++next;
    // `next` stays put here, since a span can reach into later runs: one from 4 to 10 gains 2 from
    // ink at 2 to 6, and 2 more from ink at 8 to 12.
    for (size_t i = next; i < spans.size() && spans[i].first < run.end; ++i) {
      counts[i] += std::min(spans[i].end, run.end) - std::max(spans[i].first, run.first);
    }
  });
}

}  // namespace vexo
