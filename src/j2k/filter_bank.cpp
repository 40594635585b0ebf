/*
 * Derives filters, scales and norms from a kernel's lifting taps. j2kCreateFilterBank sends single
 * impulses through the inverse steps to get the synthesis filters, and from these the analysis
 * filters and both scales. j2kBasisEnergy iterates the finished filters, while j2kLiftingGains
 * runs the forward steps themselves; both simulate at most kIteratedLevels levels.
 */
#include "j2k/filter_bank.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vexo::j2k {
namespace {

// Deeper levels hardly differ from this one, apart from their scale.
constexpr int kIteratedLevels = 4;

// A signal around index 0, wide enough for the response of kIteratedLevels levels.
class Response {
 public:
  // The widest use is j2kLiftingGains, where four steps over four levels reach 4 * (1 + 2 + 4 + 8)
  // = 60 to each side.
  static constexpr int kReach = 68;

  static Response impulse(int at) {
    Response response;
    response[at] = 1;
    return response;
  }

  double& operator[](int at) { return values_[at + kReach]; }
  // Reading past the ends gives 0, which lift() needs at its edges; the writable form above has no
  // such check.
  double operator[](int at) const { return std::abs(at) <= kReach ? values_[at + kReach] : 0; }

  void scale(double factor) {
    for (double& value : values_) value *= factor;
  }

  // Adds the neighbours at `distance` in `source`, times a tap. Gives the sum of the magnitudes afterwards.
  float lift(const Response& source, int distance, double tap) {
    double magnitude = 0;
    for (int at = -kReach; at <= kReach; ++at) {
      magnitude += std::abs((*this)[at] += tap * (source[at - distance] + source[at + distance]));
    }
    return static_cast<float>(magnitude);
  }

 private:
  std::array<double, 2 * kReach + 1> values_{};
};

// Undoes the lifting of one low-pass (at 0) or high-pass (at 1) coefficient.
Response synthesise(const J2kFilterBank& bank, int at) {
  Response signal = Response::impulse(at);
  // The last step is undone first. The parity of k picks the samples that the step updated, so
  // their neighbours stay unchanged meanwhile. For 5/3, an impulse at 0 becomes 0.5, 1, 0.5.
  for (int step = bank.steps - 1; step >= 0; --step) {
    for (int k = -bank.steps + (step % 2 == 0 ? 1 : 0); k <= bank.steps + 1; k += 2) {
      signal[k] -= (signal[k - 1] + signal[k + 1]) * bank.taps[step];
    }
  }
  return signal;
}

}  // namespace

J2kFilterBank j2kCreateFilterBank(WaveletKernel kernel, bool reversible) {
  J2kFilterBank bank{kernel, reversible, 2, {-0.5f, 0.25f}};
  if (kernel == kKernel97) bank = {kernel, reversible, 4, {-1.586134315f, -0.052980117f, 0.882911086f, 0.443506867f}};

  // Each analysis filter is the other band's synthesis filter with every second sign turned.
  const Response low = synthesise(bank, 0), high = synthesise(bank, 1);
  const auto turned = [](int k) { return k % 2 == 0 ? 1.0 : -1.0; };
  double dcGain = 0, nyquistGain = 0;
  for (int k = -bank.steps; k <= bank.steps; ++k) {
    dcGain += turned(k) * high[1 + k];
    nyquistGain += low[k];
  }
  // Reversible coding leaves both bands unscaled; the 5/3 high-pass would otherwise be halved, as
  // its gain is 2.
  if (reversible) dcGain = nyquistGain = 1;

  bank.lowScale = static_cast<float>(1 / dcGain);
  bank.highScale = static_cast<float>(1 / nyquistGain);
  for (int k = -bank.steps; k <= bank.steps; ++k) {
    bank.filters[kAnalysisLow][kMaxLiftingSteps + k] = static_cast<float>(turned(k) * high[1 + k] / dcGain);
    bank.filters[kAnalysisHigh][kMaxLiftingSteps + k] = static_cast<float>(turned(k) * low[k] / nyquistGain);
    bank.filters[kSynthesisLow][kMaxLiftingSteps + k] = static_cast<float>(low[k] * dcGain);
    bank.filters[kSynthesisHigh][kMaxLiftingSteps + k] = static_cast<float>(high[1 + k] * nyquistGain);
  }
  return bank;
}

std::optional<int> j2kFilterBankStepShift(const J2kFilterBank& bank, int step) {
  if (bank.kernel != kKernel53 || !bank.reversible) return std::nullopt;
  // Step 0 with tap -0.5 gives 1, and step 1 with tap 0.25 gives 2.
  return step + 1;
}

std::span<const float> j2kFilterBankTaps(const J2kFilterBank& bank, int kind) {
  if (kind < kAnalysisLow || kind > kSynthesisHigh) return {};
  const int support = bank.support(static_cast<FilterKind>(kind));
  return std::span(bank.filters[kind]).subspan(kMaxLiftingSteps - support, 2 * support + 1);
}

double j2kBasisEnergy(const J2kFilterBank& bank, FilterKind kind, int depth) {
  if (depth == 0) return kind == kSynthesisLow ? 1 : 0;
  const int levels = std::min(depth, kIteratedLevels);
  Response basis = Response::impulse(0);
  int reach = 0;
  for (int level = 0; level < levels; ++level) {
    // Only the coarsest level uses the band's own filter; each finer one spreads the result by two
    // and applies the low-pass.
    const FilterKind filter = level == 0 ? kind : kSynthesisLow;
    const int support = bank.support(filter);
    Response finer;
    for (int k = -reach; k <= reach; ++k) {
      for (int j = -support; j <= support; ++j) {
        finer[2 * k + j] += bank.filters[filter][kMaxLiftingSteps + j] * basis[k];
      }
    }
    basis = finer;
    reach = 2 * reach + support;
  }
  double energy = 0;
  for (int k = -reach; k <= reach; ++k) energy += basis[k] * basis[k];
  // Each level not simulated doubles the energy, so depth 6 gives that of four levels times 4.
  return std::ldexp(energy, depth - levels);
}

LiftingGains j2kLiftingGains(const J2kFilterBank& bank, int depth) {
  LiftingGains gains;
  Response even = Response::impulse(0);
  for (int level = 0; level < std::min(depth, kIteratedLevels); ++level) {
    // Nothing is decimated: neighbours lie 1 << level apart instead, and each response is centred
    // on its own sample.
    Response odd = even;
    for (int step = 0; step < bank.steps; step += 2) {
      // Each step reads what the one before it wrote. For reversible 5/3 at depth 1, high is 1 + 2
      // * 0.5 = 2, and low is 0.75 + 2 * 0.25 + 2 * 0.125 = 1.5.
      gains.high = gains.steps[step] = odd.lift(even, 1 << level, bank.taps[step]);
      gains.low = gains.steps[step + 1] = even.lift(odd, 1 << level, bank.taps[step + 1]);
    }
    even.scale(bank.lowScale);
    gains.low *= bank.lowScale;
    gains.high *= bank.highScale;
  }
  return gains;
}

}  // namespace vexo::j2k
