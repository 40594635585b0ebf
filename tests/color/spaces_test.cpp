/*
 * Checks clrConvertColorSpace and the single-colour hue functions against fixed numbers, round
 * trips, values no colour gives and refused calls. converted sizes the output and expects success,
 * and roundTripError runs it twice, to a space and back, over a grid of colours. Tests that need
 * their own buffers or a failing status call the function directly.
 */
#include "color/spaces.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/result.h"
#include "support/faults.h"

namespace vexo {
namespace {

using testing::ElementsAre;

// `count` is in pixels. A failed conversion marks the test as failed but still returns the buffer,
// so the caller's comparison runs too.
template <class Out, class In>
std::vector<Out> converted(const std::vector<In>& in, int count, uint32_t from, uint32_t to) {
  std::vector<Out> out(count * (to == CSPACE_CMYK || to == CSPACE_CMYK64 ? 4 : 3));
  EXPECT_EQ(clrConvertColorSpace(in.data(), out.data(), count, from, to), SUCCESS);
  return out;
}

// The largest error over a grid of colours that includes the cube's corners.
template <class Channel>
int roundTripError(uint32_t bgr, uint32_t space) {
  // Both maxima divide by 5 without remainder (51 and 13107), so level 5 is exactly full.
  constexpr int kStep = std::numeric_limits<Channel>::max() / 5;
  std::vector<Channel> colors;
  for (int i = 0; i < 216; ++i) {
    for (const int level : {i % 6, i / 6 % 6, i / 36}) colors.push_back(static_cast<Channel>(level * kStep));
  }
  const auto back = converted<Channel>(converted<uint16_t>(colors, 216, bgr, space), 216, space, bgr);
  int error = 0;
  for (size_t i = 0; i < colors.size(); ++i) error = std::max(error, std::abs(colors[i] - back[i]));
  return error;
}

TEST(ColorSpaces, HueOfSingleColors) {
  // Hue sits in the low byte, saturation above it and value on top. A full turn has 256 parts, so
  // yellow at a sixth is 43, green 85 and blue 171.
  EXPECT_EQ(clrRgbToHsv(255, 0, 0), 0xFFFF00u);
  EXPECT_EQ(clrRgbToHsv(255, 255, 0), 0xFFFF00u + 43);
  EXPECT_EQ(clrRgbToHsv(0, 255, 0), 0xFFFF00u + 85);
  EXPECT_EQ(clrRgbToHsv(0, 0, 255), 0xFFFF00u + 171);
  EXPECT_EQ(clrRgbToHsv(255, 0, 1), 0xFFFF00u) << "a full turn wraps";
  EXPECT_EQ(clrRgbToHsv(100, 100, 100), 100u << 16);
  EXPECT_EQ(clrColorRefToHsv(0x7F3264C8), 0x7FC8BF15u);
  // Hue 85 falls just short of pure green's 85.33, so a red of 2 remains.
  EXPECT_EQ(clrHsvToRgb(85, 255, 255), 0x00FF02u);
  // The top byte is carried into HSV but not back, and green returns as 97 instead of 100.
  EXPECT_EQ(clrHsvToColorRef(0x7FC8BF15), 0x3261C8u);
}

TEST(ColorSpaces, StoreTheirComponentsInOrder) {
  const std::vector<uint8_t> bytes{50, 100, 200};
  EXPECT_THAT(converted<int16_t>(bytes, 1, CSPACE_BGR, CSPACE_YCD), ElementsAre(7979, -4767, 4871));
  EXPECT_THAT(converted<int16_t>(bytes, 1, CSPACE_BGR, CSPACE_YIQ), ElementsAre(7979, 4860, 330));
  // Cyan, magenta and yellow are 55, 155 and 205; black takes their minimum, 55, which leaves 0,
  // 100 and 150.
  EXPECT_THAT(converted<uint8_t>(bytes, 1, CSPACE_BGR, CSPACE_CMYK), ElementsAre(0, 100, 150, 55));
  EXPECT_THAT(converted<uint8_t>(bytes, 1, CSPACE_BGR, CSPACE_CMY), ElementsAre(55, 155, 205));
  EXPECT_THAT(converted<uint8_t>(bytes, 1, CSPACE_BGR, CSPACE_HSV), ElementsAre(21, 191, 200));
  EXPECT_THAT(converted<uint8_t>(bytes, 1, CSPACE_BGR, CSPACE_HSL), ElementsAre(14, 125, 153));

  const std::vector<uint16_t> words{12850, 25700, 51400};
  EXPECT_THAT(converted<int16_t>(words, 1, CSPACE_BGR48, CSPACE_YCD48), ElementsAre(7979, -4767, 4871));
  EXPECT_THAT(converted<int16_t>(words, 1, CSPACE_BGR48, CSPACE_YIQ48), ElementsAre(7979, 4860, 330));
  EXPECT_THAT(converted<uint16_t>(words, 1, CSPACE_BGR48, CSPACE_CMYK64), ElementsAre(0, 25700, 38550, 14135));
  EXPECT_THAT(converted<uint16_t>(words, 1, CSPACE_BGR48, CSPACE_CMY48), ElementsAre(14135, 39835, 52685));
  EXPECT_THAT(converted<uint16_t>(words, 1, CSPACE_BGR48, CSPACE_HSV48), ElementsAre(5611, 49151, 51400));
  EXPECT_THAT(converted<uint16_t>(words, 1, CSPACE_BGR48, CSPACE_HSL48), ElementsAre(3640, 32125, 39321));
}

TEST(ColorSpaces, RoundTripsDoNotWrap) {
  const struct {
    uint32_t narrow, wide;
    // Errors count steps of the BGR channel, 8 or 16 bits wide; a corner that wrapped would be off
    // by nearly the full range.
    int narrowError, wideError;
  } kCases[] = {{CSPACE_BGR, CSPACE_BGR48, 0, 0},    {CSPACE_CMY, CSPACE_CMY48, 0, 0},
                {CSPACE_CMYK, CSPACE_CMYK64, 0, 0},  {CSPACE_YCD, CSPACE_YCD48, 1, 16},
                {CSPACE_YIQ, CSPACE_YIQ48, 2, 200},  {CSPACE_HSL, CSPACE_HSL48, 8, 8},
                {CSPACE_HSV, CSPACE_HSV48, 12, 1600}};
  for (const auto& c : kCases) {
    EXPECT_LE(roundTripError<uint8_t>(CSPACE_BGR, c.narrow), c.narrowError) << c.narrow;
    EXPECT_LE(roundTripError<uint16_t>(CSPACE_BGR48, c.wide), c.wideError) << c.wide;
  }
}

TEST(ColorSpaces, ValuesThatNoColorGivesAreClamped) {
  // Cyan plus black is 400, so red stops at 0; green and blue are 255 - 200 = 55.
  EXPECT_THAT(converted<uint8_t>(std::vector<uint8_t>{200, 0, 0, 200}, 1, CSPACE_CMYK, CSPACE_BGR),
              ElementsAre(55, 55, 0));
  const std::vector<int16_t> extreme{32767, 32767, -32768};
  EXPECT_THAT(converted<uint8_t>(extreme, 1, CSPACE_YCD, CSPACE_BGR), ElementsAre(255, 255, 0));
  EXPECT_THAT(converted<uint16_t>(extreme, 1, CSPACE_YIQ48, CSPACE_BGR48), ElementsAre(0, 65535, 65535));
}

TEST(ColorSpaces, GrowInPlace) {
  // The second pixel is read from byte 3 but written from byte 4, and the first pixel's output
  // covers byte 3, so a plain forward pass would destroy input.
  std::array<uint8_t, 8> pixels{55, 155, 205, 255, 255, 255};
  ASSERT_EQ(clrConvertColorSpace(pixels.data(), pixels.data(), 2, CSPACE_CMY, CSPACE_CMYK), SUCCESS);
  EXPECT_THAT(pixels, ElementsAre(0, 100, 150, 55, 0, 0, 0, 255));
}

TEST(ColorSpaces, RefusalsLeaveTheDestination) {
  const std::array<uint8_t, 8> in{1, 2, 3};
  std::array<uint8_t, 8> out{};
  EXPECT_EQ(clrConvertColorSpace(in.data(), out.data(), 1, CSPACE_HSV, CSPACE_BGR48), ERR_INVALID_PARAMETER);
  EXPECT_EQ(clrConvertColorSpace(in.data(), out.data(), 1, CSPACE_BGR, 7), ERR_INVALID_PARAMETER);
  EXPECT_EQ(clrConvertColorSpace(in.data(), out.data(), 1, 0x11, CSPACE_BGR48), ERR_INVALID_PARAMETER);
  EXPECT_EQ(clrConvertColorSpace(nullptr, out.data(), 1, CSPACE_BGR, CSPACE_BGR), ERR_INVALID_PARAMETER);
  const auto withoutMemory = [&](int count) {
    const test::InjectedFault fault(test::Fault::allocation, 0);
    return clrConvertColorSpace(in.data(), out.data(), count, CSPACE_HSV, CSPACE_HSL);
  };
  EXPECT_EQ(withoutMemory(1), ERR_NO_MEMORY);
  // With nothing to convert, success is expected even while allocation fails.
  EXPECT_EQ(withoutMemory(0), SUCCESS);
  EXPECT_EQ(withoutMemory(-1), SUCCESS);
  EXPECT_THAT(out, testing::Each(0));
}

}  // namespace
}  // namespace vexo
