// Each kernel is written once, as a plain loop, and the compiler vectorises it for each instruction set.
#include "j2k/analysis/line_kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "j2k/blocks/code_block.h"

namespace vexo::j2k {
namespace {

float asFloat(Sample sample) { return std::bit_cast<float>(sample); }
Sample asSample(float value) { return std::bit_cast<Sample>(value); }

// Subtracting half the range puts the middle value at zero: the 8-bit value 200 becomes 72. The
// irreversible form also divides by the full range, 72 / 256 = 0.28125, and stores the bits of
// that float.
template <bool reversible, int bits>
Sample centred(uint32_t value) {
  const int32_t around = static_cast<int32_t>(value) - (1 << (bits - 1));
  return reversible ? around : asSample(static_cast<float>(around) * (1.0f / (1 << bits)));
}

template <bool reversible, int bits, int spacing>
[[gnu::always_inline]] inline void load(const uint8_t* __restrict source, Sample* __restrict line, int count) {
  // The index counts samples, so a spacing of 3 reads samples 0, 3, 6 and so on of the source.
  for (ptrdiff_t i = 0; i < count; ++i) line[i] = centred<reversible, bits>(getSample(source, spacing * i, bits));
}

template <bool reversible>
[[gnu::always_inline]] inline void loadPacked(const uint8_t* __restrict row, int first, Sample* __restrict line,
                                              int count) {
  constexpr int kBits = 12;
  // The two ends are set on their own because the pair loop may miss them. With first 3 and count
  // 4 the loop fills line[1] and line[2], and these calls fill line[0] and line[3].
  const auto single = [&](int i) { line[i] = centred<reversible, kBits>(getSample(row, first + i, kBits)); };
  // Without samples, single(count - 1) would write in front of the line.
  if (count == 0) return;
  single(0);
  single(count - 1);

  // In between, two samples fill three bytes.
  const int lead = first % 2;
  // first + lead is even, and an even number of 12-bit samples fills whole bytes: four of them
  // take 6.
  const uint8_t* bytes = row + packedBytes(first + lead, kBits);
  for (ptrdiff_t pair = 0; pair < (count - lead) / 2; ++pair) {
    const uint32_t low = bytes[3 * pair], middle = bytes[3 * pair + 1], high = bytes[3 * pair + 2];
    // The middle byte is shared, its low half going to the first sample. Bytes 0xAB, 0xCD, 0xEF
    // give 0xDAB and 0xEFC.
    line[lead + 2 * pair] = centred<reversible, kBits>(low | (middle & 0xF) << 8);
    line[lead + 2 * pair + 1] = centred<reversible, kBits>(middle >> 4 | high << 4);
  }
}

// The inputs are taken by value, so forwardColour can pass the same elements as inputs and
// outputs.
template <bool reversible>
[[gnu::always_inline]] inline void forwardPixel(Sample red, Sample green, Sample blue, Sample& first, Sample& second,
                                                Sample& third) {
  if constexpr (reversible) {
    // Red 100, green 50, blue 20 give 55, -30 and 50. The shift rounds down, and inverseColour
    // rounds the same way, which makes the round trip exact.
    first = (red + 2 * green + blue) >> 2;
    second = blue - green;
    third = red - green;
  } else {
    const float luminance = 0.299f * asFloat(red) + 0.587f * asFloat(green) + 0.114f * asFloat(blue);
    first = asSample(luminance);
    // The factors are 0.5 / (1 - 0.114) and, for red, 0.5 / (1 - 0.299). They keep both
    // differences within the range of the samples, -0.5 to 0.5.
    second = asSample((asFloat(blue) - luminance) * 0.5643341f);
    third = asSample((asFloat(red) - luminance) * 0.7132668f);
  }
}

template <bool reversible>
[[gnu::always_inline]] inline void forwardColour(Sample* __restrict first, Sample* __restrict second,
                                                 Sample* __restrict third, int count) {
  for (int i = 0; i < count; ++i)
    forwardPixel<reversible>(first[i], second[i], third[i], first[i], second[i], third[i]);
}

// One pass over blue, green, red pixels gives the three transformed lines that three loads and a transform would.
template <bool reversible>
[[gnu::always_inline]] inline void loadForwardColour(const uint8_t* __restrict pixels, Sample* __restrict first,
                                                     Sample* __restrict second, Sample* __restrict third, int count) {
  for (ptrdiff_t i = 0; i < count; ++i) {
    const uint8_t* pixel = pixels + 3 * i;
    forwardPixel<reversible>(centred<reversible, 8>(pixel[2]), centred<reversible, 8>(pixel[1]),
                             centred<reversible, 8>(pixel[0]), first[i], second[i], third[i]);
  }
}

template <bool reversible>
[[gnu::always_inline]] inline void inverseColour(Sample* __restrict first, Sample* __restrict second,
                                                 Sample* __restrict third, int count) {
  for (int i = 0; i < count; ++i) {
    // All three values are read before the lines are overwritten in place.
    const Sample luminance = first[i], toBlue = second[i], toRed = third[i];
    if constexpr (reversible) {
      // Green comes first because red and blue are found from it: 55, -30, 50 give green 55 - (20
      // >> 2) = 50, then red 100 and blue 20.
      second[i] = luminance - ((toBlue + toRed) >> 2);
      first[i] = toRed + second[i];
      third[i] = toBlue + second[i];
    } else {
      first[i] = asSample(asFloat(luminance) + 1.402f * asFloat(toRed));
      second[i] = asSample(asFloat(luminance) - 0.7141363f * asFloat(toRed) - 0.3441363f * asFloat(toBlue));
      third[i] = asSample(asFloat(luminance) + 1.772f * asFloat(toBlue));
    }
  }
}

[[gnu::always_inline]] inline void deinterleave(const Sample* __restrict line, Sample* __restrict firsts,
                                                Sample* __restrict seconds, int count) {
  for (ptrdiff_t i = 0; i < count / 2; ++i) {
    firsts[i] = line[2 * i];
    seconds[i] = line[2 * i + 1];
  }
  // An odd count leaves one sample over, which goes to firsts: five samples split into three and
  // two.
  if (count % 2 != 0) firsts[count / 2] = line[count - 1];
}

// The integer steps of the 5/3 kernel only add or subtract.
template <bool reversible>
[[gnu::always_inline]] inline void lift(Sample* __restrict target, const Sample* a, const Sample* b, int count,
                                        J2kLiftingStep step) {
  // Half of the divisor, for rounding; it is 0 when the shift is 0. Integer steps use the sign of
  // the multiplier and not its size. With shift 1 and a negative multiplier, a + b = 3 adds (1 -
  // 3) >> 1 = -1.
  const int half = (1 << step.shift) / 2;
  if constexpr (!reversible) {
    for (int i = 0; i < count; ++i) {
      target[i] = asSample(asFloat(target[i]) + (asFloat(a[i]) + asFloat(b[i])) * step.tap);
    }
  } else if (step.multiplier > 0) {
    for (int i = 0; i < count; ++i) target[i] += (half + a[i] + b[i]) >> step.shift;
  } else {
    for (int i = 0; i < count; ++i) target[i] += (half - a[i] - b[i]) >> step.shift;
  }
}

template <bool reversible>
[[gnu::always_inline]] inline uint32_t quantise(BlockSamples block, float scale) {
  // The largest float below 2^31. Capping at it keeps the conversion to int32_t in range, also for
  // infinities and NaNs, whose bits compare as larger.
  constexpr Sample kLargestMagnitude = std::bit_cast<Sample>(2147483520.0f);
  // Exact because the scale is a power of two here. It must be at least 1, since a smaller one
  // would give a negative shift.
  const int shift = reversible ? std::ilogb(scale) : 0;
  uint32_t all = 0;
  for (int row = 0; row < block.rows; ++row) {
    const Sample* __restrict source = block.source + row * block.sourceStride;
    uint32_t* __restrict words = block.words + row * block.wordStride;
    for (int i = 0; i < block.columns; ++i) {
      uint32_t magnitude = 0;
      if constexpr (reversible) {
        magnitude = std::abs(source[i]);
      } else {
        // Floats that are not negative compare as their bits do.
        const Sample bits = asSample(asFloat(source[i]) * scale) & INT32_MAX;
        magnitude = static_cast<int32_t>(asFloat(bits < kLargestMagnitude ? bits : kLargestMagnitude));
      }
      all |= magnitude;
      // Integers and floats both have their sign in the top bit, so one expression serves both. A
      // negative float that rounds to zero keeps its sign.
      words[i] = (source[i] & kSignBit) | magnitude << shift;
    }
  }
  // The sum is made in 64 bits so that bits shifted out still count. With shift 20, an OR of 2047
  // fits, while 2048 reaches 2^31 and gives kSignBit alone.
  return uint64_t{all} << shift < kSignBit ? all << shift : kSignBit;
}

template <auto kernel, class... Arguments>
auto baseline(Arguments... arguments) {
  return kernel(arguments...);
}

// The kernels are forced inline, so their loops become part of this wrapper and are built for its
// instruction set.
template <auto kernel, class... Arguments>
VEXO_AVX2 auto withAvx2(Arguments... arguments) {
  return kernel(arguments...);
}

// The argument types are deduced from the table entry, so a kernel whose signature does not fit
// its entry fails to compile.
template <bool avx2, auto kernel, class Result, class... Arguments>
constexpr void compile(Result (*&entry)(Arguments...)) {
  entry = avx2 ? withAvx2<kernel, Arguments...> : baseline<kernel, Arguments...>;
}

// The tables are filled at compile time, one for each pair of template arguments, so choosing a
// level costs no more than picking a table.
template <bool avx2, bool reversible>
constexpr LineKernels kKernels = [] {
  LineKernels kernels{};
  compile<avx2, load<reversible, 8, 1>>(kernels.loadBytes);
  compile<avx2, load<reversible, 8, 3>>(kernels.loadEveryThirdByte);
  compile<avx2, loadPacked<reversible>>(kernels.loadPacked);
  compile<avx2, load<reversible, 16, 1>>(kernels.loadWords);
  compile<avx2, forwardColour<reversible>>(kernels.forwardColour);
  compile<avx2, loadForwardColour<reversible>>(kernels.loadForwardColour);
  compile<avx2, inverseColour<reversible>>(kernels.inverseColour);
  compile<avx2, deinterleave>(kernels.deinterleave);
  compile<avx2, lift<reversible>>(kernels.lift);
  compile<avx2, quantise<reversible>>(kernels.quantise);
  return kernels;
}();

}  // namespace

// Levels other than avx2 get the baseline loops. The reference is to a constant that lasts as long
// as the program.
const LineKernels& lineKernels(platform::SimdLevel simd, bool reversible) {
  if (simd == platform::SimdLevel::avx2) return reversible ? kKernels<true, true> : kKernels<true, false>;
  return reversible ? kKernels<false, true> : kKernels<false, false>;
}

}  // namespace vexo::j2k
