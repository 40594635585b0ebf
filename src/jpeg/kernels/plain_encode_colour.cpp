/*
 * Turns the caller's pixels into centred samples with 128 units to a level, and pads rows that end
 * inside an MCU. The kernels are templates over a reader, which knows one pixel layout and gives a
 * pixel's luma and its share of the chroma. jpgEncodeColour stores luma for each pixel, adds up
 * the shares over a chroma cell and has the reader finish the sums; jpgEncodeGray uses the luma
 * alone. encodeKernels chooses reader and cell size from the colour mode, format and layout, and
 * pairs them with a transform.
 */
#include <algorithm>

#include "jpeg/kernels/colour_terms.h"
#include "jpeg/kernels/levels.h"
#include "jpeg/kernels/studio_levels.h"
#include "platform/bytes.h"
#include "platform/row_layout.h"

namespace vexo::jpeg {
namespace plain {
namespace {

struct Ycc {
  int32_t y, cb, cr;
};

using TermTable = std::array<std::array<int16_t, 3>, 256>;

constexpr TermTable tabulate(const ChannelTerms& terms) {
  TermTable table{};
  for (int level = 0; level < 256; ++level) {
    const int value = level - kMidLevel;
    table[level] = {static_cast<int16_t>(terms.y(value)), static_cast<int16_t>(terms.cb(value)),
                    static_cast<int16_t>(terms.cr(value))};
  }
  return table;
}

constexpr TermTable kBlue = tabulate(kBlueTerms), kGreen = tabulate(kGreenTerms), kRed = tabulate(kRedTerms);

constexpr int32_t toSample(int32_t level) { return (level - kMidLevel) * 128; }

// A reader gives a pixel's luma and its share of a chroma sample that 2^shift pixels make. `finish` turns the sum of
// the shares into the sample.
struct SharesAreSamples {
  static int32_t finish(int32_t sum, int /*shift*/) { return sum; }
};

Ycc fromChannels(uint32_t blue, uint32_t green, uint32_t red, int shift) {
  const auto sum = [&](int i, int by) {
    // Terms are shifted before they are added, which rounds differently from shifting the sum: 3,
    // 3 and -6 shifted by one give 1 + 1 - 3 = -1, not 0. Other forms of the kernel must keep this
    // order to give the same numbers.
    return (kBlue[blue][i] >> by) + (kGreen[green][i] >> by) + (kRed[red][i] >> by);
  };
  return {sum(0, 0), sum(1, shift), sum(2, shift)};
}

template <uint32_t kBytes>
struct BgrReader : SharesAreSamples {
  static Ycc read(const uint8_t* row, uint32_t x, int shift) {
    return fromChannels(row[kBytes * x], row[kBytes * x + 1], row[kBytes * x + 2], shift);
  }
};

struct Rgb555Reader : SharesAreSamples {
  static Ycc read(const uint8_t* row, uint32_t x, int shift) {
    const uint32_t word = getSample(row, x, 16);
    // Five bits times 8 reach 248 at most, and the word's top bit is ignored.
    return fromChannels(word % 32 * 8, (word >> 5) % 32 * 8, (word >> 10) % 32 * 8, shift);
  }
};

struct GrayAsColourReader : SharesAreSamples {
  static Ycc read(const uint8_t* row, uint32_t x, int shift) { return fromChannels(row[x], row[x], row[x], shift); }
};

// Studio levels come in, and full ones are coded.
template <uint32_t kLumaAt>
struct YuvReader : SharesAreSamples {
  static Ycc read(const uint8_t* row, uint32_t x, int shift) {
    // Two pixels share four bytes. For x = 3, luma is byte 6 and chroma bytes 5 and 7 when luma
    // comes first; otherwise luma is byte 7 and chroma bytes 4 and 6.
    const uint8_t* chroma = row + x / 2 * 4 + 1 - kLumaAt;
    return {toSample(kFullLuma[row[2 * x + kLumaAt]]), toSample(kFullChroma[chroma[0]]) >> shift,
            toSample(kFullChroma[chroma[2]]) >> shift};
  }
};

// JFIF's transform of the pixel as if it were wide-gamut RGB, in 1024ths.
struct CmpReader {
  static Ycc read(const uint8_t* row, uint32_t x, int /*shift*/) {
    const int32_t blue = row[3 * x], green = row[3 * x + 1], red = row[3 * x + 2];
    // The luma weights add up to 1024, and 130561 is 128 * 1024 - 511, so one constant both
    // centres and rounds. White would reach 16319, hence the cap. The chroma weights add up to 0,
    // so a gray pixel's shares are 0.
    return {std::min((501 * red + 491 * green + 32 * blue - 130561) >> 3, toSample(255)),
            650 * blue - 359 * green - 291 * red, 1145 * red - 930 * green - 215 * blue};
  }
  static int32_t finish(int32_t sum, int shift) {
    constexpr int32_t kFullScale = 16384;
    // The shares arrive unshifted in 1024ths, so the shift by 3 + shift both averages them and
    // brings them to 128 units a level. At shift 0 pure blue sums to 165750, above 131072, and
    // saturates at 16384; a sum of 0 gives 63.
    if (std::abs(sum) > (8 * kFullScale) << shift) return sum < 0 ? -kFullScale : kFullScale;
    return (sum + (512 << shift) - 1) >> (3 + shift);
  }
};

struct Gray8Reader {
  static Ycc read(const uint8_t* row, uint32_t x, int /*shift*/) { return {toSample(row[x])}; }
};

struct Gray12Reader {
  static Ycc read(const uint8_t* row, uint32_t x, int /*shift*/) {
    // A twelve-bit step is a sixteenth of an eight-bit one, so it counts 8 units instead of 128.
    return {static_cast<int32_t>(getSample(row, x, 12)) * 8 + toSample(0)};
  }
};

template <uint32_t kBytes>
struct WeightedGrayReader {
  static Ycc read(const uint8_t* row, uint32_t x, int /*shift*/) {
    const uint8_t* pixel = row + kBytes * x;
    // Blue, green and red weigh 1, 5 and 2 eighths: 10, 100 and 50 give 614 >> 3 = 76.
    return {toSample((pixel[0] + 5 * pixel[1] + 2 * pixel[2] + 4) >> 3)};
  }
};

template <class Reader>
void jpgEncodeGray(const uint8_t* const* rows, uint32_t pixels, Planes& planes) {
  for (uint32_t y = 0; y < kBlockSide; ++y) {
    for (uint32_t x = 0; x < pixels; ++x) planes.samples[0][y][x] = static_cast<int16_t>(Reader::read(rows[y], x, 0).y);
  }
}

// A chroma sample covers kAcross by kDown pixels.
template <class Reader, uint32_t kAcross, uint32_t kDown>
void jpgEncodeColour(const uint8_t* const* rows, uint32_t pixels, Planes& planes) {
  // The base-2 logarithm of the pixels in a cell: 0 for 1 by 1, 1 for 2 by 1 and 2 for 2 by 2.
  constexpr int kShift = kAcross / 2 + kDown / 2;
  for (uint32_t v = 0; v < kBlockSide; ++v) {
    for (uint32_t u = 0; u < pixels / kAcross; ++u) {
      int32_t cb = 0, cr = 0;
      for (uint32_t i = 0; i < kAcross * kDown; ++i) {
        // In a 2 by 2 cell with u = 3 and v = 1, this visits columns 6 and 7 of rows 2 and 3.
        const uint32_t x = u * kAcross + i % kAcross, y = v * kDown + i / kAcross;
        const Ycc pixel = Reader::read(rows[y], x, kShift);
        planes.samples[0][y][x] = static_cast<int16_t>(pixel.y);
        cb += pixel.cb;
        cr += pixel.cr;
      }
      planes.samples[1][v][u] = static_cast<int16_t>(Reader::finish(cb, kShift));
      planes.samples[2][v][u] = static_cast<int16_t>(Reader::finish(cr, kShift));
    }
  }
}

template <class Reader>
EncodeColourKernel kernelFor(uint32_t colourMode) {
  switch (colourMode) {
    case JPG_MODE_GRAY: return jpgEncodeGray<Reader>;
    case JPG_MODE_444: return jpgEncodeColour<Reader, 1, 1>;
    case JPG_MODE_422: return jpgEncodeColour<Reader, 2, 1>;
    case JPG_MODE_420: return jpgEncodeColour<Reader, 2, 2>;
    default: return nullptr;
  }
}

EncodeColourKernel gray12KernelFor(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::packed12: return jpgEncodeGray<Gray12Reader>;
    case PixelLayout::byte: return jpgEncodeGray<Gray8Reader>;
    case PixelLayout::bgr: return jpgEncodeGray<WeightedGrayReader<3>>;
    case PixelLayout::bgrx: return jpgEncodeGray<WeightedGrayReader<4>>;
    default: return nullptr;
  }
}

EncodeColourKernel kernelFor(const JpegCodecState& state) {
  const uint32_t mode = state.colourMode;
  // Tested before format and layout, because CmpReader understands three-byte BGR alone. Gray
  // output has no chroma to transform and goes on to the ordinary readers.
  if (state.has(JPGF_CMP_TRANSFORM) && mode != JPG_MODE_GRAY) {
    return state.pixelLayout == PixelLayout::bgr ? kernelFor<CmpReader>(mode) : nullptr;
  }
  // A YUV format settles the reader whatever pixelLayout says, so it comes before the switch.
  if (state.colourFormat == JPG_FORMAT_YUY2) return kernelFor<YuvReader<0>>(mode);
  if (state.colourFormat == JPG_FORMAT_UYVY) return kernelFor<YuvReader<1>>(mode);
  switch (state.pixelLayout) {
    case PixelLayout::byte:
      return mode == JPG_MODE_GRAY ? jpgEncodeGray<Gray8Reader> : kernelFor<GrayAsColourReader>(mode);
    case PixelLayout::word: return kernelFor<Rgb555Reader>(mode);
    case PixelLayout::bgr: return kernelFor<BgrReader<3>>(mode);
    case PixelLayout::bgrx: return kernelFor<BgrReader<4>>(mode);
    default: return nullptr;
  }
}

}  // namespace

EncodeKernels encodeKernels(const JpegCodecState& state) {
  if (state.colourMode == JPG_MODE_GRAY12) return {gray12KernelFor(state.pixelLayout), jpgForwardDct12};
  return {kernelFor(state), jpgForwardDct};
}

}  // namespace plain

void jpgExtendEdgeMcu(const JpegCodecState& state, const uint8_t* row, uint32_t present, uint32_t wanted,
                      uint8_t* out) {
  const uint32_t bits = jpgBitsPerPixel(state.pixelLayout);
  if (isYuvFormat(state.colourFormat)) {
    // Two pixels share their chroma, and a row of odd width still holds its last pair whole.
    const uint32_t bytes = 2 * roundUp(present, 2), lumaAt = state.colourFormat == JPG_FORMAT_UYVY ? 1 : 0;
    std::copy_n(row, bytes, out);
    // Repeats the last four-byte pair, which carries the chroma on. This and the loops below need
    // at least one present pixel.
    for (uint32_t i = bytes; i < 2 * wanted; ++i) out[i] = out[i - 4];
    // The repeated pairs would alternate between two lumas, so the last present pixel's luma
    // replaces them. With 5 pixels present this starts at pixel 5, the unused half of the last
    // copied pair.
    for (uint32_t x = present; x < wanted; ++x) out[2 * x + lumaAt] = row[2 * (present - 1) + lumaAt];
    return;
  }
  std::copy_n(row, packedBytes(present, bits), out);
  if (state.pixelLayout == PixelLayout::packed12) {
    // Twelve-bit pixels share bytes, so they are repeated as samples and not as bytes.
    for (uint32_t x = present; x < wanted; ++x) setSample(out, x, bits, getSample(row, present - 1, bits));
  } else {
    // Copies from one pixel back, so the last pixel spreads through bytes that this loop has just
    // written.
    for (uint32_t i = present * bits / 8; i < wanted * bits / 8; ++i) out[i] = out[i - bits / 8];
  }
}

}  // namespace vexo::jpeg
