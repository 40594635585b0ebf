/*
 * Rotates bitmaps and compares them pixel by pixel with a slow model built here. modelRotation
 * walks the target and steps a Probe through the source in fixed point, modelPixel turns each
 * point into a value, and linear, cubic and spline do the blending; checkAgainstModel takes the
 * expected grid before the bitmap is rotated in place. Further tests cover palettes, signed
 * samples, size and resolution, and whether the region and overlay turn together with the picture.
 */
#include "geometry/transform/rotate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "geometry/angles.h"
#include "kernel/base/memory.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/pixel.h"
#include "support/scene.h"

namespace vexo::test {
namespace {

// The three colour bytes differ, so a fill with its channels swapped would not match.
constexpr uint32_t kFill = 0x3080C0;

// One channel of a source, and a point on it in parts of kFixedOne from the centre of a pixel.
struct Probe {
  std::function<int(int x, int y)> sample;
  int x = 0, y = 0, across = 0, down = 0;

  // Keeps both fractions above minus half and at most plus half a pixel; a point exactly between
  // two pixels therefore belongs to the lower one. A single carry is enough only while a step is
  // no longer than one pixel.
  void step(int dx, int dy) {
    const auto carry = [](int& pixel, int& fraction) {
      if (fraction > kFixedOne / 2) ++pixel, fraction -= kFixedOne;
      if (fraction <= -kFixedOne / 2) --pixel, fraction += kFixedOne;
    };
    carry(x, across += dx);
    carry(y, down += dy);
  }
};

// Blends along the row first, then towards the plain pixel above or below, so it reads three
// samples and not four. With 100 here, 200 to the right and 50 below, half a pixel across gives
// 150, and a quarter down gives 150 - 100 / 4 = 125.
int linear(const Probe& p) {
  int v = p.sample(p.x, p.y);
  v += (p.sample(p.x + (p.across < 0 ? -1 : 1), p.y) - v) * std::abs(p.across) / kFixedOne;
  return v + (p.sample(p.x, p.y + (p.down < 0 ? -1 : 1)) - v) * std::abs(p.down) / kFixedOne;
}

int spline(std::array<int, 4> samples, int fraction, int highest) {
  const auto [a, b, c, d] = samples;
  // The zero case keeps a straight ramp straight. Without it {0, 60, 120, 180} would get m2 = -16
  // and m1 = 4, and its middle would come out as 91 and not 90.
  const float m2 = b - 2 * c + d == 0 ? 0 : static_cast<float>(6 * (b - 2 * c + d) - b) * 0.266667F;
  const float m1 = 1.5F * static_cast<float>(a - 2 * b + c) - 0.25F * m2;
  // The mask turns a negative fraction into its distance from the pixel before, so minus a quarter
  // becomes three quarters. This needs kFixedOne to be a power of two, and cubic() to move its
  // window back by one pixel to match.
  const float t = static_cast<float>(fraction & (kFixedOne - 1)) / kFixedOne;
  const float u = 1 - t;
  const float r = u * b + t * c + (u * u * u - u) * (1.0F / 6) * m1 + (t * t * t - t) * (1.0F / 6) * m2;
  return std::clamp(static_cast<int>(std::lround(r)), 0, highest);
}

// Runs the spline over four rows and then down their results, which are already rounded and
// clamped. Samples of 12 bits are scaled by 16 to fill the 16-bit range and are divided back only
// at the end.
int cubic(const Probe& p, int scale, int highest) {
  std::array<int, 4> rows{};
  for (int j = 0; j < 4; ++j) {
    const auto at = [&](int i) { return scale * p.sample(p.x - (p.across < 0) - 1 + i, p.y - (p.down < 0) - 1 + j); };
    rows[j] = spline({at(0), at(1), at(2), at(3)}, p.across, highest);
  }
  return spline(rows, p.down, highest) / scale;
}

uint64_t modelPixel(const Grid& source, int bits, int channelBits, uint64_t fill, uint32_t flags, Probe probe) {
  // The pixel nearest to the point decides: if it lies outside, the result is pure fill. Just
  // inside the edge, neighbours beyond the border are read as fill and blend in.
  if (probe.x < 0 || probe.y < 0 || probe.x >= source.width || probe.y >= source.height) return fill;
  if (flags == 0 || bits < 8) return source.at(probe.x, probe.y);
  uint64_t pixel = 0;
  for (int shift = 0; shift + channelBits <= bits; shift += channelBits) {
    probe.sample = [&](int x, int y) {
      const int value = source.at(x, y, fill) >> shift & ((1 << channelBits) - 1);
      // Widens five bits to eight so that 31 becomes 248 + 7 = 255; dividing by 8 afterwards gives
      // 31 again.
      return channelBits == 5 ? value * 8 + value / 4 : value;
    };
    const int value =
        flags & ROTATE_CUBIC ? cubic(probe, bits == 12 ? 16 : 1, channelBits > 8 ? 65535 : 255) : linear(probe);
    pixel |= static_cast<uint64_t>(channelBits == 5 ? value / 8 : value) << shift;
  }
  if (channelBits != 5) return pixel;
  // The top bit belongs to no channel. Linear takes it from the nearest pixel, while cubic sets it
  // if any of the four pixels around the point has it.
  if (!(flags & ROTATE_CUBIC)) return pixel | (source.at(probe.x, probe.y) & 0x8000);
  for (int i = 0; i < 4; ++i) {
    pixel |= source.at(probe.x - (probe.across < 0) + i % 2, probe.y - (probe.down < 0) + i / 2, fill) & 0x8000;
  }
  return pixel;
}

// Clockwise at the old size, a pixel and a step at a time.
Grid modelRotation(const Grid& source, int bits, int channelBits, uint64_t fill, int32_t angle, uint32_t flags) {
  // The sine is negated because the walk goes from the target back to the source, against the
  // direction in which the picture turns.
  const int cosine = geoCosine(angle), sine = -geoSine(angle);
  const float c = static_cast<float>(cosine) / kFixedOne, s = static_cast<float>(sine) / kFixedOne;
  const float cx = source.width / 2.0F, cy = source.height / 2.0F;
  const float sx = (0.5F - cx) * c - (0.5F - cy) * s + cx, sy = (0.5F - cx) * s + (0.5F - cy) * c + cy;
  Probe start{{}, static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy))};
  // Goes through step() so that the start obeys the same tie rule. For 13 x 8 at 9000, sx is 3.0,
  // minus half a pixel from the centre of pixel 3, and it becomes pixel 2 plus a half.
  start.step(static_cast<int>((sx - start.x - 0.5F) * kFixedOne), static_cast<int>((sy - start.y - 0.5F) * kFixedOne));
  Probe probe;
  // Depends on makeGrid asking for pixels row by row from left to right, since probe and start
  // carry over from one call to the next.
  return makeGrid(source.width, source.height, [&](int x, int) {
    if (x == 0) {
      probe = start;
      start.step(-sine, cosine);
    }
    const uint64_t pixel = modelPixel(source, bits, channelBits, fill, flags, probe);
    probe.step(cosine, sine);
    return pixel;
  });
}

// Gives 8-bit and 16-bit noise a meaning that can be blended, with a gray palette or the gray
// order. Without that, 8-bit values are indices and the model's interpolation would not apply.
TestBitmap levelsBitmap(int width, int height, int bits, int channelBits, Store store = Store::mapped) {
  TestBitmap bitmap = noiseBitmap(width, height, bits, store);
  if (bits == 16 && channelBits == 16) bitmap->colorOrder = PIXORDER_GRAY;
  if (bits == 8) {
    imgGlobalFree(bitmap->palette);
    imgSetGrayPalette(bitmap.get());
  }
  return bitmap;
}

// Lets imgFillColorRow encode the fill in the format of the given bitmap, then reads the pixel
// back as the same kind of value that storedGrid returns.
uint64_t fillValue(const BitmapDesc& like) {
  TestBitmap pixel = blankBitmap(1, 1, like.bitsPerPixel);
  Bytes row(pixel->bytesPerLine);
  imgFillColorRow(&like, kFill, row.data(), 1);
  setPixels(*pixel, row);
  return valuesOf(*pixel)[0];
}

void checkAgainstModel(TestBitmap bitmap, int channelBits, int32_t angle, uint32_t flags) {
  const Grid expected =
      modelRotation(storedGrid(*bitmap), bitmap->bitsPerPixel, channelBits, fillValue(*bitmap), angle, flags);
  const uint32_t kinds = bitmap->flags & (BMF_DISK | BMF_COMPRESSED | BMF_SUPER_COMPRESSED);
  ASSERT_EQ(geoRotateBitmap(bitmap.get(), angle, flags, kFill), SUCCESS);
  EXPECT_EQ(storedGrid(*bitmap), expected) << bitmap->bitsPerPixel << " bits, angle " << angle << ", flags " << flags;
  // Storage kinds that were set before must still be set; others may be added.
  EXPECT_EQ(bitmap->flags & kinds, kinds);
}

TEST(Rotation, EveryDepthAndMethodMatchesAPlainModel) {
  // The model itself, on worked values.
  ASSERT_EQ(spline({0, 0, 255, 255}, kFixedOne / 2, 255), 123);
  ASSERT_EQ(spline({0, 0, 0, 255}, kFixedOne / 2, 255), 0);
  ASSERT_EQ(spline({0, 60, 120, 180}, kFixedOne / 2, 255), 90);

  const std::pair<int, int> formats[] = {{1, 1},   {2, 2},  {3, 3},  {4, 4},  {7, 7},   {8, 8},  {12, 12},
                                         {16, 16}, {16, 5}, {24, 8}, {32, 8}, {48, 16}, {64, 16}};
  for (const auto& [bits, channelBits] : formats) {
    for (const uint32_t flags : {0u, ROTATE_LINEAR, ROTATE_CUBIC | ROTATE_LINEAR}) {
      // At a right angle these sides put every point exactly between two pixels.
      for (const int32_t angle : {1234, 9000, -14000}) {
        checkAgainstModel(levelsBitmap(13, 8, bits, channelBits), channelBits, angle, flags);
      }
    }
  }
}

TEST(Rotation, EveryStorageGivesTheSamePixelsAcrossTiles) {
  for (const Store store : {Store::mapped, Store::global, Store::disk, Store::fileTiles}) {
    checkAgainstModel(levelsBitmap(140, 37, 12, 12, store), 12, 17300, ROTATE_CUBIC);
  }
  checkAgainstModel(levelsBitmap(300, 20, 3, 3, Store::disk), 3, 4000, 0);
  checkAgainstModel(levelsBitmap(21, 40, 1, 1, Store::runs), 1, 3000, 0);
  checkAgainstModel(levelsBitmap(21, 40, 24, 8, Store::bands), 8, 3000, ROTATE_LINEAR);
}

TEST(Rotation, IndicesAreNeverInterpolated) {
  TestBitmap paletted = noiseBitmap(9, 7, 8);
  TestBitmap withLut = levelsBitmap(9, 7, 12, 12);
  withLut->lut = static_cast<RGBQUAD*>(imgGlobalAllocLocked(4096 * sizeof(RGBQUAD), TRUE));
  withLut->lutEntries = 4096;
  for (BitmapDesc* bitmap : {paletted.get(), withLut.get()}) {
    // The model runs with flags 0 although the call asks for cubic: pixels that index a palette or
    // a lookup table must be copied from the nearest pixel.
    const Grid expected = modelRotation(storedGrid(*bitmap), bitmap->bitsPerPixel, 8, fillValue(*bitmap), 1000, 0);
    ASSERT_EQ(geoRotateBitmap(bitmap, 1000, ROTATE_CUBIC, kFill), SUCCESS);
    EXPECT_EQ(storedGrid(*bitmap), expected);
  }
}

TEST(Rotation, SignedSamplesBlendThroughZero) {
  for (const int highBit : {15, 11}) {
    // 0x10000 - 100 is -100 as a 16-bit word. Without the sign, halfway between the two columns
    // would be (65436 + 100) / 2 = 32768, far outside the limit of 100.
    TestBitmap bitmap = bitmapShowing(makeGrid(9, 9, [](int x, int) { return x % 2 ? 100 : 0x10000 - 100; }), 16);
    bitmap->colorOrder = PIXORDER_GRAY;
    bitmap->flags |= BMF_SIGNED;
    bitmap->highBit = highBit;
    ASSERT_EQ(geoRotateBitmap(bitmap.get(), 2000, ROTATE_LINEAR, 0), SUCCESS);
    const Grid result = storedGrid(*bitmap);
    for (int x = 2; x < 7; ++x) EXPECT_LE(std::abs(static_cast<int16_t>(result.at(x, 4))), 100) << x;
    // Nearest copying would leave exactly 100 in size, so the strict limit proves that this pixel
    // was blended.
    EXPECT_LT(std::abs(static_cast<int16_t>(result.at(6, 4))), 100);
  }
}

// Between right angles the region is traced from corners of pixels, and the overlays turn apart from the image, so
// an edge may fall either side of a pixel that the picture cuts.
TEST(Rotation, ThePictureTurnsAlikeInEveryPerspectiveWithItsRegionAndOverlay) {
  for (const int32_t angle : {3000, -11111}) {
    for (const uint32_t flags : {0u, ROTATE_FIT_IMAGE, ROTATE_GIVEN_CENTRE}) {
      Grid upright;
      for (const uint32_t perspective : kAllPerspectives) {
        SCOPED_TRACE(testing::Message() << "angle " << angle << ", flags " << flags << ", perspective " << perspective);
        TestBitmap scene = markedScene(40, 30, perspective);
        ASSERT_EQ(geoRotateBitmapEx(scene.get(), angle, flags, 0, 0, 100, 3, -20), SUCCESS);
        EXPECT_THAT(scene->viewPerspective, testing::AnyOf(PERSP_TOP_LEFT, PERSP_BOTTOM_LEFT));
        const View view = viewOf(*scene);
        // The upright picture is the yardstick for the other perspectives, so PERSP_TOP_LEFT has
        // to come first in kAllPerspectives.
        if (perspective == PERSP_TOP_LEFT) upright = view.pixels;
        EXPECT_EQ(std::tuple(view.pixels.width, view.pixels.height), std::tuple(upright.width, upright.height));
        EXPECT_EQ(strays(view.pixels, upright, 1), 0);
        EXPECT_EQ(strays(view.pixels, view.region, 2), 0);
        EXPECT_EQ(strays(view.pixels, view.overlay, 2), 0);
      }
    }
  }
}

// Sides that differ by an odd number leave the turned picture half a pixel off the middle, so every pixel is a tie.
TEST(Rotation, AtRightAnglesTheRegionAndOverlayKeepToThePixelsWhateverTheSides) {
  const std::pair<int, int> kSides[] = {{6, 9}, {9, 6}, {5, 8}, {8, 5}, {4, 7}, {10, 6}};
  for (const auto& [width, height] : kSides) {
    for (const int32_t angle : {9000, 18000, 27000}) {
      for (const uint32_t flags : {0u, ROTATE_FIT_IMAGE, ROTATE_GIVEN_CENTRE}) {
        for (const uint32_t perspective : kAllPerspectives) {
          for (const uint32_t overlayPerspective : kAllPerspectives) {
            SCOPED_TRACE(testing::Message() << width << 'x' << height << ", angle " << angle << ", flags " << flags
                                            << ", perspectives " << perspective << " and " << overlayPerspective);
            TestBitmap scene = coveredScene(width, height, perspective, overlayPerspective);
            ASSERT_EQ(geoRotateBitmapEx(scene.get(), angle, flags, 0, 0, 100, 3, -2.5F), SUCCESS);
            const View view = viewOf(*scene);
            // Exact equality, with no stray pixels allowed as at the angles in between.
            EXPECT_EQ(view.region, view.pixels);
            EXPECT_EQ(view.overlay, view.pixels);
          }
        }
      }
    }
  }
}

TEST(Rotation, TheSizeFitsTheCornersAndTheResolutionsTurnToo) {
  TestBitmap bitmap = blankBitmap(100, 100, 8);
  bitmap->xResolution = 100;
  bitmap->yResolution = 300;
  ASSERT_EQ(geoRotateBitmap(bitmap.get(), 9000, 0, 0), SUCCESS);
  EXPECT_EQ(std::tuple(bitmap->xResolution, bitmap->yResolution), std::tuple(300, 100));
  ASSERT_EQ(geoRotateBitmap(bitmap.get(), 4500, ROTATE_FIT_IMAGE, 0), SUCCESS);
  // The corners of a 100 x 100 square turned by 45 degrees span 141.4 pixels, rounded up to 142.
  EXPECT_EQ(std::tuple(bitmap->width, bitmap->height), std::tuple(142, 142));
  // 150 is the harmonic mean of the two resolutions, 2 * 300 * 100 / 400, where a plain mean would
  // give 200.
  EXPECT_EQ(std::tuple(bitmap->xResolution, bitmap->yResolution), std::tuple(150, 150));
  EXPECT_EQ(geoRotateBitmapEx(bitmap.get(), 1, ROTATE_GIVEN_CENTRE, 0, 0, 100, NAN, 0), ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vexo::test
