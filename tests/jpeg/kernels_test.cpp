#include "jpeg/kernels/kernels.h"

#include <cmath>
#include <numbers>

#include "fixture.h"

namespace vexo::test {
namespace {

using namespace jpeg;
using platform::SimdLevel;
using testing::ElementsAre;

// The first sample of each component, for an image that repeats one pixel.
std::array<int16_t, 3> samplesOf(uint32_t mode, uint32_t format, const Bytes& pixel, uint32_t flags = 0) {
  JpegCodecState state = jpgInitState(mode);
  state.flags = flags;
  if (format == JPG_FORMAT_RGB555) state.channelBits = {16};
  if (format == JPG_FORMAT_GRAY12) state.channelBits = {12};
  EXPECT_EQ(jpgResolveColourMode(state, Direction::encode), 0);
  Bytes row;
  for (uint32_t i = 0; i < kPixelStep; ++i) std::ranges::copy(pixel, std::back_inserter(row));
  const std::vector<const uint8_t*> rows(16, row.data());
  const auto planes = std::make_unique<Planes>();
  jpgSelectEncodeKernel(state).convert(rows.data(), kPixelStep, *planes);
  return {planes->samples[0][0][0], planes->samples[1][0][0], planes->samples[2][0][0]};
}

TEST(JpegKernels, PixelsBecomeTheirExactSamples) {
  EXPECT_THAT(samplesOf(JPG_MODE_444, JPG_FORMAT_BGR, {255, 255, 255}), ElementsAre(16255, 1, 1));
  EXPECT_THAT(samplesOf(JPG_MODE_422, JPG_FORMAT_BGR, {255, 255, 255}), ElementsAre(16255, 0, 0));
  EXPECT_EQ(samplesOf(JPG_MODE_420, JPG_FORMAT_RGB555, {0x01, 0x7D}),
            samplesOf(JPG_MODE_420, JPG_FORMAT_BGR, {8, 64, 248}));
  EXPECT_EQ(samplesOf(JPG_MODE_GRAY, JPG_FORMAT_GRAY12, {0x21, 0x43, 0x65})[0], 0x321 * 8 - 16384);
  EXPECT_THAT(samplesOf(JPG_MODE_444, JPG_FORMAT_BGR, {0, 0, 0}, JPGF_CMP_TRANSFORM), ElementsAre(-16321, 63, 63));
  EXPECT_EQ(samplesOf(JPG_MODE_444, JPG_FORMAT_BGR, {255, 0, 0}, JPGF_CMP_TRANSFORM)[1], 16384);
}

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
  EXPECT_THAT(pixelOf(0, {32767, 0, -32768}), ElementsAre(255, 255, 77));
  EXPECT_THAT(pixelOf(JPGF_DIRECT_RGB, {230, -256, 32767}), ElementsAre(255, 127, 128));
  EXPECT_THAT(pixelOf(JPGF_CIELAB, {127 * 256, 0, -32 * 256}), ElementsAre(238, 255, 255));
  EXPECT_THAT(pixelOf(JPGF_CIELAB, {0, 0, -32 * 256}, kUncorrectedLab), ElementsAre(47, 47, 47));
}

TEST(JpegKernels, PixelsAreStoredInEveryLayout) {
  const auto stored = [](const Bytes& pixels, DecodedPixel pixel, PixelLayout layout, size_t size) {
    Bytes row(size, 0x55);
    jpgCopyPartialMcu(pixels.data(), pixel, 2, row.data(), 1, 8, layout);
    return row;
  };
  // The two dither thresholds are 128 and 32.
  const Bytes colours{255, 100, 130, 70, 40, 10};
  EXPECT_THAT(stored(colours, DecodedPixel::bgr, PixelLayout::bgrx, 12),
              ElementsAre(0x55, 0x55, 0x55, 0x55, 255, 100, 130, 0x55, 70, 40, 10, 0x55));
  EXPECT_THAT(stored(colours, DecodedPixel::bgr, PixelLayout::word, 6),
              ElementsAre(0x55, 0x55, 0x9F, 0x41, 0xA8, 0x04));
  EXPECT_THAT(stored(colours, DecodedPixel::bgr, PixelLayout::byte, 3), ElementsAre(0x55, 0x8F, 0x00));
  EXPECT_THAT(stored(colours, DecodedPixel::bgr, PixelLayout::nibble, 2), ElementsAre(0xD5, 0x5E));
  EXPECT_THAT(stored({100, 100}, DecodedPixel::gray8, PixelLayout::nibble, 2), ElementsAre(0x05, 0x5F));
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
  for (int k = 0; k < 64; ++k) natural[kNaturalOrder[k]] = zigzag[k];
  jpgSelectDecodeKernel(state).transform(&natural, 1, inverse, planes->samples[0][0]);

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
      sample += 4 * natural[j] * basis(j, i);
    }
    EXPECT_NEAR(natural[i], coefficient / 4, 1.25) << i;
    EXPECT_NEAR(planes->samples[0][i / 8][i % 8] / 256.0, std::clamp(sample, -128.0, 128.0), 1.25) << i;
  }
}

// Noise, then areas of only the extreme levels, which are what overflows a lane.
Picture harshPicture(int width, int channels, int bits) {
  Picture picture = noisePicture(width, 67, channels, bits);
  const Picture noise = picture;
  for (int y = 16; y < picture.height; ++y) {
    const int cell = 1 << (y / 16 - 1);
    for (int i = 0; i < picture.width * channels; ++i) {
      const int x = i / channels, c = i % channels;
      const bool lit = noise.at(x / cell, y / cell, x < 128 ? c : 0) % 2 != 0;
      picture.at(x, y, c) = static_cast<uint16_t>(lit ? picture.maxValue() : 0);
    }
  }
  return picture;
}

void expectEveryLevelAlike(int width) {
  const Picture colour = harshPicture(width, 3, 8), gray = harshPicture(width, 1, 8);
  const Picture gray12 = harshPicture(width, 1, 12), gray16 = harshPicture(width, 1, 16);
  struct Case {
    const Picture& picture;
    Dib dib;
    uint32_t mode, format;
  };
  std::vector<Case> cases{{gray, toDib(gray), JPG_MODE_GRAY, JPG_FORMAT_GRAY8},
                          {gray12, toDib(gray12), JPG_MODE_GRAY, JPG_FORMAT_GRAY12},
                          {gray, toDib(gray), JPG_MODE_LOSSLESS8, JPG_FORMAT_GRAY8},
                          {gray12, toDib(gray12), JPG_MODE_LOSSLESS12, JPG_FORMAT_GRAY12},
                          {gray16, toDib(gray16), JPG_MODE_LOSSLESS16, JPG_FORMAT_GRAY16}};
  for (const uint32_t mode : {JPG_MODE_444, JPG_MODE_422, JPG_MODE_420, JPG_MODE_LOSSLESS_RGB}) {
    cases.push_back({colour, toDib(colour), mode, JPG_FORMAT_BGR});
    cases.push_back({colour, withFourthByte(colour), mode, JPG_FORMAT_BGRX});
    if (mode == JPG_MODE_LOSSLESS_RGB) continue;
    cases.push_back({colour, toYuv(colour, fourCC("YUY2")), mode, JPG_FORMAT_YUY2});
    cases.push_back({colour, toYuv(colour, fourCC("UYVY")), mode, JPG_FORMAT_UYVY});
  }
  for (const Case& c : cases) {
    for (const uint32_t quality : {1, 200}) {
      Bytes plainStream;
      Picture plainPixels;
      for (const SimdLevel level : platform::supportedSimdLevels()) {
        JpegCodecState writer = stateFor(c.picture, c.mode);
        writer.colourFormat = c.format;
        if (c.format == JPG_FORMAT_BGRX) writer.channelPad = {0, 0, 8};
        writer.quality = quality;
        writer.simdLevel = level;
        Bytes stream;
        ASSERT_EQ(tryCompress(writer, c.dib, stream), 0);
        JpegCodecState reader = stateReading(stream);
        reader.simdLevel = level;
        const Picture pixels = decompress(reader, c.picture);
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

TEST(JpegKernels, EveryLevelGivesTheSameBytes) { expectEveryLevelAlike(227); }

// At such a width the kernels work on the caller's own rows, up to the buffer's last byte.
TEST(JpegKernels, NoLevelReachesPastARowThatItFills) { expectEveryLevelAlike(kPixelStep); }

}  // namespace
}  // namespace vexo::test
