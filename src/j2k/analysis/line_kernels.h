// The loops that every sample goes through, from the bitmap to its code-block. All levels give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "j2k/analysis/line.h"
#include "platform/cpu.h"

namespace vexo::j2k {

// A step adds (multiplier * (a + b) + half) >> shift to an integer, and tap * (a + b) to a float.
struct J2kLiftingStep {
  float tap = 0;
  int multiplier = 0;
  int shift = 0;
};

// A block's samples in a stripe, and where their words go.
struct BlockSamples {
  const Sample* source;
  ptrdiff_t sourceStride;
  uint32_t* words;
  ptrdiff_t wordStride;
  int rows;
  int columns;
};

// Those for one kind of sample: integers or floats.
struct LineKernels {
  // Unsigned values become samples around zero: integers less half their range, floats from -0.5 to 0.5.
  void (*loadBytes)(const uint8_t* source, Sample* line, int count);
  void (*loadEveryThirdByte)(const uint8_t* source, Sample* line, int count);
  void (*loadPacked)(const uint8_t* row, int first, Sample* line, int count);
  void (*loadWords)(const uint8_t* source, Sample* line, int count);

  // T.800 Annex G: red, green and blue to luminance and two colour differences, and back.
  void (*forwardColour)(Sample* first, Sample* second, Sample* third, int count);
  void (*inverseColour)(Sample* first, Sample* second, Sample* third, int count);
  // Both of the above at once, from 8-bit blue, green, red pixels.
  void (*loadForwardColour)(const uint8_t* pixels, Sample* first, Sample* second, Sample* third, int count);

  void (*deinterleave)(const Sample* line, Sample* firsts, Sample* seconds, int count);
  void (*lift)(Sample* target, const Sample* a, const Sample* b, int count, J2kLiftingStep step);

  // Makes sign and magnitude of each sample times `scale`, which is a power of two for integers. Gives the OR of the
  // magnitudes, with kSignBit when an integer did not fit.
  uint32_t (*quantise)(BlockSamples block, float scale);
};

const LineKernels& lineKernels(platform::SimdLevel simd, bool reversible);

}  // namespace vexo::j2k
