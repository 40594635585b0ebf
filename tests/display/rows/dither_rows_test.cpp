/*
 * Checks the row converters against a deliberately simple model of the same dithering. The model
 * computes palette indices for the whole picture, while a converter gets one row at a time and
 * carries its errors in a buffer between calls. Both start at column kFirst and must give equal
 * indices for the combinations of depth, colour order and mode that are tried.
 */
#include "display/rows/dither_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "display/fixtures.h"
#include "display/paint_lut.h"
#include "kernel/palette/dither_matrices.h"
#include "platform/row_layout.h"

namespace vexo::test {
namespace {

// From column 3 to 21 there are 18 pixels, so a 1-bit row ends two pixels into its third byte.
constexpr int kWidth = 21;
constexpr int kHeight = 9;
constexpr int kFirst = 3;
// Being negative, it tests the wrap of the matrix column: for x = 0, -3 & 7 is 5.
constexpr int kMatrixX = -3;

using Color = std::array<int, 3>;

Color channelsOf(uint32_t color) { return {int(color >> 16), int(color >> 8 & 255), int(color & 255)}; }

struct Model {
  const BitmapDesc& bitmap;
  int bits;
  uint32_t mode;

  bool cube() const { return mode & DISP_CUBE_PALETTE; }
  int adjusted(int level) const { return bitmap.paintLut[std::clamp(level, 0, 255)]; }

  // One bit compares a weighted grey with the threshold. Eight bits ignore the threshold: the cube
  // has six levels a channel, so white is 5 * 36 + 5 * 6 + 5 = 215, and the other layout packs 3,
  // 3 and 2 bits. Four bits set one bit per channel, and add 8 to all but black.
  int indexOf(const Color& c, int threshold) const {
    if (bits == 1) return adjusted((2 * c[0] + 5 * c[1] + c[2] + 4) / 8) > threshold;
    const int r = adjusted(c[0]), g = adjusted(c[1]), b = adjusted(c[2]);
    if (bits == 8) return cube() ? r / 51 * 36 + g / 51 * 6 + b / 51 : (r & 0xE0) | (g & 0xE0) >> 3 | b >> 6;
    const int index = (r > threshold) + 2 * (g > threshold) + 4 * (b > threshold);
    return index == 0 ? 0 : index + 8;
  }

  // Below 8 bits the matrix value is itself the threshold; at 8 bits it becomes an offset on the
  // channels, which may leave 0 to 255 until adjusted() clamps them.
  int ordered(Color c, int x, int y) const {
    const auto& matrix = bits == 1 && (mode & DISP_ALT_MATRIX) ? kClusteredMatrix : kDispersedMatrix;
    const int m = matrix[y & 7][(kMatrixX + x) & 7];
    for (int& channel : c) channel += bits < 8 ? 0 : cube() ? m / 6 - 21 : m / 8 - 16;
    return indexOf(c, m);
  }

  // The textbook form: an error for every pixel of the picture, with a margin.
  std::vector<int> indices() const {
    const auto values = valuesOf(bitmap);
    std::vector<std::vector<Color>> errors(kHeight + 1, std::vector<Color>(kWidth + 2));
    std::vector<int> out;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth - kFirst; ++x) {
        Color c = channelsOf(shownColor(bitmap, values[y * kWidth + kFirst + x]));
        if (mode & DISP_ORDERED_DITHER) {
          out.push_back(ordered(c, x, y));
          // Ordered dithering passes no error on, so the rest of the loop is skipped.
          continue;
        }
        // Column x is held at x + 1, so the share for the lower left neighbour of column 0 still
        // has a place. The sum is divided once, here, since rounding each share would give other
        // results.
        for (int i = 0; i < 3; ++i) c[i] = std::clamp(c[i] + errors[y][x + 1][i] / 16, 0, 255);
        out.push_back(indexOf(c, 127));
        const Color got = channelsOf(rgb(ditherPalette(bits, cube())[out.back()]));
        for (int i = 0; i < 3; ++i) {
          // At 1 bit the error is taken from the channel before the paint table, at other depths
          // after it.
          const int error = (bits == 1 ? c[i] : adjusted(c[i])) - got[i];
          // Floyd-Steinberg weights: 7, 3, 5 and 1 sixteenths.
          errors[y][x + 2][i] += 7 * error;
          errors[y + 1][x][i] += 3 * error;
          errors[y + 1][x + 1][i] += 5 * error;
          errors[y + 1][x + 2][i] += error;
        }
      }
    }
    return out;
  }
};

// The error buffer must outlive the row loop, because each call reads what the row above left
// there.
std::vector<int> converted(const BitmapDesc& bitmap, int bits, DitherRowConverter convert) {
  const Bytes rows = pixelsOf(bitmap);
  std::vector<int32_t> errors(kErrorsPerPixel * (kWidth - kFirst));
  Bytes line(static_cast<size_t>(packedBytes(kWidth - kFirst, bits)));
  std::vector<int> out;
  for (int y = 0; y < kHeight; ++y) {
    convert(line.data(), &rows[y * bitmap.bytesPerLine], &bitmap, kFirst, kWidth, kMatrixX, y, errors.data(),
            bitmap.palette);
    for (int x = 0; x < kWidth - kFirst; ++x) out.push_back(static_cast<int>(getSample(line.data(), x, bits)));
  }
  return out;
}

TEST(DitherRows, AllConvertersAgreeWithTheModel) {
  constexpr uint32_t kVariants = DISP_CUBE_PALETTE | DISP_ALT_MATRIX;
  for (const int sourceBits : kAllDepths) {
    TestBitmap bitmap = noisyBitmap(kWidth, kHeight, sourceBits);
    dspSetPaintGamma(bitmap.get(), 140);
    for (const uint32_t order : ordersOf(sourceBits)) {
      if (order == PIXORDER_WIDE_RGB) continue;
      bitmap->colorOrder = order;
      for (const uint32_t mode : {0u, kVariants, uint32_t{DISP_ORDERED_DITHER}, DISP_ORDERED_DITHER | kVariants}) {
        const ScopedDisplayMode scoped(kAllModes, mode);
        for (const int bits : {1, 4, 8}) {
          const DitherRowConverter convert = dspSelectDitherRow(sourceBits, bits);
          // A 1-bit source has a converter for 8 bits but none for 1 or 4.
          ASSERT_EQ(convert == nullptr, sourceBits == 1 && bits < 8);
          if (!convert) continue;
          ASSERT_EQ(converted(*bitmap, bits, convert), (Model{*bitmap, bits, mode}.indices()))
              << sourceBits << " to " << bits << " bits, order " << order << ", mode " << mode;
        }
      }
    }
  }
  EXPECT_EQ(dspSelectDitherRow(9, 8), nullptr);
  EXPECT_EQ(dspSelectDitherRow(24, 24), nullptr);
}

// The sample holds 2, and its one displayed bit, bit 1, is shifted up to level 128. That is above
// 127, so the pixel turns white and leaves an error of 128 - 255 = -127, stored five times over
// for the pixel below.
TEST(DitherRows, ShiftANarrowRangeUpAndNeedNoPaintLut) {
  const ScopedDisplayMode mode(kAllModes, 0);
  const BitmapDesc bitmap{.bitsPerPixel = 16, .colorOrder = PIXORDER_GRAY, .displayLowBit = 1, .displayHighBit = 1};
  const uint8_t sample[] = {2, 0};
  uint8_t line = 0x2A;
  std::array<int32_t, kErrorsPerPixel> errors{};
  dspSelectDitherRow(16, 1)(&line, sample, &bitmap, 0, 1, 0, 0, errors.data(), nullptr);
  // The top bit is set and the other seven keep their old value: 0x2A | 0x80 is 0xAA.
  EXPECT_EQ(line, 0xAA);
  EXPECT_THAT(errors, testing::Each(5 * (128 - 255)));
}

}  // namespace
}  // namespace vexo::test
