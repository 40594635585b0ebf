// The arithmetic between pixels and coefficients. Every kernel has a plain form, and the SSE2 and AVX2 forms give the
// same numbers, so a stream does not depend on the processor that wrote it.
//
// A row of MCUs goes through the kernels a span at a time, which keeps its samples in the first-level cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "jpeg/codec_state.h"

namespace vexo::jpeg {

inline constexpr uint32_t kSpanWidth = 192;  // a multiple of every MCU width
inline constexpr uint32_t kTallestMcu = kLargestSamplingFactor * kBlockSide;

// The colour kernels take a multiple of this many pixels, and touch no byte beyond them.
inline constexpr uint32_t kPixelStep = 32;

// The transforms may take blocks in pairs: an odd count needs room for one more.
inline constexpr uint32_t kBlockStep = 2;

// A span's samples by component, row and column, each component at its own resolution and centred on zero. The full
// range is -16384 to 16384 when encoding, and that of the type when decoding.
struct Planes {
  alignas(32) int16_t samples[kMaxComponents][kTallestMcu][kSpanWidth];
};

// Quantised coefficients: in zigzag order when encoding, in row-major order when decoding.
struct alignas(32) Block : std::array<int16_t, kBlockSize> {};

// The reciprocal of each step, with the scale that the transform leaves folded in. Row-major.
struct ForwardQuantiser {
  Block multipliers;
};

// Each step with the transform's scale folded in, to 15 fractional bits. Row-major.
struct InverseQuantiser {
  std::array<int64_t, kBlockSize> steps;
  Block whole, fraction;  // the same, for 16-bit lanes
};

void jpgBuildQuantTables(const QuantTable& steps, ForwardQuantiser& quantiser);
void jpgBuildQuantTables(const QuantTable& steps, InverseQuantiser& quantiser);

// `rows` has a pointer for each row of the MCU.
using EncodeColourKernel = void (*)(const uint8_t* const* rows, uint32_t pixels, Planes& planes);

// These two take blocks that lie side by side in a plane.
using ForwardDctKernel = void (*)(const int16_t* samples, uint32_t count, const ForwardQuantiser&, Block* blocks);
using InverseDctKernel = void (*)(const Block* blocks, uint32_t count, const InverseQuantiser&, int16_t* samples);

// Makes row `y` of the MCU row's pixels.
using DecodeColourKernel = void (*)(const JpegCodecState&, const Planes&, uint32_t y, uint32_t pixels, uint8_t* out);

struct EncodeKernels {
  EncodeColourKernel convert = nullptr;  // null when the mode cannot be made from the caller's pixels
  ForwardDctKernel transform = nullptr;
};

// What a decoder's colour kernel makes of each pixel.
enum class DecodedPixel { gray8, gray12, bgr };

constexpr uint32_t bytesPerPixel(DecodedPixel pixel) { return static_cast<uint32_t>(pixel) + 1; }

struct DecodeKernels {
  InverseDctKernel transform = nullptr;
  DecodeColourKernel convert = nullptr;
  DecodedPixel pixel = DecodedPixel::bgr;
};

// For a state whose colour mode is resolved.
EncodeKernels jpgSelectEncodeKernel(const JpegCodecState& state);
DecodeKernels jpgSelectDecodeKernel(const JpegCodecState& state);

// Copies the pixels that a partial span has, and repeats the last up to `wanted`.
void jpgExtendEdgeMcu(const JpegCodecState& state, const uint8_t* row, uint32_t present, uint32_t wanted, uint8_t* out);

// The SSE2 inverse transform, whatever level the state would choose. Every build may run SSE2.
void jpgInverseDctSse(const Block* blocks, uint32_t count, const InverseQuantiser& quantiser, int16_t* samples);

// Copies `count` bytes between blocks that do not overlap: byte by byte up to the destination's next 32-byte boundary,
// then 32 bytes at a time, then byte by byte again.
void jpgCopyAligned32(uint8_t* destination, const uint8_t* source, size_t count);

// Stores decoded pixels in the caller's row `y` from column `x` on, in its layout. No other pixel changes.
void jpgCopyPartialMcu(const uint8_t* pixels, DecodedPixel pixel, uint32_t count, uint8_t* row, uint32_t x, uint32_t y,
                       PixelLayout layout);

}  // namespace vexo::jpeg
