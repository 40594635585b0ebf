/*
 * Builds a target row in two stages: RowScaler first brings the source rows to the target width,
 * then this code combines them vertically. makeRow chooses between passing on a scaled row,
 * averaging, linear interpolation and a cubic spline. Scaled rows, the last result and the spline
 * moments are kept between calls, so neighbouring target rows can share work. All of these belong
 * to one window of columns and are dropped when it changes.
 */
#include "geometry/resize/resampler.h"

#include <utility>

#include "platform/row_layout.h"

namespace vexo::resize {
namespace {

// The moments of the middle two of four rows, with those of the outer two taken as zero.
template <class Sample>
void solveColumnMoments(const std::array<const Sample*, 4>& rows, size_t count, float* upper, float* lower) {
  // Each middle moment obeys outer + 4 * own + other = 6 * second difference. The upper equation
  // is divided by 4 and taken from the lower, which leaves 3.75 times the lower moment. If both
  // second differences are 10, the bends are 15 and 60 and both moments come to 12.
  constexpr float kReciprocalPivot = 0.266667f;  // 1 / (4 - 1 / 4)
  const auto [before, at, next, after] = rows;
  for (size_t i = 0; i < count; ++i) {
    const float upperBend = 1.5f * static_cast<float>(secondDifference(before[i], at[i], next[i]));
    const auto lowerBend = static_cast<float>(6 * secondDifference(at[i], next[i], after[i]));
    const float lowerMoment = (lowerBend - upperBend) * kReciprocalPivot;
    lower[i] = lowerMoment;
    upper[i] = upperBend - 0.25f * lowerMoment;
  }
}

template <class Sample>
const Sample* samplesOf(const uint8_t* pixels) {
  return reinterpret_cast<const Sample*>(pixels);
}

}  // namespace

// Tested at 64 bits a pixel, so the answer also holds for shallower rows.
bool rowsFit(int32_t sourceWidth, int32_t targetWidth) {
  constexpr int32_t kDeepest = 64;
  return imageLayout(std::max(sourceWidth, targetWidth), 1, kDeepest).has_value();
}

Resampler::Resampler(Size source, Size target, WorkingFormat format, Filter filter, SharedRows sharedRows,
                     FetchRow fetch)
    : heights_{source.height, target.height},
      format_(format),
      filter_(filter),
      sharedRows_(sharedRows),
      fetch_(std::move(fetch)),
      scaler_(source.width, target.width, format, filter),
      result_(format.bytes(target.width)) {
  // The scaler's window is still the whole row here, so every buffer sized in this constructor has
  // room for any later window.
  for (ScaledRow& scaled : scaled_) scaled.buffer.resize(result_.size());
  if (filter != Filter::nearest && target.height < source.height) sums_.resize(samples());
  if (filter == Filter::cubic && target.height > source.height) {
    upperMoments_.resize(samples());
    lowerMoments_.resize(samples());
  }
}

int32_t Resampler::scaledRow(int32_t row, const uint8_t*& pixels) {
  row = static_cast<int32_t>(std::clamp<int64_t>(row, 0, heights_.source - 1));
  // Four consecutive rows fall into four different slots, so the spline can hold all its rows at
  // once and none pushes out another.
  ScaledRow& scaled = scaled_[row % kSplineRows];
  if (scaled.row != row) {
    const uint8_t* source = nullptr;
    // A failed fetch returns before the slot changes, so the row it held stays valid.
    if (const int32_t code = fetch_(row, scaler_.sourceColumns(), source); code != SUCCESS) return code;
    scaled.pixels = scaler_.scale(source, scaled.buffer.data());
    scaled.row = row;
  }
  pixels = scaled.pixels;
  return SUCCESS;
}

Coverage Resampler::coverageOf(int32_t row) const {
  if (sharedRows_ == SharedRows::split) return AreaSteps(heights_.source, heights_.target).of(row);
  // Edges round down to whole rows, which gives a shared row to the later target row. From 5 rows
  // to 2 the edges are 0, 2 and 5: row 2, cut in half by the exact edge 2.5, counts wholly for
  // target row 1.
  const auto edge = [&](uint64_t targetRow) { return targetRow * heights_.source / heights_.target * kWholePixel; };
  return {edge(row), edge(row + 1)};
}

template <class Sample>
int32_t Resampler::average(int32_t row, Sample* out) {
  const Coverage coverage = coverageOf(row);
  const size_t count = samples();
  uint64_t* sums = sums_.data();
  std::fill_n(sums, count, 0);
  for (int32_t y = coverage.firstPixel(); y < coverage.endPixel(); ++y) {
    const uint8_t* pixels = nullptr;
    if (const int32_t code = scaledRow(y, pixels); code != SUCCESS) return code;
    const auto* source = samplesOf<Sample>(pixels);
    const uint32_t weight = coverage.weightOf(y);
    // The product is formed in 32 bits and only then widened, so a weight times the largest sample
    // must fit there.
    for (size_t i = 0; i < count; ++i) sums[i] += weight * source[i];
  }
  const Divider divide(coverage.weight());
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<Sample>(divide(sums[i]));
  return SUCCESS;
}

template <class Sample>
int32_t Resampler::interpolate(int32_t row, Sample* out) {
  const int32_t position = heights_.unshifted(row);
  const int32_t y = heights_.holding(position);
  const uint8_t* upperPixels = nullptr;
  const uint8_t* lowerPixels = nullptr;
  int32_t code = scaledRow(y, upperPixels);
  // Below the last source row this gives the last row again, so the bottom edge blends with
  // itself.
  if (code == SUCCESS) code = scaledRow(y + 1, lowerPixels);
  if (code != SUCCESS) return code;

  const auto* upper = samplesOf<Sample>(upperPixels);
  const auto* lower = samplesOf<Sample>(lowerPixels);
  // The nearer row weighs more: a position 1 into an interval of 4 gives weights 3 and 1, so
  // samples 100 and 200 make 500 / 4 = 125.
  const uint64_t upperWeight = heights_.startOf(y + 1) - position;
  const uint64_t lowerWeight = position - heights_.startOf(y);
  const Divider divide(upperWeight + lowerWeight);
  const size_t count = samples();
  if (lowerWeight == 0) {
    std::copy_n(upper, count, out);
  } else {
    for (size_t i = 0; i < count; ++i) {
      out[i] = static_cast<Sample>(divide(upperWeight * upper[i] + lowerWeight * lower[i]));
    }
  }
  return SUCCESS;
}

template <class Sample>
int32_t Resampler::followSpline(int32_t row, Sample* out) {
  // Counts in source rows times the target height. From 3 rows to 8, an unshifted position of 4
  // gives 12, which is y 1 and a fraction of 4 / 8.
  const int64_t position = heights_.unshifted(row) * heights_.source;
  const auto y = static_cast<int32_t>(position / heights_.target);
  std::array<const Sample*, kSplineRows> rows{};
  for (int32_t i = 0; i < kSplineRows; ++i) {
    const uint8_t* pixels = nullptr;
    if (const int32_t code = scaledRow(y - 1 + i, pixels); code != SUCCESS) return code;
    rows[i] = samplesOf<Sample>(pixels);
  }

  const size_t count = samples();
  float* upperMoments = upperMoments_.data();
  float* lowerMoments = lowerMoments_.data();
  // Target rows between the same two source rows share their moments. `momentsRow_` is set only
  // after all four rows have arrived, so a failed fetch cannot mark stale moments as current.
  if (std::exchange(momentsRow_, y) != y) solveColumnMoments(rows, count, upperMoments, lowerMoments);
  const SplineWeights weights(static_cast<float>(position % heights_.target) / static_cast<float>(heights_.target));
  const Sample* upper = rows[1];
  const Sample* lower = rows[2];
  for (size_t i = 0; i < count; ++i) out[i] = weights.apply(upper[i], lower[i], upperMoments[i], lowerMoments[i]);
  return SUCCESS;
}

int32_t Resampler::makeRow(int32_t row, Columns window, const uint8_t*& pixels) {
  if (window != scaler_.window()) {
    scaler_.setWindow(window);
    // The kept rows hold the old window's columns, even where their row numbers match.
    for (ScaledRow& scaled : scaled_) scaled.row = kNoRow;
    resultRow_ = momentsRow_ = kNoRow;
  }
  const bool shrinks = heights_.target < heights_.source;
  // No vertical mixing is needed here, so the pixels come straight from a slot and `result_` is
  // not used.
  if (filter_ == Filter::nearest || heights_.target == heights_.source) {
    return scaledRow(shrinks ? static_cast<int32_t>(row * heights_.source / heights_.target) : heights_.holding(row),
                     pixels);
  }
  pixels = result_.data();
  if (row == resultRow_) return SUCCESS;
  const int32_t code = format_.visit([&]<class Sample>(Sample) {
    auto* out = reinterpret_cast<Sample*>(result_.data());
    if (shrinks) return average(row, out);
    return filter_ == Filter::cubic ? followSpline(row, out) : interpolate(row, out);
  });
  // A failed row is forgotten, so asking for it again makes it anew.
  resultRow_ = code == SUCCESS ? row : kNoRow;
  return code;
}

}  // namespace vexo::resize
