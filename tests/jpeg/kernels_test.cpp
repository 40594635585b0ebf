/*
 * Checks the JPEG kernels from two sides. samplesOf and pixelOf run one conversion on a repeated
 * pixel or a sample triple and pin exact numbers, and the transform tests compare with the cosine
 * formula or with the plain kernel. The later tests go through whole streams: a Coding ties a
 * picture and its rows to a format and a mode, writerFor makes an encoder state of it, and
 * decodedShape gives the picture that the stream is read into. Eight-bit samples are (level - 128)
 * * 128 on the encoder's side but count 256 to a level on the decoder's.
 */
#include "jpeg/kernels/kernels.h"

#include <cmath>
#include <functional>
#include <numbers>

#include "dicom_wrapper.h"
#include "fixture.h"

namespace vexo::test {
namespace {

using namespace jpeg;
using platform::SimdLevel;
using testing::ElementsAre;

// The first sample of each component, for an image that repeats one pixel.
std::array<int16_t, 3> samplesOf(uint32_t mode, uint32_t format, const Bytes& pixel, uint32_t flags = 0,
                                 SimdLevel level = platform::bestSimdLevel()) {
  JpegCodecState state = jpgInitState(mode);
  state.flags = flags;
  state.simdLevel = level;
  // A YUV format has to be named in the state, while RGB 5-5-5 and packed gray are described by
  // their channel bits alone. Both must be set before jpgResolveColourMode runs, and that before a
  // kernel is chosen.
  if (isYuvFormat(format)) state.colourFormat = format;
  if (format == JPG_FORMAT_RGB555) state.channelBits = {16};
  if (format == JPG_FORMAT_GRAY12) state.channelBits = {12};
  EXPECT_EQ(jpgResolveColourMode(state, Direction::encode), 0);
  Bytes row;
  for (uint32_t i = 0; i < kPixelStep; ++i) std::ranges::copy(pixel, std::back_inserter(row));
  // The sixteen pointers lead to the same bytes, so a mode that averages chroma over neighbouring
  // rows or columns averages equal values and its result can still be compared exactly.
  const std::vector<const uint8_t*> rows(16, row.data());
  const auto planes = std::make_unique<Planes>();
  jpgSelectEncodeKernel(state).convert(rows.data(), kPixelStep, *planes);
  return {planes->samples[0][0][0], planes->samples[1][0][0], planes->samples[2][0][0]};
}

// White would be (255 - 128) * 128 = 16256, and the weighted sum ends one below it. Chroma comes
// out as 1 in 4:4:4 but as 0 in 4:2:2, so the rounding belongs to the mode and each is pinned on
// its own.
TEST(JpegKernels, PixelsBecomeTheirExactSamples) {
  EXPECT_THAT(samplesOf(JPG_MODE_444, JPG_FORMAT_BGR, {255, 255, 255}), ElementsAre(16255, 1, 1));
  EXPECT_THAT(samplesOf(JPG_MODE_422, JPG_FORMAT_BGR, {255, 255, 255}), ElementsAre(16255, 0, 0));
  // The bytes form the little-endian word 0x7D01: red 31, green 8, blue 1. Shifted up by three
  // bits these are 248, 64 and 8, so the low bits stay zero and are not filled from the high ones.
  EXPECT_EQ(samplesOf(JPG_MODE_420, JPG_FORMAT_RGB555, {0x01, 0x7D}),
            samplesOf(JPG_MODE_420, JPG_FORMAT_BGR, {8, 64, 248}));
  // Packed gray keeps the low eight bits first: 0x21, then the low nibble of 0x43 on top, gives
  // 0x321. Twelve-bit samples are scaled by 8 about 2048, hence 801 * 8 - 16384 = -9976.
  EXPECT_EQ(samplesOf(JPG_MODE_GRAY, JPG_FORMAT_GRAY12, {0x21, 0x43, 0x65})[0], 0x321 * 8 - 16384);
  // Under this flag the samples of black lie 63 above what (level - 128) * 128 gives: -16384 + 63
  // and 0 + 63. The second sample of pure blue reaches 16384, beyond the 16256 of level 255, so
  // nothing may clip it there.
  EXPECT_THAT(samplesOf(JPG_MODE_444, JPG_FORMAT_BGR, {0, 0, 0}, JPGF_CMP_TRANSFORM), ElementsAre(-16321, 63, 63));
  EXPECT_EQ(samplesOf(JPG_MODE_444, JPG_FORMAT_BGR, {255, 0, 0}, JPGF_CMP_TRANSFORM)[1], 16384);
}

// Studio levels become full ones, rounded half up and clipped: luma 16 to 235 and chroma 16 to 240 span 0 to 255.
TEST(JpegKernels, YuvSamplesHaveFullLevels) {
  // Chroma 240 shows why the clamp is needed: 112 * 255 / 224 is 127.5, which rounds to 128 and
  // would land on 256. Taking the floor instead of casting keeps negative distances rounding half
  // up too, so -127.5 becomes -127.
  const auto full = [](int level, int origin, double gain, int target) {
    return std::clamp(static_cast<int>(std::floor((level - origin) * gain + 0.5)) + target, 0, 255);
  };
  for (int level = 0; level < 256; ++level) {
    const auto byte = static_cast<uint8_t>(level);
    const int luma = (full(level, 16, 255 / 219.0, 0) - 128) * 128;
    const int chroma = (full(level, 128, 255 / 224.0, 128) - 128) * 128;
    for (const uint32_t mode : {JPG_MODE_444, JPG_MODE_422, JPG_MODE_420}) {
      for (const SimdLevel simd : platform::supportedSimdLevels()) {
        // The bytes are Y, U, Y, V. U at 128 is neutral and gives 0; V at 255 stretches to 273, is
        // clipped to 255 and so gives 16256.
        EXPECT_THAT(samplesOf(mode, JPG_FORMAT_YUY2, {byte, 128, byte, 255}, 0, simd), ElementsAre(luma, 0, 16256))
            << level;
        // Here chroma comes first. The lumas of the pair differ, so a kernel that read the second
        // one for the first pixel would give -16384 instead of 16256.
        EXPECT_THAT(samplesOf(mode, JPG_FORMAT_UYVY, {byte, 235, byte, 16}, 0, simd),
                    ElementsAre(16256, chroma, chroma))
            << level;
      }
    }
  }
}

// The reverse of samplesOf: puts one sample in each component, converts, and returns the first
// pixel as blue, green, red. The colour mode and the MCU size are worked out before the kernel is
// chosen, because the choice and the conversion both read the state.
Bytes pixelOf(uint32_t flags, const std::array<int16_t, 3>& samples, uint32_t labVariant = 0) {
  JpegCodecState state = jpgInitState(JPG_MODE_444);
  state.flags = flags;
  state.labVariant = labVariant;
  jpgResolveColourMode(state, Direction::decode);
  jpgMcuSize(state);
  const auto planes = std::make_unique<Planes>();
  for (int c = 0; c < 3; ++c) planes->samples[c][0][0] = samples[c];
  Bytes pixels(3 * kPixelStep);
  jpgSelectDecodeKernel(state).convert(state, *planes, 0, kPixelStep, pixels.data());
  return slice(pixels, 0, 3);
}

TEST(JpegKernels, SamplesBecomeTheirExactPixels) {
  EXPECT_THAT(pixelOf(0, {0, 0, 0}), ElementsAre(128, 128, 128));
  // Luma is just under 256 and the third sample is -128 levels, so red is 256 - 1.402 * 128, about
  // 76.5, and rounds to 77. Green and blue pass the top and are clipped to 255.
  EXPECT_THAT(pixelOf(0, {32767, 0, -32768}), ElementsAre(255, 255, 77));
  // The components are red, green and blue here but are stored in reverse. The 230 is nine tenths
  // of a level above 128 and still gives 128, so the fraction is dropped rather than rounded.
  EXPECT_THAT(pixelOf(JPGF_DIRECT_RGB, {230, -256, 32767}), ElementsAre(255, 127, 128));
  // At 256 to a level around 128, 127 * 256 stands for the byte 255 and -32 * 256 for the byte 96.
  EXPECT_THAT(pixelOf(JPGF_CIELAB, {127 * 256, 0, -32 * 256}), ElementsAre(238, 255, 255));
  EXPECT_THAT(pixelOf(JPGF_CIELAB, {0, 0, -32 * 256}, kUncorrectedLab), ElementsAre(47, 47, 47));
}

TEST(JpegKernels, PixelsAreStoredInEveryLayout) {
  const auto stored = [](const Bytes& pixels, DecodedPixel pixel, PixelLayout layout, size_t size) {
    // The filler shows what the copy leaves alone. Two pixels are written from column 1 on, so
    // column 0 must keep 0x55, and so must the fourth byte of each BGRX pixel.
    Bytes row(size, 0x55);
    jpgCopyPartialMcu(pixels.data(), pixel, 2, row.data(), 1, 8, layout);
    return row;
  };
  // The two dither thresholds are 128 and 32.
  const Bytes colours{255, 100, 130, 70, 40, 10};
  EXPECT_THAT(stored(colours, DecodedPixel::bgr, PixelLayout::bgrx, 12),
              ElementsAre(0x55, 0x55, 0x55, 0x55, 255, 100, 130, 0x55, 70, 40, 10, 0x55));
  // The first pixel's top five bits are blue 31, green 12 and red 16, which make 0x419F, stored
  // low byte first. The second's are 8, 5 and 1, which make 0x04A8.
  EXPECT_THAT(stored(colours, DecodedPixel::bgr, PixelLayout::word, 6),
              ElementsAre(0x55, 0x55, 0x9F, 0x41, 0xA8, 0x04));
  EXPECT_THAT(stored(colours, DecodedPixel::bgr, PixelLayout::byte, 3), ElementsAre(0x55, 0x8F, 0x00));
  // Column 0 is the low nibble of the first byte. The first pixel is held against 128: blue 255
  // and red 130 pass, green 100 does not, giving 0xD. The second is held against 32: blue 70 and
  // green 40 pass, red 10 does not, giving 0xE. The gray level 100 below becomes 0 and 15 for the
  // same reason.
  EXPECT_THAT(stored(colours, DecodedPixel::bgr, PixelLayout::nibble, 2), ElementsAre(0xD5, 0x5E));
  EXPECT_THAT(stored({100, 100}, DecodedPixel::gray8, PixelLayout::nibble, 2), ElementsAre(0x05, 0x5F));
  // The words 0x321 and 0x654 begin in the middle of a byte. The first puts its 1 in the high
  // nibble of byte 1 and 0x32 in byte 2; the second puts 0x54 in byte 3 and 6 in the low nibble of
  // byte 4. The nibbles on either side keep their 5.
  EXPECT_THAT(stored({0x21, 0x03, 0x54, 0x06}, DecodedPixel::gray12, PixelLayout::packed12, 5),
              ElementsAre(0x55, 0x15, 0x32, 0x54, 0x56));
}

TEST(JpegKernels, TheTransformsFollowTheirDefinition) {
  const Picture noise = noisePicture(8, 8, 1);
  JpegCodecState state = jpgInitState(JPG_MODE_GRAY);
  state.simdLevel = SimdLevel::plain;
  state.pixelLayout = PixelLayout::byte;
  QuantTable steps;
  steps.fill(4);
  ForwardQuantiser forward;
  InverseQuantiser inverse;
  jpgBuildQuantTables(steps, forward);
  jpgBuildQuantTables(steps, inverse);
  const auto planes = std::make_unique<Planes>();
  for (int i = 0; i < 64; ++i) planes->samples[0][i / 8][i % 8] = static_cast<int16_t>((noise.samples[i] - 128) * 128);
  Block zigzag, natural;
  jpgSelectEncodeKernel(state).transform(planes->samples[0][0], 1, forward, &zigzag);
  // The encoder's transform delivers coefficients in zigzag order while the decoder's takes them
  // in natural order, so they are rearranged between the two calls.
  for (int k = 0; k < 64; ++k) natural[kNaturalOrder[k]] = zigzag[k];
  jpgSelectDecodeKernel(state).transform(&natural, 1, inverse, planes->samples[0][0]);

  // The orthonormal cosine basis of an 8 by 8 block: the factor is 1 / sqrt(8) for frequency 0 and
  // 1/2 for the rest, along each axis. The remainder by 8 is the horizontal index and the quotient
  // the vertical one.
  const auto basis = [](int frequency, int position) {
    const auto along = [](int u, int x) {
      return std::cos((2 * x + 1) * u * std::numbers::pi / 16) / (u ? 2 : std::sqrt(8));
    };
    return along(frequency % 8, position % 8) * along(frequency / 8, position / 8);
  };
  for (int i = 0; i < 64; ++i) {
    double coefficient = 0, sample = 0;
    for (int j = 0; j < 64; ++j) {
      coefficient += (noise.samples[j] - 128) * basis(i, j);
      // The expected sample is built from the quantised coefficients times their step of 4, not
      // from the noise, so what quantisation lost does not count against the inverse transform.
      sample += 4 * natural[j] * basis(j, i);
    }
    EXPECT_NEAR(natural[i], coefficient / 4, 1.25) << i;
    const int decoded = planes->samples[0][i / 8][i % 8];
    // Decoded samples are 16-bit at 256 to a level and so cannot leave -128 to 128, which is why
    // the sum is clamped before the comparison.
    EXPECT_NEAR(decoded / 256.0, std::clamp(sample, -128.0, 128.0), 1.25) << i;
  }
}

// Blocks of noise at a fine and a coarse step, and one of zeros, come back as the plain kernel gives them.
TEST(JpegKernels, TheSseInverseTransformCanBeCalledByName) {
  const Picture noise = noisePicture(3 * 8, 8, 1);
  const auto planes = std::make_unique<Planes>(), plain = std::make_unique<Planes>(), sse = std::make_unique<Planes>();
  for (int i = 0; i < 3 * 64; ++i)
    planes->samples[0][i / 24][i % 24] = static_cast<int16_t>((noise.samples[i] - 128) * 128);
  JpegCodecState state = jpgInitState(JPG_MODE_GRAY);
  state.simdLevel = SimdLevel::plain;
  state.pixelLayout = PixelLayout::byte;
  for (const uint16_t step : {1, 40}) {
    QuantTable steps;
    steps.fill(step);
    ForwardQuantiser forward;
    InverseQuantiser inverse;
    jpgBuildQuantTables(steps, forward);
    jpgBuildQuantTables(steps, inverse);
    Block zigzag[3], natural[3];
    jpgSelectEncodeKernel(state).transform(planes->samples[0][0], 3, forward, zigzag);
    for (int b = 0; b < 3; ++b) {
      for (int k = 0; k < 64; ++k) natural[b][kNaturalOrder[k]] = zigzag[b][k];
    }
    // The empty block stands between two noisy ones, so values that spill over from a neighbour
    // would show in it.
    natural[1].fill(0);
    jpgSelectDecodeKernel(state).transform(natural, 3, inverse, plain->samples[0][0]);
    jpgInverseDctSse(natural, 3, inverse, sse->samples[0][0]);
    for (int y = 0; y < 8; ++y) {
      EXPECT_TRUE(std::equal(sse->samples[0][y], sse->samples[0][y] + 24, plain->samples[0][y])) << step << ", " << y;
    }
  }
}

TEST(JpegKernels, AnAlignedCopyTouchesOnlyItsBytes) {
  Bytes source(200);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);
  // The alignment of the buffer makes each offset a known distance from a 32-byte boundary: on it,
  // just before it and just after it. The furthest write ends at 33 + 150 = 183, which leaves
  // filler behind it to check.
  alignas(32) uint8_t buffer[256];
  for (const size_t offset : {0, 1, 17, 31, 32, 33}) {
    for (const size_t count : {0, 1, 14, 31, 32, 33, 64, 95, 150}) {
      std::fill(std::begin(buffer), std::end(buffer), 0xEE);
      jpgCopyAligned32(buffer + offset, source.data() + 3, count);
      for (size_t i = 0; i < sizeof buffer; ++i) {
        const bool copied = i >= offset && i < offset + count;
        ASSERT_EQ(buffer[i], copied ? source[i - offset + 3] : 0xEE) << offset << ", " << count << ", " << i;
      }
    }
  }
}

// Noise, then areas of only the extreme levels, which are what overflows a lane.
Picture harshPicture(int width, int channels, int bits) {
  Picture picture = noisePicture(width, 67, channels, bits);
  // The cells are looked up in an untouched copy, since rows are overwritten on the way: row 32
  // reads noise row 16, which has already been replaced in the picture by then.
  const Picture noise = picture;
  for (int y = 16; y < picture.height; ++y) {
    // Cells are 1 pixel wide in rows 16 to 31, then 2, 4 and finally 8 in the last three rows.
    // Left of column 128 the channels switch independently, which gives extreme chroma; from there
    // on they share channel 0, which gives black and white.
    const int cell = 1 << (y / 16 - 1);
    for (int i = 0; i < picture.width * channels; ++i) {
      const int x = i / channels, c = i % channels;
      const bool lit = noise.at(x / cell, y / cell, x < 128 ? c : 0) % 2 != 0;
      picture.at(x, y, c) = static_cast<uint16_t>(lit ? picture.maxValue() : 0);
    }
  }
  return picture;
}

// The caller's pixels, of any format, and the colour mode that is asked of them.
struct Coding {
  // Only references are held, so the picture and its rows must outlive the Coding.
  const Picture& picture;
  const Dib& dib;
  uint32_t format, mode;
};

JpegCodecState writerFor(const Coding& coding) {
  JpegCodecState state = stateFor(coding.picture, coding.mode);
  state.colourMode = coding.mode;
  state.colourFormat = coding.format;
  state.channelPad = {};
  switch (coding.format) {
    case JPG_FORMAT_GRAY8: state.channelBits = {8}; break;
    case JPG_FORMAT_GRAY12: state.channelBits = {12}; break;
    case JPG_FORMAT_RGB555:
    // RGB 5-5-5 and 16-bit gray get the same channel description here; only colourFormat, set
    // above, tells them apart.
    case JPG_FORMAT_GRAY16: state.channelBits = {16}; break;
    case JPG_FORMAT_RGB111:
      state.channelBits = {1, 1, 1};
      state.channelPad = {1};
      break;
    // The fourth byte is padding of 8 bits after the third channel. The channels themselves are
    // those of the default case, hence the fall through.
    case JPG_FORMAT_BGRX: state.channelPad = {0, 0, 8}; [[fallthrough]];
    default: state.channelBits = {8, 8, 8};
  }
  return state;
}

// What the stream decodes to in its natural layout.
Picture decodedShape(const Coding& coding) {
  const int width = coding.picture.width, height = coding.picture.height;
  switch (coding.mode) {
    case JPG_MODE_GRAY: return blankPicture(width, height, 1);
    case JPG_MODE_GRAY12:
    case JPG_MODE_LOSSLESS12: return blankPicture(width, height, 1, 12);
    case JPG_MODE_LOSSLESS8: return blankPicture(width, height, 1);
    case JPG_MODE_LOSSLESS16: return blankPicture(width, height, 1, 16);
    // The lossless RGB mode ends up here as well, with three channels of eight bits.
    default: return blankPicture(width, height, 3);
  }
}

int32_t tryCompress(const Coding& coding, uint32_t quality, SimdLevel level, Bytes& stream) {
  JpegCodecState writer = writerFor(coding);
  writer.quality = quality;
  writer.simdLevel = level;
  return tryCompress(writer, coding.dib, stream);
}

// Every pairing of the caller's format with a mode that the encoder takes, lossless ones only where they match.
void expectEveryLevelAlike(int width) {
  const Picture colour = harshPicture(width, 3, 8), gray = harshPicture(width, 1, 8);
  const Picture gray12 = harshPicture(width, 1, 12), gray16 = harshPicture(width, 1, 16);
  const Dib colourRows = toDib(colour), paddedRows = withFourthByte(colour), wordRows = toRgb555(colour);
  const Dib yuy2 = toYuv(colour, fourCC("YUY2")), uyvy = toYuv(colour, fourCC("UYVY"));
  const Dib grayRows = toDib(gray), gray12Rows = toDib(gray12), gray16Rows = toDib(gray16);
  const Coding inputs[]{{gray, grayRows, JPG_FORMAT_GRAY8},     {colour, wordRows, JPG_FORMAT_RGB555},
                        {colour, colourRows, JPG_FORMAT_BGR},   {colour, paddedRows, JPG_FORMAT_BGRX},
                        {colour, yuy2, JPG_FORMAT_YUY2},        {colour, uyvy, JPG_FORMAT_UYVY},
                        {gray16, gray16Rows, JPG_FORMAT_GRAY16}};
  std::vector<Coding> cases{{gray, grayRows, JPG_FORMAT_GRAY8, JPG_MODE_LOSSLESS8},
                            {gray12, gray12Rows, JPG_FORMAT_GRAY12, JPG_MODE_GRAY12},
                            {gray12, gray12Rows, JPG_FORMAT_GRAY12, JPG_MODE_LOSSLESS12},
                            {gray16, gray16Rows, JPG_FORMAT_GRAY16, JPG_MODE_LOSSLESS16},
                            {colour, colourRows, JPG_FORMAT_BGR, JPG_MODE_LOSSLESS_RGB},
                            {colour, paddedRows, JPG_FORMAT_BGRX, JPG_MODE_LOSSLESS_RGB}};
  for (const Coding& input : inputs) {
    for (const uint32_t mode : {JPG_MODE_GRAY, JPG_MODE_444, JPG_MODE_422, JPG_MODE_420, JPG_MODE_GRAY12}) {
      const bool twelveBitsFrom =
          input.format == JPG_FORMAT_GRAY8 || input.format == JPG_FORMAT_BGR || input.format == JPG_FORMAT_BGRX;
      // Seven formats by five modes are 35 pairs, of which four cannot give twelve bits. With the
      // six cases listed above that makes 37.
      if (mode != JPG_MODE_GRAY12 || twelveBitsFrom) cases.push_back({input.picture, input.dib, input.format, mode});
    }
  }
  for (const Coding& c : cases) {
    for (const uint32_t quality : {1, 200}) {
      Bytes plainStream;
      Picture plainPixels;
      for (const SimdLevel level : platform::supportedSimdLevels()) {
        Bytes stream;
        ASSERT_EQ(tryCompress(c, quality, level, stream), 0) << "mode " << c.mode << ", format " << c.format;
        JpegCodecState reader = stateReading(stream);
        reader.simdLevel = level;
        const Picture pixels = decompress(reader, decodedShape(c));
        // The plain level has to be the first of the supported ones, because the others are
        // compared with what it leaves here. Each level also reads back its own stream, so both
        // directions are covered.
        if (level == SimdLevel::plain) {
          plainStream = stream;
          plainPixels = pixels;
        }
        EXPECT_TRUE(stream == plainStream && pixels == plainPixels)
            << "mode " << c.mode << ", format " << c.format << ", level " << static_cast<int>(level);
      }
    }
  }
}

// Smooth, so that what quantisation adds stays well below what a wrong weight or channel would, and in each layout
// that the encoder takes.
struct SmoothPictures {
  Picture colour, gray;
  Picture coarse;  // colour in the steps of RGB 5-5-5
  Picture pairs;   // coarse, with each pair of pixels sharing its chroma
  Dib colourRows, paddedRows, grayRows, coarseWords, pairWords, yuy2, uyvy;
};

SmoothPictures smoothPictures() {
  Picture colour = blankPicture(48, 32, 3), gray = blankPicture(48, 32, 1);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x) {
      gray.at(x, y) = static_cast<uint16_t>(20 + 4 * x + y);
      // The ranges stay clear of clipping: channel 0 runs from 81 to 175, channel 1 from 128 to
      // 159, channel 2 from 81 to 237, and gray from 20 to 239.
      for (const int c : {0, 1, 2}) colour.at(x, y, c) = static_cast<uint16_t>(128 + (c - 1) * (2 * x - 47) + c * y);
    }
  }
  Picture coarse = colour;
  for (uint16_t& sample : coarse.samples) sample &= 0xF8;
  Picture pairs = coarse;
  // Each pixel takes the colour of the first in its pair: index 9, the first channel of pixel 3,
  // reads index 6, that of pixel 2. The width is even, so no pair spans two rows.
  for (int i = 0; i < 48 * 32 * 3; ++i) pairs.samples[i] = coarse.samples[i / 6 * 6 + i % 3];
  SmoothPictures pictures{colour, gray, coarse, pairs};
  pictures.colourRows = toDib(colour);
  pictures.paddedRows = withFourthByte(colour);
  pictures.grayRows = toDib(gray);
  pictures.coarseWords = toRgb555(coarse);
  pictures.pairWords = toRgb555(pairs);
  pictures.yuy2 = toYuv(colour, fourCC("YUY2"));
  pictures.uyvy = toYuv(colour, fourCC("UYVY"));
  return pictures;
}

// A gray picture from colour pixels, or colour from gray or RGB 5-5-5, against the colour model that an independent
// decoder shows.
TEST(JpegKernels, ConvertsBetweenFormatsAndModesAsTheModelSays) {
  const SmoothPictures in = smoothPictures();
  const auto luma = [](const Picture& p, int x, int y) {
    return 0.299 * p.at(x, y, 0) + 0.587 * p.at(x, y, 1) + 0.114 * p.at(x, y, 2);
  };
  const auto weighted = [](const Picture& p, int x, int y) {
    // The weights 2, 5 and 1 add up to 8, so the shift by three restores the eight-bit range and
    // the 16 lifts it to twelve bits: white gives 2044 >> 3 = 255, then 4080.
    return 16.0 * ((p.at(x, y, 2) + 5 * p.at(x, y, 1) + 2 * p.at(x, y, 0) + 4) >> 3);
  };
  using Model = std::function<double(int x, int y, int c)>;
  const Model colourLuma = [&](int x, int y, int) { return luma(in.colour, x, y); };
  const Model coarseLuma = [&](int x, int y, int) { return luma(in.coarse, x, y); };
  // The YUV rows are expected to carry the first channel as studio luma, so 175 becomes 159 * 255
  // / 219, about 185.
  const Model studioLuma = [&](int x, int y, int) { return (in.colour.at(x, y) - 16) * 255 / 219.0; };
  const Model grayLevel = [&](int x, int y, int) { return in.gray.at(x, y); };
  const Model colourWeighted = [&](int x, int y, int) { return weighted(in.colour, x, y); };
  const struct {
    Coding coding;
    Model model;
    // Counted in units of the decoded sample, so the 16 allowed for twelve bits is a single
    // eight-bit level.
    int tolerance;
  } cases[]{
      {{in.colour, in.colourRows, JPG_FORMAT_BGR, JPG_MODE_GRAY}, colourLuma, 2},
      {{in.colour, in.paddedRows, JPG_FORMAT_BGRX, JPG_MODE_GRAY}, colourLuma, 2},
      {{in.coarse, in.coarseWords, JPG_FORMAT_RGB555, JPG_MODE_GRAY}, coarseLuma, 2},
      {{in.colour, in.yuy2, JPG_FORMAT_YUY2, JPG_MODE_GRAY}, studioLuma, 2},
      {{in.colour, in.uyvy, JPG_FORMAT_UYVY, JPG_MODE_GRAY}, studioLuma, 2},
      {{in.gray, in.grayRows, JPG_FORMAT_GRAY8, JPG_MODE_444}, grayLevel, 3},
      {{in.gray, in.grayRows, JPG_FORMAT_GRAY8, JPG_MODE_422}, grayLevel, 3},
      {{in.gray, in.grayRows, JPG_FORMAT_GRAY8, JPG_MODE_420}, grayLevel, 3},
      {{in.coarse, in.coarseWords, JPG_FORMAT_RGB555, JPG_MODE_444},
       [&](int x, int y, int c) { return in.coarse.at(x, y, c); },
       5},
      {{in.pairs, in.pairWords, JPG_FORMAT_RGB555, JPG_MODE_422},
       [&](int x, int y, int c) { return in.pairs.at(x, y, c); },
       5},
      {{in.gray, in.grayRows, JPG_FORMAT_GRAY8, JPG_MODE_GRAY12},
       [&](int x, int y, int) { return 16.0 * in.gray.at(x, y); },
       4},
      {{in.colour, in.colourRows, JPG_FORMAT_BGR, JPG_MODE_GRAY12}, colourWeighted, 16},
      {{in.colour, in.paddedRows, JPG_FORMAT_BGRX, JPG_MODE_GRAY12}, colourWeighted, 16},
  };
  for (const auto& [coding, model, tolerance] : cases) {
    Bytes stream;
    ASSERT_EQ(tryCompress(coding, 1, SimdLevel::plain, stream), 0);
    Picture expected = decodedShape(coding);
    for (int i = 0; i < static_cast<int>(expected.samples.size()); ++i) {
      const int x = i / expected.channels % expected.width, y = i / expected.channels / expected.width;
      expected.samples[i] = static_cast<uint16_t>(std::lround(model(x, y, i % expected.channels)));
    }
    const Picture decoded =
        coding.mode == JPG_MODE_GRAY12 ? dcmdjpeg(stream, expected, DicomWrapper::kExtended) : djpeg(stream);
    EXPECT_LE(maxDifference(decoded, expected), tolerance) << "mode " << coding.mode << ", format " << coding.format;
  }
}

// Twelve-bit streams are made only from gray or three-channel bytes, lossless ones only from pixels that hold their
// samples as they are, and no stream from bits.
TEST(JpegKernels, RefusesWhatAModeCannotBeMadeFrom) {
  const SmoothPictures in = smoothPictures();
  // The one-bit format borrows the rows of the BGR picture, since a refusal is the only outcome
  // expected.
  const Coding refused[]{{in.coarse, in.coarseWords, JPG_FORMAT_RGB555, JPG_MODE_GRAY12},
                         {in.colour, in.yuy2, JPG_FORMAT_YUY2, JPG_MODE_GRAY12},
                         {in.colour, in.yuy2, JPG_FORMAT_YUY2, JPG_MODE_LOSSLESS8},
                         {in.gray, in.grayRows, JPG_FORMAT_GRAY8, JPG_MODE_LOSSLESS_RGB},
                         {in.colour, in.colourRows, JPG_FORMAT_RGB111, JPG_MODE_444}};
  for (const Coding& coding : refused) {
    Bytes stream;
    EXPECT_EQ(tryCompress(coding, 1, SimdLevel::plain, stream), ERR_COLOUR_FORMAT)
        << "mode " << coding.mode << ", format " << coding.format;
  }
}

// 227 is 3 more than a multiple of 8 and of 16, so rows end inside a block, and it passes column
// 128, where harshPicture changes its pattern.
TEST(JpegKernels, EveryLevelGivesTheSameBytes) { expectEveryLevelAlike(227); }

// At such a width the kernels work on the caller's own rows, up to the buffer's last byte.
TEST(JpegKernels, NoLevelReachesPastARowThatItFills) { expectEveryLevelAlike(kPixelStep); }

}  // namespace
}  // namespace vexo::test
