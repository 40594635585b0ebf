// The arithmetic of the filters, which is the same along rows and down columns.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vexo::resize {

// Divides a weighted sum of 16-bit samples by the sum of the weights, rounding down.
class Divider {
 public:
  explicit Divider(uint64_t weight) : weight_(weight), reciprocal_(((uint64_t{1} << kShift) + weight - 1) / weight) {}

  uint32_t operator()(uint64_t sum) const {
    return static_cast<uint32_t>(weight_ <= kLargestExact ? sum * reciprocal_ >> kShift : sum / weight_);
  }

 private:
  static constexpr int kShift = 47;
  static constexpr uint64_t kLargestExact = 46340;  // keeps sum * weight within 2^kShift

  uint64_t weight_;
  uint64_t reciprocal_;
};

// Shrinking: a target pixel averages the source pixels that it covers, measured in this many parts of one.
inline constexpr uint32_t kWholePixel = 1024;

struct Coverage {
  uint64_t begin;
  uint64_t end;

  int32_t firstPixel() const { return static_cast<int32_t>(begin / kWholePixel); }
  int32_t endPixel() const { return static_cast<int32_t>((end + kWholePixel - 1) / kWholePixel); }
  uint64_t weight() const { return end - begin; }

  uint32_t weightOf(uint64_t pixel) const {
    return static_cast<uint32_t>(std::min(end, (pixel + 1) * kWholePixel) - std::max(begin, pixel * kWholePixel));
  }
};

class AreaSteps {
 public:
  AreaSteps(uint64_t source, uint64_t target)
      : step_(std::max<uint64_t>((source * kWholePixel + target / 2) / target, kWholePixel)),
        end_(source * kWholePixel) {}

  uint64_t step() const { return step_; }

  // The step is rounded, so the last target pixels may drift past the source. They then take its last pixel.
  Coverage of(uint64_t target) const {
    return {std::min(target * step_, end_ - kWholePixel), std::min((target + 1) * step_, end_)};
  }

 private:
  uint64_t step_;
  uint64_t end_;
};

// Enlarging: each source pixel starts an interval of target pixels.
struct Intervals {
  int64_t source;
  int64_t target;

  int32_t startOf(int32_t pixel) const { return static_cast<int32_t>(pixel * target / source); }
  int32_t holding(int32_t position) const {
    return static_cast<int32_t>(((position + int64_t{1}) * source - 1) / target);
  }

  // The filters move the picture on by half an interval, which centres each source pixel in its own.
  int32_t shift() const { return static_cast<int32_t>(target / source / 2); }
  int32_t unshifted(int32_t position) const { return std::max(position - shift(), 0); }
};

// A cubic spline at the fraction t between two samples, from them and their second derivatives (moments).
class SplineWeights {
 public:
  explicit SplineWeights(float t)
      : t_(t), u_(1 - t), momentWeight0_((u_ * u_ * u_ - u_) * kSixth), momentWeight1_((t * t * t - t) * kSixth) {}

  template <class Sample>
  Sample apply(Sample y0, Sample y1, float moment0, float moment1) const {
    const float value = u_ * y0 + t_ * y1 + momentWeight0_ * moment0 + momentWeight1_ * moment1;
    constexpr int32_t kLargest = std::numeric_limits<Sample>::max();
    const auto rounded = static_cast<int32_t>(value + kRounding);
    const int32_t raised = rounded > 0 ? rounded : 0;
    return static_cast<Sample>(raised < kLargest ? raised : kLargest);
  }

 private:
  static constexpr float kSixth = 1.0f / 6;
  static constexpr float kRounding = 0.5f;

  float t_;
  float u_;
  float momentWeight0_;
  float momentWeight1_;
};

constexpr int32_t secondDifference(int32_t before, int32_t at, int32_t after) { return before - 2 * at + after; }

}  // namespace vexo::resize
