/*
 * Turns a row of decoded samples into gray or BGR pixels. decodeKernels picks the inverse
 * transform by precision, then a gray or a colour kernel, and reports which pixel that kernel
 * makes. In the colour kernel a SampleWalker per component stretches subsampled planes to one
 * sample per pixel, a converter makes levels of them, and the kernel clamps those to bytes.
 * Samples have 256 units to a level and are centred on zero.
 */
#include <algorithm>

#include "jpeg/kernels/colour_terms.h"
#include "jpeg/kernels/levels.h"
#include "platform/bytes.h"

namespace vexo::jpeg::plain {
namespace {

using Samples = PerComponent<int32_t>;

struct Bgr {
  int32_t blue, green, red;
};

using TermTable = std::array<int16_t, 2 * kChromaLimit>;

constexpr TermTable tabulate(const ColourTerm& term) {
  TermTable table{};
  for (int i = 0; i < 2 * kChromaLimit; ++i) table[i] = static_cast<int16_t>(term(i - kChromaLimit));
  return table;
}

constexpr TermTable kBlue = tabulate(kBlueFromCb), kRed = tabulate(kRedFromCr);
constexpr TermTable kGreenOfCb = tabulate(kGreenFromCb), kGreenOfCr = tabulate(kGreenFromCr);

constexpr uint8_t toByte(int32_t level) { return static_cast<uint8_t>(std::clamp(level, 0, 255)); }

// In 64ths of a level.
constexpr int32_t luma(int32_t sample) { return (sample >> 2) + kMidLuma; }

// The shift rounds down: samples 0 to 255 give kMidLevel, and -1 gives one less.
constexpr int32_t truncatedLevel(int32_t sample) { return (sample >> 8) + kMidLevel; }
constexpr int32_t roundedLevel(int32_t sample) { return toByte((luma(sample) + kHalfLevel) >> kChannelShift); }

// In 64ths of a level.
Bgr fineChannels(const Samples& samples) {
  // A 16-bit sample shifted right by six lies between -512 and 511, in quarter levels, and
  // kChromaLimit turns that into a table index.
  const int32_t y = luma(samples[0]), cb = (samples[1] >> 6) + kChromaLimit, cr = (samples[2] >> 6) + kChromaLimit;
  return {y + kBlue[cb], y + kGreenOfCb[cb] + kGreenOfCr[cr], y + kRed[cr]};
}

// The converters give levels, which may still lie outside 0 to 255.

Bgr jpgDecodeGeneric(const JpegCodecState& /*state*/, const Samples& samples) {
  const Bgr fine = fineChannels(samples);
  return {fine.blue >> kChannelShift, fine.green >> kChannelShift, fine.red >> kChannelShift};
}

// JFIF's transform, then the wide-gamut matrix in 8192ths.
Bgr jpgDecodeCmp(const JpegCodecState& /*state*/, const Samples& samples) {
  constexpr int32_t kWhite = 255 << kChannelShift, kShift = 13 + kChannelShift;
  const Bgr fine = fineChannels(samples);
  // Clamping first keeps the sums below within 32 bits. The matrix rows add up to about 8192, so
  // white stays white: 16320 * 8192 >> 19 is 255.
  const int32_t b = std::clamp(fine.blue, 0, kWhite), g = std::clamp(fine.green, 0, kWhite);
  const int32_t r = std::clamp(fine.red, 0, kWhite);
  return {(7151 * b + 897 * g + 145 * r) >> kShift, (394 * b + 7067 * g + 731 * r) >> kShift,
          (1067 * b + 2841 * g + 4284 * r) >> kShift};
}

Bgr jpgDecodeRgbDirect(const JpegCodecState& /*state*/, const Samples& samples) {
  return {truncatedLevel(samples[2]), truncatedLevel(samples[1]), truncatedLevel(samples[0])};
}

// Inks are stored inverted, so the first three are red, green and blue as long as there is no black.
Bgr jpgDecodeAdobe(const JpegCodecState& state, const Samples& samples) {
  Bgr paper{roundedLevel(samples[2]), roundedLevel(samples[1]), roundedLevel(samples[0])};
  if (state.adobeTransform == kAdobeYcck) {
    const Bgr ink = jpgDecodeGeneric(state, samples);
    // Inks are clamped before they are inverted. An ink of -10 would otherwise give 265, and a
    // black of 50 would leave 215 instead of 205.
    paper = {255 - toByte(ink.blue), 255 - toByte(ink.green), 255 - toByte(ink.red)};
  }
  const int32_t black = 255 - roundedLevel(samples[3]);
  return {paper.blue - black, paper.green - black, paper.red - black};
}

double correctedLightness(double lightness) {
  // Stretches the range from about 11.17 to 92.37 over 0 to 100, so that 50 becomes about 47.8.
  return std::clamp((lightness - 11.171234) * 100 * 0.012315764, 0.0, 100.0);
}

Bgr jpgDecodeLab(const JpegCodecState& state, const Samples& samples) {
  if (state.componentCount != 3) {
    // The first sample alone makes the gray, and it is corrected whatever labVariant says.
    const auto gray = static_cast<int32_t>(correctedLightness(truncatedLevel(samples[0]) * 100 / 255.0) * 2.55);
    return {gray, gray, gray};
  }
  const auto component = [&](int i) {
    return static_cast<double>(truncatedLevel(samples[i]) - state.labRange[i].offset) * state.labRange[i].scale / 255;
  };
  double lightness = component(0), a = component(1), b = component(2);
  if (state.labVariant != kUncorrectedLab) {
    // Lightness goes first, because the corrections of a and b use its new value.
    lightness = correctedLightness(lightness);
    a -= lightness * 0.0041059898 + 0.242278;
    b += lightness * 0.040012281;
  }
  const auto cubed = [](double v) { return v * v * v; };
  const auto level = [](double v) { return static_cast<int32_t>(std::clamp(v, 0.0, 255.0)); };
  const double fy = (lightness + 16) / 116;
  // Undoes the cube roots of L*a*b*, with a white of 250.155, 255 and 300.135. Lightness 100 with
  // a and b at 0 comes out as blue 254, green 255 and red 254, since the levels are truncated.
  const double x = cubed(fy + a / 500) * 250.155, y = cubed(fy) * 255, z = cubed(fy - b / 200) * 300.135;
  return {level(0.058 * x - 0.119 * y + 0.902 * z), level(-0.984 * x + 1.999 * y - 0.028 * z),
          level(1.91 * x - 0.534 * y - 0.289 * z)};
}

// Follows one component along a row of pixels, repeating each sample for all the pixels that it covers.
class SampleWalker {
 public:
  SampleWalker() = default;
  // Scales y to the component's own rows: with vSamp 1 in an MCU 16 pixels high, row 5 reads
  // sample row 2.
  SampleWalker(const JpegCodecState& state, const Planes& planes, uint32_t component, uint32_t y)
      : sample_(planes.samples[component][y * state.vSamp[component] * kBlockSide / state.mcuHeight]),
        step_(state.hSamp[component] * kBlockSide),
        period_(state.mcuWidth) {}

  int32_t next() {
    const int32_t sample = *sample_;
    phase_ += step_;
    // With hSamp 2 in an MCU 24 pixels wide, the step is 16 and the period 24, so three pixels
    // take the first sample twice and the second once. One subtraction is enough as long as the
    // step does not exceed the period.
    if (phase_ >= period_) {
      phase_ -= period_;
      ++sample_;
    }
    return sample;
  }

 private:
  const int16_t* sample_ = nullptr;
  uint32_t step_ = 0, period_ = 0, phase_ = 0;
};

template <Bgr (*convert)(const JpegCodecState&, const Samples&)>
void decodeColour(const JpegCodecState& state, const Planes& planes, uint32_t y, uint32_t pixels, uint8_t* out) {
  const uint32_t count = state.componentCount;
  PerComponent<SampleWalker> walkers;
  for (uint32_t c = 0; c < count; ++c) walkers[c] = {state, planes, c, y};
  for (uint32_t x = 0; x < pixels; ++x) {
    Samples samples{};
    for (uint32_t c = 0; c < count; ++c) samples[c] = walkers[c].next();
    const Bgr pixel = convert(state, samples);
    *out++ = toByte(pixel.blue);
    *out++ = toByte(pixel.green);
    *out++ = toByte(pixel.red);
  }
}

void jpgDecodeGray(const JpegCodecState& /*state*/, const Planes& planes, uint32_t y, uint32_t pixels, uint8_t* out) {
  // Reads one sample per pixel without a walker, so component 0 has to be at full resolution.
  for (uint32_t x = 0; x < pixels; ++x) out[x] = static_cast<uint8_t>(roundedLevel(planes.samples[0][y][x]));
}

void jpgDecodeGray12(const JpegCodecState& /*state*/, const Planes& planes, uint32_t y, uint32_t pixels, uint8_t* out) {
  for (uint32_t x = 0; x < pixels; ++x) {
    // Adding 2 rounds 64ths of an eight-bit level to 16ths, which are twelve-bit levels, and the
    // cap keeps the result within twelve bits.
    storeLittle<uint16_t>(out + 2 * x, static_cast<uint16_t>(std::min((luma(planes.samples[0][y][x]) + 2) >> 2, 4095)));
  }
}

DecodeColourKernel colourKernelFor(const JpegCodecState& state) {
  if (state.colourMode == JPG_MODE_LAB) return decodeColour<jpgDecodeLab>;
  if (state.colourMode == JPG_MODE_FOUR_COMPONENTS && state.has(JPGF_ADOBE)) return decodeColour<jpgDecodeAdobe>;
  // Direct RGB takes precedence over the CMP transform. Four components without JPGF_ADOBE also
  // get this far, and the converters from here on ignore the fourth.
  if (state.has(JPGF_DIRECT_RGB)) return decodeColour<jpgDecodeRgbDirect>;
  return state.has(JPGF_CMP_TRANSFORM) ? decodeColour<jpgDecodeCmp> : decodeColour<jpgDecodeGeneric>;
}

}  // namespace

DecodeKernels decodeKernels(const JpegCodecState& state) {
  const bool deep = state.framePrecision == 12;
  const InverseDctKernel transform = deep ? jpgInverseDct12 : jpgInverseDct;
  const PixelLayout layout = state.pixelLayout;
  // In a byte layout a Lab image gives its lightness plane uncorrected, however many components it
  // has. In other layouts even a one-component Lab image goes through jpgDecodeLab.
  const bool gray = state.colourMode == JPG_MODE_LAB ? layout == PixelLayout::byte : state.componentCount == 1;
  if (!gray) return {transform, colourKernelFor(state), DecodedPixel::bgr};
  if (deep && (layout == PixelLayout::word || layout == PixelLayout::packed12)) {
    return {transform, jpgDecodeGray12, DecodedPixel::gray12};
  }
  return {transform, jpgDecodeGray, DecodedPixel::gray8};
}

}  // namespace vexo::jpeg::plain
