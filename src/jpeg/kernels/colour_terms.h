// JFIF's colour transform as sums of separately truncated terms, which the plain kernels look up and the vector
// kernels compute.
#pragma once

#include <cstdint>

namespace vexo::jpeg {

// value * weight + offset, truncated toward zero, for values from -limit up to limit.
struct ColourTerm {
  int64_t millionths;
  int32_t offset;
  int32_t limit;

  constexpr int32_t operator()(int32_t value) const {
    return static_cast<int32_t>((value * millionths + offset * kOne) / kOne);
  }

  static constexpr int64_t kOne = 1000000;
};

// From a level less 128 to 128ths of a level.
constexpr ColourTerm forwardTerm(int64_t millionths) { return {128 * millionths, 0, 128}; }

// What one of blue, green and red adds to each component.
struct ChannelTerms {
  ColourTerm y, cb, cr;
};

inline constexpr ChannelTerms kBlueTerms{forwardTerm(114000), forwardTerm(500000), forwardTerm(-81312)};
inline constexpr ChannelTerms kGreenTerms{forwardTerm(587000), forwardTerm(-331264), forwardTerm(-418688)};
inline constexpr ChannelTerms kRedTerms{forwardTerm(299000), forwardTerm(-168736), forwardTerm(500000)};

// From chroma in quarter levels to 64ths of a level. The offsets round each channel's sum.
inline constexpr int32_t kChannelShift = 6;
inline constexpr int32_t kHalfLevel = 32;
inline constexpr int32_t kChromaLimit = 512;
inline constexpr ColourTerm kBlueFromCb{16 * 1772000, kHalfLevel, kChromaLimit};
inline constexpr ColourTerm kGreenFromCb{16 * -344136, kHalfLevel / 2, kChromaLimit};
inline constexpr ColourTerm kGreenFromCr{16 * -714136, kHalfLevel / 2, kChromaLimit};
inline constexpr ColourTerm kRedFromCr{16 * 1402000, kHalfLevel, kChromaLimit};

// The level that a sample of 0 stands for, and where it lies among 64ths of a level.
inline constexpr int32_t kMidLevel = 128;
inline constexpr int32_t kMidLuma = kMidLevel << kChannelShift;

}  // namespace vexo::jpeg
