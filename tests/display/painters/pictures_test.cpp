// A photograph painted scaled and dithered must keep its colours wherever the eye averages them. With VEXO_PICTURES
// naming a directory, each paint is also left there as a PNG file, for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "display/fixtures.h"
#include "display/settings.h"
#include "support/pictures.h"

namespace vexo::test {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

Picture pictureOf(const Canvas& canvas) {
  Picture picture = blankPicture(canvas.width, canvas.height, 3);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        picture.at(x, y, channel) = static_cast<uint16_t>(canvas.at(x, y) >> (16 - 8 * channel) & 0xFF);
      }
    }
  }
  return picture;
}

// Each sample the mean of a square around it, as an eye at some distance sees a dithered picture.
Picture blurred(const Picture& picture, int radius) {
  Picture out = picture;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      for (int channel = 0; channel < picture.channels; ++channel) {
        int sum = 0, count = 0;
        for (int v = std::max(y - radius, 0); v <= std::min(y + radius, picture.height - 1); ++v) {
          for (int u = std::max(x - radius, 0); u <= std::min(x + radius, picture.width - 1); ++u, ++count) {
            sum += picture.at(u, v, channel);
          }
        }
        out.at(x, y, channel) = static_cast<uint16_t>((sum + count / 2) / count);
      }
    }
  }
  return out;
}

void keepForALook(const std::string& name, const Canvas& canvas) {
  const char* directory = std::getenv("VEXO_PICTURES");
  if (!directory) return;
  const Bytes png = toPng(pictureOf(canvas));
  std::ofstream(std::string(directory) + "/" + name + ".png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

TestBitmap photograph() {
  TestBitmap bitmap = blankBitmap(kWidth, kHeight, 24);
  setPixels(*bitmap, toDibRows(photoPicture(kWidth, kHeight, 3), RowOrder::topDown));
  return bitmap;
}

// What the nearest source pixel shows, which the paints are held against.
Canvas nearestOf(const BitmapDesc& bitmap, const RECT& dst) {
  Canvas canvas(dst.right, dst.bottom);
  paintModel(canvas, bitmap, wholeInto(bitmap, dst));
  return canvas;
}

struct Case {
  const char* name;
  uint32_t mode;
  int deviceBits;
  RECT dst;
  int blurRadius;
  double minPsnr;
};

TEST(PaintedPictures, KeepTheirColoursScaledAndDithered) {
  constexpr uint32_t kDither = DISP_DITHER | DISP_FIXED_PALETTE;
  constexpr RECT kSame{0, 0, kWidth, kHeight};
  constexpr RECT kLarger{0, 0, kWidth * 5 / 2, kHeight * 5 / 2};
  constexpr RECT kSmaller{0, 0, kWidth * 2 / 5, kHeight * 2 / 5};
  const Case cases[] = {
      {"enlarged-nearest", 0, 24, kLarger, 0, 99},
      {"enlarged-interpolated", DISP_RESAMPLE, 24, kLarger, 2, 40},
      {"reduced-averaged", DISP_RESAMPLE_AVERAGE, 24, kSmaller, 1, 32},
      {"diffused-to-1-bit", kDither, 1, kSame, 3, 21},
      {"ordered-to-1-bit", kDither | DISP_ORDERED_DITHER, 1, kSame, 3, 21},
      {"diffused-to-4-bits", kDither, 4, kSame, 3, 30},
      {"ordered-to-4-bits", kDither | DISP_ORDERED_DITHER, 4, kSame, 3, 26},
      {"diffused-to-3-3-2", kDither, 8, kSame, 2, 36},
      // Its quantiser truncates, so the picture comes out darker by about half a step of the cube.
      {"ordered-to-cube", kDither | DISP_ORDERED_DITHER | DISP_CUBE_PALETTE, 8, kSame, 2, 18},
      {"enlarged-and-diffused-to-4-bits", kDither | DISP_RESAMPLE, 4, kLarger, 4, 32},
  };
  const TestBitmap bitmap = photograph();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedDisplayMode mode(kAllModes, c.mode);
    MemoryDevice device(c.dst.right, c.dst.bottom, c.deviceBits);
    ASSERT_EQ(paint(device, *bitmap, wholeInto(*bitmap, c.dst)), SUCCESS);
    keepForALook(c.name, device.canvas);
    // A dithered picture's own pixels are far from the photograph's; only their neighbourhoods agree.
    const Picture reference = blurred(pictureOf(nearestOf(*bitmap, c.dst)), c.blurRadius);
    const double quality = psnr(blurred(pictureOf(device.canvas), c.blurRadius), reference);
    EXPECT_GE(quality, c.minPsnr);
    // Each filter and each dither changes most pixels that nearest sampling gives.
    if (c.mode != 0) {
      EXPECT_LT(psnr(pictureOf(device.canvas), pictureOf(nearestOf(*bitmap, c.dst))), 45);
    }
  }
}

// Thin lines and a disc, black on white, as a scan of a drawing has them.
TestBitmap drawing(int width, int height) {
  TestBitmap bitmap = blankBitmap(width, height, 1);
  std::vector<uint64_t> values(size_t{1} * width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int dx = x - width / 2, dy = y - height / 2;
      const bool ink = x % 13 == 5 || y % 17 == 3 || (x + y) % 29 == 0 || dx * dx + dy * dy < height * height / 9;
      values[size_t{1} * y * width + x] = ink ? 0 : 1;
    }
  }
  setValues(*bitmap, values);
  return bitmap;
}

// Each device pixel of a reduction by a whole factor shows the share of white in its block.
TEST(PaintedPictures, AReducedDrawingShowsItsShareOfWhiteAndKeepsItsLines) {
  constexpr int kFactor = 3;
  constexpr int kDrawingWidth = 64 * kFactor;
  constexpr int kDrawingHeight = 42 * kFactor;
  const TestBitmap bitmap = drawing(kDrawingWidth, kDrawingHeight);
  const RECT dst{0, 0, kDrawingWidth / kFactor, kDrawingHeight / kFactor};
  const auto values = valuesOf(*bitmap);

  const ScopedDisplayMode grayMode(kAllModes, DISP_MONO_A);
  MemoryDevice gray(dst.right, dst.bottom);
  ASSERT_EQ(paint(gray, *bitmap, wholeInto(*bitmap, dst)), SUCCESS);
  keepForALook("drawing-reduced-to-gray", gray.canvas);
  Canvas shares(dst.right, dst.bottom);
  for (int y = 0; y < dst.bottom; ++y) {
    for (int x = 0; x < dst.right; ++x) {
      int white = 0;
      for (int v = 0; v < kFactor; ++v) {
        for (int u = 0; u < kFactor; ++u)
          white += static_cast<int>(values[(y * kFactor + v) * kDrawingWidth + x * kFactor + u]);
      }
      shares.at(x, y) = test::gray(static_cast<uint32_t>(white * 255 / (kFactor * kFactor)));
    }
  }
  EXPECT_EQ(difference(gray.canvas, shares, 1), "");

  const ScopedDisplayMode bilevelMode(kAllModes, DISP_MONO_B);
  MemoryDevice bilevel(dst.right, dst.bottom);
  ASSERT_EQ(paint(bilevel, *bitmap, wholeInto(*bitmap, dst)), SUCCESS);
  keepForALook("drawing-reduced-to-black-and-white", bilevel.canvas);
  // Every column of blocks that a vertical line crosses keeps it.
  for (int x = 5; x < kDrawingWidth; x += 13) {
    if (std::abs(x - kDrawingWidth / 2) < kDrawingHeight / 3) continue;  // the disc is ink there anyway
    for (int y = 0; y < dst.bottom; ++y) EXPECT_EQ(bilevel.canvas.at(x / kFactor, y), 0u) << x << ", " << y;
  }
}

}  // namespace
}  // namespace vexo::test
