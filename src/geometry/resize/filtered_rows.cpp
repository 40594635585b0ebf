/*
 * Computes scaled pixels one row at a time: shrinking takes weighted averages of the source pixels
 * covered, and enlarging blends neighbours linearly or follows a cubic spline. The exported
 * functions pack their arguments into a job, which is checked before the direction picks the
 * method; the channel count then selects a loop compiled for it. The spline runs in two stages,
 * first solving the moments of the source pixels and then reading them while it writes the target.
 */
#include "geometry/resize/filtered_rows.h"

#include <array>
#include <cstddef>
#include <type_traits>

#include "geometry/resize/weights.h"

namespace vexo::resize {
namespace {

// Makes the number of channels a constant, so that the loops over them unroll.
template <class Work>
void withChannels(int32_t channels, Work&& work) {
  switch (channels) {
    case 1: return work(std::integral_constant<int32_t, 1>{});
    case 3: return work(std::integral_constant<int32_t, 3>{});
    case 4: return work(std::integral_constant<int32_t, 4>{});
    default: return;
  }
}

template <int32_t kChannels, class Sample>
void shrinkPixels(RowJob job, const Sample* source, Sample* target) {
  const AreaSteps steps(job.sourceWidth, job.targetWidth);
  const Divider byStep(steps.step());
  const int32_t origin = steps.of(job.targetStart).firstPixel();
  for (uint32_t i = 0; i < job.count; ++i, target += kChannels) {
    const Coverage coverage = steps.of(job.targetStart + i);
    std::array<uint64_t, kChannels> sums{};
    for (int32_t x = coverage.firstPixel(); x < coverage.endPixel(); ++x) {
      const uint32_t weight = coverage.weightOf(x);
      // `source` starts at the first pixel covered by `targetStart`, not at pixel 0 of the row, so
      // the index is counted from `origin`.
      const Sample* pixel = source + ptrdiff_t{x - origin} * kChannels;
#pragma GCC unroll 4
      for (int32_t c = 0; c < kChannels; ++c) sums[c] += weight * pixel[c];
    }
    // Target pixels with the usual total weight share one divider, and a new one is made only
    // where the total differs.
    const Divider divide = coverage.weight() == steps.step() ? byStep : Divider(coverage.weight());
#pragma GCC unroll 4
    for (int32_t c = 0; c < kChannels; ++c) target[c] = static_cast<Sample>(divide(sums[c]));
  }
}

// Writes the first pixel `shift` times, as far as there is room, and gives the number written.
template <int32_t kChannels, class Sample>
uint32_t leadIn(const Sample* source, Sample* target, uint32_t shift, uint32_t room) {
  const uint32_t count = std::min(shift, room);
  for (uint32_t i = 0; i < count; ++i) target = std::copy_n(source, kChannels, target);
  return count;
}

// From 2 pixels to 5 the quotient is 2 and the remainder 1. With samples 10 and 20 and phase 0,
// the lead-in writes 10 once, and the first pixel's interval of 2 gives 10 and 15. Then the phase
// reaches 2, so the last interval is 3 long, and the 2 places left get 20 and 20.
template <int32_t kChannels, class Sample>
void interpolatePixels(RowJob job, const Sample* source, Sample* target) {
  const auto quotient = static_cast<uint32_t>(std::max(job.quotient, 1));
  const std::array dividers{Divider(quotient), Divider(quotient + 1)};
  const Sample* const end = target + size_t{job.count} * kChannels;
  int64_t phase = job.phase;
  if (job.startIndex == 0) {
    // This looks ahead at the first interval without changing `phase`, because the loop below
    // counts that interval again.
    const uint32_t firstLength = quotient + (phase + job.remainder >= job.sourceWidth);
    target += size_t{leadIn<kChannels>(source, target, firstLength / 2, job.count)} * kChannels;
  }
  for (int32_t pixelsAfter = job.sourceWidth - 1 - job.startIndex; target < end; --pixelsAfter) {
    phase += job.remainder;
    const bool longer = phase >= job.sourceWidth;
    // One subtraction is enough while phase and remainder both start below the source width.
    if (longer) phase -= job.sourceWidth;
    const uint64_t length = quotient + longer;
    const Divider divide = dividers[longer];
    // The last pixel of the row blends with itself, so nothing beyond the source is read.
    const Sample* next = pixelsAfter > 0 ? source + kChannels : source;
    target = std::copy_n(source, kChannels, target);
    for (uint64_t m = 1; m < length && target < end; ++m, target += kChannels) {
#pragma GCC unroll 4
      for (int32_t c = 0; c < kChannels; ++c) {
        target[c] = static_cast<Sample>(divide((length - m) * source[c] + m * next[c]));
      }
    }
    source = next;
  }
}

// Where the row is locally straight the moment is zero and the sweep starts afresh, which keeps flat areas flat.
template <int32_t kChannels, class Sample>
void solveMoments(const Sample* samples, size_t pixels, float* moments, float* sweep) {
  // There must be at least one pixel. With one or two there is no inner pixel, so neither loop
  // runs and every moment is 0.
  const size_t last = (pixels - 1) * kChannels;
  std::fill_n(moments, kChannels, 0.0f);
  std::fill_n(moments + last, kChannels, 0.0f);

  // Each step waits for the one before it, so the channels go side by side and carry their values in registers.
  std::array<float, kChannels> factor{};
  std::array<float, kChannels> value{};
  for (size_t pixel = kChannels; pixel < last; pixel += kChannels) {
#pragma GCC unroll 4
    for (int32_t c = 0; c < kChannels; ++c) {
      const size_t i = pixel + c;
      const int32_t bend = 6 * secondDifference(samples[i - kChannels], samples[i], samples[i + kChannels]);
      moments[i] = factor[c] = (bend != 0 ? -1.0f : 0.0f) / (factor[c] + 4);
      sweep[i] = value[c] = (value[c] - static_cast<float>(bend)) * factor[c];
    }
  }
  value = {};
  for (size_t end = last; end > kChannels; end -= kChannels) {
#pragma GCC unroll 4
    for (int32_t c = 0; c < kChannels; ++c) {
      const size_t i = end - kChannels + c;
      moments[i] = value[c] = moments[i] * value[c] + sweep[i];
    }
  }
}

template <int32_t kChannels, class Sample>
void splinePixels(RowJob job, const Sample* source, Sample* target, const float* moments) {
  const size_t last = static_cast<size_t>(job.sourceCount - 1) * kChannels;
  const Sample* const end = target + size_t{job.count} * kChannels;
  if (job.startIndex == 0) {
    const uint32_t shift = Intervals{job.sourceWidth, job.targetWidth}.shift();
    target += size_t{leadIn<kChannels>(source, target, shift, job.count)} * kChannels;
  }
  // The fraction is kept exact, in parts of the target width, so that it does not drift along the row.
  const auto parts = static_cast<uint32_t>(job.targetWidth);
  const float part = 1 / static_cast<float>(parts);
  // From 4 pixels to 10, target pixel 3 starts at 12 % 10 = 2 parts, a fraction of 0.2. The next
  // is at 0.6, and the one after reaches 10 parts, which moves on to the next source pixel at 0.
  auto fraction = static_cast<uint32_t>(int64_t{job.targetStart} * job.sourceWidth % parts);
  // A part that starts at pixel 3 has only 3 pixels before it in `source`, while one that starts
  // at pixel 100 has 5.
  size_t left = std::min(static_cast<size_t>(std::min(job.startIndex, kSplineContext)) * kChannels, last);
  for (; target < end; target += kChannels) {
    const size_t right = std::min(left + kChannels, last);
    const SplineWeights weights(static_cast<float>(fraction) * part);
#pragma GCC unroll 4
    for (int32_t c = 0; c < kChannels; ++c) {
      target[c] = weights.apply(source[left + c], source[right + c], moments[left + c], moments[right + c]);
    }
    // When enlarging, the source width is at most the target width, so one step to the right is
    // enough.
    fraction += job.sourceWidth;
    if (fraction >= parts) {
      fraction -= parts;
      left = right;
    }
  }
}

bool isWorkable(const RowJob& job, const void* source, const void* target) {
  return source && target && job.sourceWidth > 0 && job.targetWidth > 0 && job.startIndex >= 0 && job.targetStart >= 0;
}

template <class Sample>
void averageRow(const RowJob& job, const Sample* source, Sample* target, bool enlarging) {
  // A job with a null row, a width below 1 or a negative start writes nothing, and the caller is
  // not told.
  if (isWorkable(job, source, target)) (enlarging ? interpolateRow<Sample> : shrinkRow<Sample>)(job, source, target);
}

template <class Sample>
void cubicRow(RowJob job, const Sample* source, Sample* target, bool enlarging, float* moments, float* sweep) {
  if (!enlarging) {
    // Shrinking covers the row from its start, so a target start passed for the spline must not
    // shift the areas.
    job.targetStart = 0;
    averageRow(job, source, target, false);
  } else if (isWorkable(job, source, target) && job.sourceCount > 0 && moments && sweep) {
    splineRow(job, source, target, moments, sweep);
  }
}

}  // namespace

template <class Sample>
void shrinkRow(const RowJob& job, const Sample* source, Sample* target) {
  withChannels(job.channels, [&](auto channels) { shrinkPixels<channels()>(job, source, target); });
}

template <class Sample>
void interpolateRow(const RowJob& job, const Sample* source, Sample* target) {
  withChannels(job.channels, [&](auto channels) { interpolatePixels<channels()>(job, source, target); });
}

// The moments must be solved first, since the second step reads them. `sweep` is only scratch
// space for the solving.
template <class Sample>
void splineRow(const RowJob& job, const Sample* source, Sample* target, float* moments, float* sweep) {
  withChannels(job.channels, [&](auto channels) {
    solveMoments<channels()>(source, job.sourceCount, moments, sweep);
    splinePixels<channels()>(job, source, target, moments);
  });
}

// The template bodies are defined only here, so another sample type needs its own lines.
template void shrinkRow(const RowJob&, const uint8_t*, uint8_t*);
template void shrinkRow(const RowJob&, const uint16_t*, uint16_t*);
template void interpolateRow(const RowJob&, const uint8_t*, uint8_t*);
template void interpolateRow(const RowJob&, const uint16_t*, uint16_t*);
template void splineRow(const RowJob&, const uint8_t*, uint8_t*, float*, float*);
template void splineRow(const RowJob&, const uint16_t*, uint16_t*, float*, float*);

}  // namespace vexo::resize

namespace vexo {

void WINAPI geoScaleRowAverage8(int32_t startIndex, int32_t quotient, int32_t phase, int32_t remainder,
                                const uint8_t* source, uint8_t* target, uint32_t count, int32_t sourceWidth,
                                int32_t targetWidth, BOOL enlarging, int32_t channels) {
  // The braces follow the field order of RowJob. Almost all the fields are integers of one type,
  // so swapped values would still compile.
  resize::averageRow({sourceWidth, targetWidth, channels, count, startIndex, 0, quotient, phase, remainder}, source,
                     target, enlarging);
}

void WINAPI geoScaleRowAverage16(int32_t startIndex, int32_t quotient, int32_t phase, int32_t remainder,
                                 const uint16_t* source, uint16_t* target, uint32_t count, int32_t sourceWidth,
                                 int32_t targetWidth, BOOL enlarging, int32_t channels) {
  resize::averageRow({sourceWidth, targetWidth, channels, count, startIndex, 0, quotient, phase, remainder}, source,
                     target, enlarging);
}

void WINAPI geoScaleRowCubic8(int32_t startIndex, int32_t quotient, int32_t phase, int32_t remainder,
                              int32_t targetStart, const uint8_t* source, int32_t sourceCount, uint32_t count,
                              int32_t sourceWidth, int32_t targetWidth, BOOL enlarging, uint8_t* target, float* moments,
                              float* sweep, int32_t channels) {
  resize::cubicRow(
      {sourceWidth, targetWidth, channels, count, startIndex, targetStart, quotient, phase, remainder, sourceCount},
      source, target, enlarging, moments, sweep);
}

void WINAPI geoScaleRowCubic16(int32_t startIndex, int32_t quotient, int32_t phase, int32_t remainder,
                               int32_t targetStart, const uint16_t* source, int32_t sourceCount, uint32_t count,
                               int32_t sourceWidth, int32_t targetWidth, BOOL enlarging, uint16_t* target,
                               float* moments, float* sweep, int32_t channels) {
  resize::cubicRow(
      {sourceWidth, targetWidth, channels, count, startIndex, targetStart, quotient, phase, remainder, sourceCount},
      source, target, enlarging, moments, sweep);
}

}  // namespace vexo
