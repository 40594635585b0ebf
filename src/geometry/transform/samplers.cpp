#include "geometry/transform/samplers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "geometry/pixel_size.h"
#include "geometry/transform/rotate.h"
#include "geometry/transform/sample_formats.h"
#include "kernel/palette/palette.h"

namespace vexo::geometry {
namespace {

using Reals = float __attribute__((vector_size(16)));

constexpr int kFlagLane = 3;

// The window, in values that stay in registers while a row is written.
class Source {
 public:
  explicit Source(const SourceWindow& window)
      : window_(window), width_(window.bitmap->width), height_(window.bitmap->height) {}

  // Whether the pixel, and all up to `margin` away from it, are the source's.
  bool holds(int64_t x, int64_t y, int32_t margin = 0) const {
    return x >= margin && y >= margin && x < width_ - margin && y < height_ - margin;
  }

  const uint8_t* row(int64_t y) const { return window_.pixels + static_cast<size_t>(y - window_.top) * window_.stride; }
  size_t column(int64_t x) const { return static_cast<size_t>(x - window_.left); }
  const uint8_t* fill() const { return window_.fill.data(); }

 private:
  SourceWindow window_;
  int32_t width_;
  int32_t height_;
};

// A method fills a pixel, or makes it from a point on the source. Such points are one stretch of a straight walk, so
// only its ends are looked for.
template <class Method>
[[gnu::flatten]] void geoRotateRow(const SourceWindow& window, Walk walk, uint8_t* row, uint32_t first, uint32_t end) {
  const Source source(window);
  const Method method(*window.bitmap);
  const auto isOnSource = [&](const Walk& at) { return source.holds(at.x.pixel(), at.y.pixel()); };
  for (; first < end && !isOnSource(walk); ++first, walk = walk.after(1)) method.fill(source, row, first);
  while (first < end && !isOnSource(walk.after(end - 1 - first))) method.fill(source, row, --end);
  for (; first < end; ++first, walk = walk.after(1)) method.sample(source, walk, row, first);
}

template <size_t kBytes>
struct NearestWhole {
  explicit NearestWhole(const BitmapDesc&) {}

  void fill(const Source& source, uint8_t* row, size_t x) const {
    std::memcpy(row + x * kBytes, source.fill(), kBytes);
  }

  void sample(const Source& source, const Walk& at, uint8_t* row, size_t x) const {
    std::memcpy(row + x * kBytes, source.row(at.y.pixel()) + source.column(at.x.pixel()) * kBytes, kBytes);
  }
};

class NearestPacked {
 public:
  explicit NearestPacked(const BitmapDesc& bitmap) : bits_(bitmap.bitsPerPixel) {}

  void fill(const Source& source, uint8_t* row, size_t x) const {
    setSample(row, x, bits_, getSample(source.fill(), 0, bits_));
  }

  void sample(const Source& source, const Walk& at, uint8_t* row, size_t x) const {
    setSample(row, x, bits_, getSample(source.row(at.y.pixel()), source.column(at.x.pixel()), bits_));
  }

 private:
  uint32_t bits_;
};

// Moves a pixel toward another by a fraction, cut toward zero. So a flag, which differs by 1 at most, never changes.
template <class Format>
Channels blended(Channels pixel, Channels other, int32_t fraction) {
  const Channels difference = other - pixel;
  if constexpr (Format::kMax > INT16_MAX) return pixel + difference * fraction / kFixedOne;
  // SSE2 multiplies only 16-bit numbers in one step.
  const __m128i product = _mm_madd_epi16(std::bit_cast<__m128i>(difference), _mm_set1_epi32(fraction));
  return pixel + std::bit_cast<Channels>(product) / kFixedOne;
}

// Blends the nearest pixel with its neighbour in the row, and that with its neighbour in the column.
struct Linear {
  template <class Format, class Fetch>
  static Channels interpolate(const Walk& at, Fetch fetch) {
    const int64_t x = at.x.pixel();
    const int64_t y = at.y.pixel();
    const int32_t across = at.x.fractionFromPixel();
    const int32_t down = at.y.fractionFromPixel();
    const Channels inRow = blended<Format>(fetch(x, y), fetch(x + sideOf(across), y), std::abs(across));
    return blended<Format>(inRow, fetch(x, y + sideOf(down)), std::abs(down));
  }

  // -1 or 1, without a branch that could not be predicted.
  static int32_t sideOf(int32_t fraction) { return fraction >> 31 | 1; }
};

// A spline through four samples, between the second and the third.
class Spline {
 public:
  explicit Spline(Coordinate at)
      : t_(static_cast<float>(at.value & (kFixedOne - 1)) / kFixedOne),
        u_(1 - t_),
        secondBend_((u_ * u_ * u_ - u_) * kSixth),
        thirdBend_((t_ * t_ * t_ - t_) * kSixth) {}

  // Rounded, and kept between 0 and `highest`.
  Channels through(const std::array<Channels, 4>& samples, float highest) const {
    const auto [a, b, c, d] = samples;
    const Channels thirdDifference = b - 2 * c + d;
    // The sample itself stands where the second curvature would belong. That makes the spline lopsided, and callers'
    // pictures depend on it.
    const Reals third = thirdDifference != 0 ? (6 * real(thirdDifference) - real(b)) * kPivot : Reals{};
    const Reals second = 1.5F * real(a - 2 * b + c) - 0.25F * third;
    const Reals value = u_ * real(b) + t_ * real(c) + secondBend_ * second + thirdBend_ * third + 0.5F;
    return __builtin_convertvector(Reals{_mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), _mm_set1_ps(highest))},
                                   Channels);
  }

 private:
  static constexpr float kSixth = 1.0F / 6;
  static constexpr float kPivot = 0.266667F;

  static Reals real(Channels channels) { return __builtin_convertvector(channels, Reals); }

  float t_;
  float u_;
  float secondBend_;
  float thirdBend_;
};

// Along four rows, then down the four results. A flag is set if one of the four middle pixels has it.
struct Cubic {
  template <class Format, class Fetch>
  static Channels interpolate(const Walk& at, Fetch fetch) {
    constexpr float kHighest = (Format::kMax + 1) * Format::kCubicScale - 1;
    const int64_t left = (at.x.value >> kFixedBits) - 1;
    const int64_t top = (at.y.value >> kFixedBits) - 1;
    const Spline across(at.x);
    std::array<Channels, 4> results;
    int32_t flag = 0;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      const auto scaled = [&](int i) { return fetch(left + i, top + j) * Format::kCubicScale; };
      const std::array<Channels, 4> samples{scaled(0), scaled(1), scaled(2), scaled(3)};
      results[j] = across.through(samples, kHighest);
      if (j == 1 || j == 2) flag |= samples[1][kFlagLane] | samples[2][kFlagLane];
    }
    Channels pixel = Spline(at.y).through(results, kHighest) / Format::kCubicScale;
    if constexpr (Format::kHasFlag) pixel[kFlagLane] = flag;
    return pixel;
  }
};

template <class Rule, class Format>
class Interpolated {
 public:
  explicit Interpolated(const BitmapDesc& bitmap) : format_(bitmap) {}

  void fill(const Source& source, uint8_t* row, size_t x) const {
    format_.store(row, x, format_.load(source.fill(), 0));
  }

  void sample(const Source& source, const Walk& at, uint8_t* row, size_t x) const {
    const auto fetch = [&](int64_t column, int64_t line) {
      return format_.load(source.row(line), source.column(column));
    };
    const auto fetchOrFill = [&](int64_t column, int64_t line) {
      return source.holds(column, line) ? fetch(column, line) : format_.load(source.fill(), 0);
    };
    const bool nearEdge = !source.holds(at.x.pixel(), at.y.pixel(), kSamplerReach);
    format_.store(
        row, x,
        nearEdge ? Rule::template interpolate<Format>(at, fetchOrFill) : Rule::template interpolate<Format>(at, fetch));
  }

 private:
  Format format_;
};

bool holdsLevels(const BitmapDesc& bitmap) {
  if (bitmap.colorOrder == PIXORDER_GRAY && bitmap.lut) return false;
  return bitmap.bitsPerPixel > 8 || (bitmap.bitsPerPixel == 8 && imgGetGrayKind(&bitmap) == GRAY_RISING);
}

template <class Rule, class Format>
constexpr RowSampler kInterpolator = geoRotateRow<Interpolated<Rule, Format>>;

template <class Rule>
RowSampler interpolatorFor(const BitmapDesc& source) {
  if ((source.flags & BMF_SIGNED) && (isPaletted(source) || isDeepGray(source))) return kInterpolator<Rule, SignedGray>;
  switch (source.bitsPerPixel) {
    case 8: return kInterpolator<Rule, WholeChannels<uint8_t, 1>>;
    case 12: return kInterpolator<Rule, Gray12>;
    case 16: return isDeepGray(source) ? kInterpolator<Rule, WholeChannels<uint16_t, 1>> : kInterpolator<Rule, Rgb555>;
    case 24: return kInterpolator<Rule, WholeChannels<uint8_t, 3>>;
    case 32: return kInterpolator<Rule, WholeChannels<uint8_t, 4>>;
    case 48: return kInterpolator<Rule, WholeChannels<uint16_t, 3>>;
    default: return kInterpolator<Rule, WholeChannels<uint16_t, 4>>;
  }
}

}  // namespace

RowSampler samplerFor(const BitmapDesc& source, uint32_t flags) {
  if ((flags & (ROTATE_CUBIC | ROTATE_LINEAR)) && holdsLevels(source)) {
    return flags & ROTATE_CUBIC ? interpolatorFor<Cubic>(source) : interpolatorFor<Linear>(source);
  }
  return byPixelSize(
      source.bitsPerPixel, [](auto size) -> RowSampler { return geoRotateRow<NearestWhole<size()>>; },
      []() -> RowSampler { return geoRotateRow<NearestPacked>; });
}

}  // namespace vexo::geometry
