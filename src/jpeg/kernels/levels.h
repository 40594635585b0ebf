// The kernels of each SIMD level, for the selection and for nobody else.
#pragma once

#include "jpeg/kernels/kernels.h"

namespace vexo::jpeg {

// The fractional bits of a quantised coefficient's product. Twelve-bit samples have the same range as eight-bit ones,
// so their coefficients are sixteen times as large.
inline constexpr int kQuantiserShift8 = 15;
inline constexpr int kQuantiserShift12 = 11;

namespace plain {

EncodeKernels encodeKernels(const JpegCodecState& state);
DecodeKernels decodeKernels(const JpegCodecState& state);

void jpgForwardDct(const int16_t* samples, uint32_t count, const ForwardQuantiser& quantiser, Block* blocks);
void jpgForwardDct12(const int16_t* samples, uint32_t count, const ForwardQuantiser& quantiser, Block* blocks);
void jpgInverseDct(const Block* blocks, uint32_t count, const InverseQuantiser& quantiser, int16_t* samples);
void jpgInverseDct12(const Block* blocks, uint32_t count, const InverseQuantiser& quantiser, int16_t* samples);

}  // namespace plain

// These replace the plain kernels that they have a form of.
namespace sse2 {
void accelerate(const JpegCodecState& state, EncodeKernels& kernels);
void accelerate(const JpegCodecState& state, DecodeKernels& kernels);
}  // namespace sse2

namespace avx2 {
void accelerate(const JpegCodecState& state, EncodeKernels& kernels);
void accelerate(const JpegCodecState& state, DecodeKernels& kernels);
}  // namespace avx2

}  // namespace vexo::jpeg
