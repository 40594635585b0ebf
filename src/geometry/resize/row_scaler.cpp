/*
 * Plans and runs the horizontal scaling of one window of target columns. The constructor settles
 * the method from the two widths and the filter; setWindow then turns the window into a RowJob and
 * the range of source columns it needs. scale runs that job on whatever source row it is given, so
 * the caller must supply exactly the columns planned for the current window.
 */
#include "geometry/resize/row_scaler.h"

#include "geometry/resize/nearest_rows.h"
#include "geometry/resize/weights.h"

namespace vexo::resize {

void WorkingFormat::flipSigns(uint8_t* row, int32_t pixels) const {
  constexpr uint8_t kSignBit = 0x80;
  // Samples are little-endian, so the top bit is in the last byte: with two-byte samples bytes 1,
  // 3, 5 and so on change. A signed byte of -1 becomes 127 and 0 becomes 128.
  for (size_t i = sampleBytes - 1; i < bytes(pixels); i += sampleBytes) row[i] ^= kSignBit;
}

RowScaler::RowScaler(int32_t sourceWidth, int32_t targetWidth, WorkingFormat format, Filter filter)
    : format_(format),
      method_(methodFor(sourceWidth, targetWidth, filter)),
      job_{sourceWidth, targetWidth, format.channels},
      moments_(method_ == Method::spline ? format.samples(sourceWidth) : 0),
      sweep_(moments_.size()) {
  // Work arrays above are sized for the whole source row, so later windows never need them to
  // grow.
  setWindow({0, targetWidth});
}

// At equal widths every filter copies.
RowScaler::Method RowScaler::methodFor(int32_t sourceWidth, int32_t targetWidth, Filter filter) {
  if (filter == Filter::nearest || targetWidth == sourceWidth) return Method::nearest;
  if (targetWidth < sourceWidth) return Method::shrink;
  return filter == Filter::cubic ? Method::spline : Method::linear;
}

void RowScaler::setWindow(Columns window) {
  window_ = window;
  // Set before planning, because an enlargement may replace it with a larger count.
  job_.count = window.count;
  switch (method_) {
    case Method::nearest: return planNearest();
    case Method::shrink: return planShrink();
    case Method::linear:
    case Method::spline: return planEnlargement();
  }
}

void RowScaler::planNearest() {
  // The walk starts mid-row with the phase it would have had there. From 8 columns to 3, a window
  // of columns 1 and 2 starts at source column 2 with phase 2, ends at column 5 and so needs four
  // columns.
  const int64_t start = int64_t{window_.first} * job_.sourceWidth;
  const auto first = static_cast<int32_t>(start / job_.targetWidth);
  const auto last = static_cast<int32_t>((start + int64_t{window_.count - 1} * job_.sourceWidth) / job_.targetWidth);
  job_.quotient = job_.sourceWidth / job_.targetWidth;
  job_.remainder = job_.sourceWidth % job_.targetWidth;
  job_.phase = static_cast<int32_t>(start % job_.targetWidth);
  sourceColumns_ = {first, last + 1 - first};
}

void RowScaler::planShrink() {
  const AreaSteps steps(job_.sourceWidth, job_.targetWidth);
  const int32_t first = steps.of(window_.first).firstPixel();
  job_.targetStart = window_.first;
  sourceColumns_ = {first, steps.of(window_.first + window_.count - 1).endPixel() - first};
}

// The row scalers cannot start just anywhere, so they may make some pixels on the left of the window too.
void RowScaler::planEnlargement() {
  const Intervals intervals{job_.sourceWidth, job_.targetWidth};
  const bool spline = method_ == Method::spline;
  const auto pixelUnder = [&](int32_t position) {
    return spline ? static_cast<int32_t>(position * intervals.source / intervals.target) : intervals.holding(position);
  };
  const int32_t end = window_.first + window_.count;
  const int32_t position = intervals.unshifted(window_.first);
  job_.startIndex = pixelUnder(position);
  job_.quotient = job_.targetWidth / job_.sourceWidth;
  job_.remainder = job_.targetWidth % job_.sourceWidth;
  // The fraction left where this source pixel's interval starts. From 3 to 8 pixels, pixel 1
  // starts at 8 / 3, so the quotient is 2 and the phase 2 of 3.
  job_.phase = static_cast<int32_t>(int64_t{job_.startIndex} * job_.remainder % job_.sourceWidth);
  if (job_.startIndex == 0) {
    job_.targetStart = 0;
    job_.count = end;
  } else {
    // The spline can start within an interval, but linear scaling starts at its beginning, which
    // is what adds pixels on the left.
    job_.targetStart = spline ? position : intervals.startOf(job_.startIndex);
    job_.count = end - (job_.targetStart + intervals.shift());
  }

  const int32_t context = spline ? kSplineContext : 0;
  const int32_t first = std::max(job_.startIndex - context, 0);
  // One more column is needed for the right-hand neighbour; at the row's end the count below is
  // cut to the source width.
  const int64_t last = int64_t{pixelUnder(intervals.unshifted(end - 1))} + 1 + context;
  job_.sourceCount = static_cast<int32_t>(std::min<int64_t>(last + 1, job_.sourceWidth) - first);
  sourceColumns_ = {first, job_.sourceCount};
}

const uint8_t* RowScaler::scale(const uint8_t* source, uint8_t* target) {
  format_.visit([&]<class Sample>(Sample) {
    const auto* from = reinterpret_cast<const Sample*>(source);
    auto* to = reinterpret_cast<Sample*>(target);
    switch (method_) {
      case Method::nearest:
        return geoScaleRowNearest(format_.bits(), 0, 0, job_.quotient, job_.phase, job_.remainder, source, target,
                                  job_.count, job_.targetWidth, job_.targetWidth >= job_.sourceWidth);
      case Method::shrink: return shrinkRow(job_, from, to);
      case Method::linear: return interpolateRow(job_, from, to);
      case Method::spline: return splineRow(job_, from, to, moments_.data(), sweep_.data());
    }
  });
  // Extra pixels come first, so the window is the last `window_.count` pixels made.
  return target + format_.bytes(static_cast<int32_t>(job_.count) - window_.count);
}

}  // namespace vexo::resize
