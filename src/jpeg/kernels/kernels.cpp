/*
 * Turns quantisation steps into the tables that the transforms multiply by, and picks the kernels
 * for a codec state. Both table builders read the steps in zigzag order and store row-major, with
 * the transform's scale factors folded in so that the kernels need no separate scaling. Selection
 * starts from the plain set and lets a SIMD level replace entries in a copy of it.
 */
#include "jpeg/kernels/kernels.h"

#include <algorithm>
#include <bit>

#include "jpeg/kernels/levels.h"

namespace vexo::jpeg {
namespace {

// The scale factors of the Arai-Agui-Nakajima transform, cos(k * pi / 16), in units of 1 / kCosineOne.
constexpr uint32_t kCosineOne = 30000;
// Entry 0 is 30000 / sqrt(2) and not cos(0), because the DC term carries that normalisation.
constexpr uint32_t kCosines[kBlockSide]{21213, 29423, 27716, 24944, 21213, 16667, 11480, 5852};

// How many more times than the DC term the forward transform halves each frequency.
constexpr uint32_t kExtraHalvings[kBlockSide]{0, 2, 1, 2, 0, 2, 1, 2};

constexpr uint32_t divideRounding(uint32_t value, uint32_t divisor) { return (value + divisor / 2) / divisor; }

constexpr uint32_t scaleAt(uint32_t position) {
  return divideRounding(kCosines[position / kBlockSide] * kCosines[position % kBlockSide], kCosineOne);
}

template <class Kernels>
Kernels accelerated(const JpegCodecState& state, Kernels kernels) {
  if (state.simdLevel == platform::SimdLevel::avx2) avx2::accelerate(state, kernels);
  if (state.simdLevel == platform::SimdLevel::sse2) sse2::accelerate(state, kernels);
  return kernels;
}

}  // namespace

void jpgBuildQuantTables(const QuantTable& steps, ForwardQuantiser& quantiser) {
  for (uint32_t k = 0; k < kBlockSize; ++k) {
    const uint32_t i = kNaturalOrder[k];
    const uint32_t shift = 11 + kExtraHalvings[i / kBlockSide] + kExtraHalvings[i % kBlockSide];
    // The scale is below 2^15 and the shift at most 15, so 32 bits hold the value. For DC, 15000
    // << 11 over 30000 is 1024, and a step of 16 makes that 64. The step is a divisor and must not
    // be zero.
    const uint32_t multiplier = divideRounding(divideRounding(scaleAt(i) << shift, kCosineOne), steps[k]);
    quantiser.multipliers[i] = static_cast<int16_t>(std::min<uint32_t>(multiplier, INT16_MAX));
  }
}

void jpgBuildQuantTables(const QuantTable& steps, InverseQuantiser& quantiser) {
  for (uint32_t k = 0; k < kBlockSize; ++k) {
    const uint32_t i = kNaturalOrder[k];
    const uint32_t step = std::min(steps[k], kMaxQuantStep);
    // With the step's top bit moved to bit 14, small steps keep as much precision as large ones;
    // the `| 1` gives a zero step exponent 0. Step 16 at DC has exponent 4 and mantissa 8192, so
    // whole is 64 and fraction 0.
    const int exponent = 31 - std::countl_zero(step | 1);
    const uint32_t mantissa = divideRounding(scaleAt(i) * (step << (14 - exponent)), kCosineOne);
    const int64_t scaled = int64_t{std::min<uint32_t>(mantissa, INT16_MAX)} << (4 + exponent);
    quantiser.steps[i] = scaled;
    quantiser.whole[i] = static_cast<int16_t>(scaled >> 15);
    quantiser.fraction[i] = static_cast<int16_t>(scaled & INT16_MAX);
  }
}

EncodeKernels jpgSelectEncodeKernel(const JpegCodecState& state) {
  const EncodeKernels kernels = plain::encodeKernels(state);
  // The CMP transform's chroma overshoots what 16-bit lanes can add.
  if (!kernels.convert || state.has(JPGF_PLAIN_KERNELS | JPGF_CMP_TRANSFORM)) return kernels;
  return accelerated(state, kernels);
}

DecodeKernels jpgSelectDecodeKernel(const JpegCodecState& state) {
  const DecodeKernels kernels = plain::decodeKernels(state);
  // Twelve-bit frames stay with the plain kernels.
  return state.framePrecision == 8 ? accelerated(state, kernels) : kernels;
}

}  // namespace vexo::jpeg
