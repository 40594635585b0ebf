// The two wavelet kernels of T.800 Annex F as lifting steps, and the filters, gains and norms that follow from them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vexo::j2k {

enum WaveletKernel : uint8_t { kKernel97, kKernel53 };
enum FilterKind : uint8_t { kAnalysisLow, kAnalysisHigh, kSynthesisLow, kSynthesisHigh };

inline constexpr int kMaxLiftingSteps = 4;

struct J2kFilterBank {
  WaveletKernel kernel = kKernel97;
  bool reversible = false;
  int steps = 0;  // even steps update the odd samples, odd steps the even ones
  std::array<float, kMaxLiftingSteps> taps{};

  // These give the lifted low-pass unit gain at DC, and the high-pass unit gain at the Nyquist frequency.
  float lowScale = 1;
  float highScale = 1;

  // By FilterKind. All are symmetric and hold their centre in the middle of the array.
  std::array<std::array<float, 2 * kMaxLiftingSteps + 1>, 4> filters{};

  // How far a filter reaches to each side.
  int support(FilterKind kind) const { return kind == kAnalysisLow || kind == kSynthesisHigh ? steps : steps - 1; }
};

// The largest magnitudes that samples of magnitude 1 can grow to.
struct LiftingGains {
  float low = 1;
  float high = 0;
  std::array<float, kMaxLiftingSteps> steps{};  // within the last level, before its scaling
};

J2kFilterBank j2kCreateFilterBank(WaveletKernel kernel, bool reversible);

// The power of two that an integer step divides by. Only the reversible 5/3 bank has such steps.
std::optional<int> j2kFilterBankStepShift(const J2kFilterBank& bank, int step);

// From -support to +support; empty for a kind that does not exist.
std::span<const float> j2kFilterBankTaps(const J2kFilterBank& bank, int kind);

// The squared norm of a one-dimensional basis function of kSynthesisLow or kSynthesisHigh.
double j2kBasisEnergy(const J2kFilterBank& bank, FilterKind kind, int depth);

LiftingGains j2kLiftingGains(const J2kFilterBank& bank, int depth);

}  // namespace vexo::j2k
