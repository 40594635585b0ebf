/*
 * Checks dithering, which turns the rows of a bitmap into palette indices, against a slow model
 * that works on the whole image at once. dither() drives the code under test through its required
 * order: start, one call for each row from the top, stop. naiveDither() computes the same indices
 * from plain kernels and matrices, with naiveIndex() choosing the entry for one colour. The other
 * tests cover source formats, withheld palette entries, a caller's colour table and refused input.
 */
#include "kernel/palette/dither.h"

#include <gmock/gmock.h>

#include <memory>
#include <set>

#include "kernel/palette/color_search.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/pixel.h"
#include "support/bitmaps.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;
using Indices = std::vector<uint64_t>;
using Table = std::vector<RGBQUAD>;
using Rgb = std::array<int, 3>;

// Returns the chosen index of each pixel. With inPlace, one buffer serves as both input and
// output, which must not change the result.
Indices dither(BitmapDesc& bitmap, uint32_t method, const Table& palette, int bits, bool inPlace = false,
               InverseColorTable* table = nullptr) {
  bitmap.ditherMethod = method;
  EXPECT_EQ(imgStartDithering(&bitmap, palette.data(), palette.size(), bits, table), SUCCESS);
  auto target = blankBitmap(bitmap.width, bitmap.height, bits);
  const Bytes pixels = pixelsOf(bitmap);
  for (int y = 0; y < bitmap.height; ++y) {
    const uint8_t* source = &pixels[y * bitmap.bytesPerLine];
    Bytes row(source, source + bitmap.bytesPerLine);
    // The shared buffer has to fit the longer of the two lines: 13 pixels need 4 bytes at 1 bit
    // but 16 at 8 bits.
    row.resize(std::max(bitmap.bytesPerLine, target->bytesPerLine));
    EXPECT_EQ(imgDitherRow(&bitmap, inPlace ? row.data() : source, row.data()), SUCCESS);
    std::copy_n(row.data(), target->bytesPerLine, target->data + y * target->bytesPerLine);
  }
  EXPECT_EQ(imgStopDithering(&bitmap), SUCCESS);
  return valuesOf(*target);
}

Table fixedPalette(int bits) { return {imgGetFixedPalette(bits), imgGetFixedPalette(bits) + (1 << bits)}; }

TestBitmap grayRow(int width, int level) {
  auto bitmap = blankBitmap(width, 1, 24);
  // Setting every byte to the level makes the three channels equal, which gives gray whatever
  // their order.
  setPixels(*bitmap, Bytes(bitmap->dataSize, level));
  return bitmap;
}

// One receiver of a pixel's error: its offset from that pixel and its share in units of the
// kernel's divisor.
struct Tap {
  int right, down, weight;
};

// Indexed by dither method. Where there are taps, their weights add up to the divisor, as in 7 + 3
// + 5 + 1 = 16, so the whole error is handed on. Methods without taps have a divisor of 1 because
// naiveDither() divides in any case.
const struct {
  int divisor;
  std::vector<Tap> taps;
} kKernels[DITHER_LAST + 1] = {
    {1, {}},
    {16, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}},
    {42,
     {{1, 0, 8},
      {2, 0, 4},
      {-2, 1, 2},
      {-1, 1, 4},
      {0, 1, 8},
      {1, 1, 4},
      {2, 1, 2},
      {-2, 2, 1},
      {-1, 2, 2},
      {0, 2, 4},
      {1, 2, 2},
      {2, 2, 1}}},
    {32, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}},
    {32,
     {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2}, {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}},
    {200,
     {{2, 0, 32},
      {-3, 1, 12},
      {-1, 1, 26},
      {1, 1, 30},
      {3, 1, 16},
      {-2, 2, 12},
      {0, 2, 26},
      {2, 2, 12},
      {-3, 3, 5},
      {-1, 3, 12},
      {1, 3, 12},
      {3, 3, 5}}},
    {48,
     {{1, 0, 7},
      {2, 0, 5},
      {-2, 1, 3},
      {-1, 1, 5},
      {0, 1, 7},
      {1, 1, 5},
      {2, 1, 3},
      {-2, 2, 1},
      {-1, 2, 3},
      {0, 2, 5},
      {1, 2, 3},
      {2, 2, 1}}},
    {1, {}},
    {1, {}},
};

// The first index is the method less DITHER_ORDERED, the second y % 8 * 8 + x % 8, so a matrix
// repeats every eight pixels in both directions.
constexpr uint8_t kMatrices[2][64] = {
    {0,   128, 32,  160, 8,   136, 40,  168, 192, 64,  224, 96,  200, 72,  232, 104, 48,  176, 16,  144, 56,  184,
     24,  152, 236, 112, 208, 80,  244, 120, 216, 88,  12,  140, 44,  172, 4,   132, 36,  164, 204, 76,  232, 108,
     196, 68,  228, 100, 60,  188, 28,  156, 52,  180, 20,  148, 248, 124, 220, 92,  240, 116, 212, 84},
    {112, 40,  72, 104, 144, 176, 208, 136, 88,  8,   16,  48,  192, 232, 240, 168, 56,  24,  0,   80,  160, 224,
     248, 200, 96, 64,  32,  120, 128, 216, 184, 152, 148, 180, 212, 140, 116, 44,  76,  108, 196, 236, 244, 172,
     92,  12,  20, 52,  164, 228, 252, 204, 60,  28,  4,   84,  132, 220, 188, 156, 100, 68,  36,  124}};

constexpr int kCustom = 0;
constexpr int kBlackAndWhite = 1;
constexpr int kVga = 4;
// One past the deepest built-in palette, which lets kind - 1 index the list of fixed formulas.
constexpr int kCube = 9;

// `kind` is kCustom, kCube or the depth of a built-in palette. A negative threshold means none.
int naiveIndex(int kind, const Table& palette, int bits, Rgb color, int threshold) {
  // Weights of 5, 2 and 1 add up to 8, and the 4 rounds to nearest. The colour is captured by
  // reference, so a call after the loop below sees the shifted channels.
  const auto grayOfRgb = [&] { return (5 * color[1] + 2 * color[0] + color[2] + 4) / 8; };
  // Black and white compares the gray level with the threshold directly, before any channel is
  // shifted.
  if (threshold >= 0 && kind == kBlackAndWhite) return threshold < grayOfRgb();
  for (int& channel : color) {
    const int n = kind == kCube ? 6 : bits;
    if (threshold >= 0) {
      // Shifts the channel by a fraction of the threshold centred on zero. With 8 bits, a
      // threshold of 248 adds 31 - 16 = 15 and one of 0 subtracts 16. The 16-colour palette
      // instead turns each channel fully on or off.
      channel = kind == kVga ? 255 * (threshold < channel) : std::clamp(channel + threshold / n - 128 / n, 0, 255);
    }
  }
  const auto [r, g, b] = color;
  // Red is the lowest bit here, unlike in the 3-bit formula. Pure red gives 1 and so index 9, as
  // any colour but black moves to the upper half of the palette.
  const int vga = b / 128 * 4 + g / 128 * 2 + r / 128;
  // One formula for each kind from 1 to 9, all evaluated, of which one is picked. Dividing a
  // channel gives its level and the factor its place: at 8 bits, white is 7 * 32 + 7 * 4 + 3 =
  // 255.
  const int fixed[] = {grayOfRgb() / 128,
                       grayOfRgb() / 64,
                       r / 128 * 4 + g / 128 * 2 + b / 128,
                       vga ? vga + 8 : 0,
                       r / 64 * 8 + g / 64 * 2 + b / 128,
                       r / 64 * 16 + g / 64 * 4 + b / 64,
                       r / 64 * 32 + g / 32 * 4 + b / 64,
                       r / 32 * 32 + g / 32 * 4 + b / 64,
                       r / 51 * 36 + g / 51 * 6 + b / 51};
  if (kind != kCustom) return fixed[kind - 1];
  // For a custom palette, the first entry that agrees in the top five bits of every channel wins,
  // even if a later one is closer.
  for (int i = 0; i < std::ssize(palette); ++i) {
    if (palette[i].rgbRed / 8 == r / 8 && palette[i].rgbGreen / 8 == g / 8 && palette[i].rgbBlue / 8 == b / 8) return i;
  }
  // The low three bits are cut off, so all colours that agree in the upper five get the same
  // answer.
  return imgFindNearestColor(palette.data(), palette.size(), r & 0xF8, g & 0xF8, b & 0xF8);
}

// Keeps the errors of the whole image at once.
Indices naiveDither(const BitmapDesc& bitmap, uint32_t method, int kind, const Table& palette, int bits) {
  const Indices pixels = valuesOf(bitmap);
  std::vector<Rgb> errors(pixels.size());
  Indices indices;
  for (int i = 0; i < std::ssize(pixels); ++i) {
    const int x = i % bitmap.width, y = i / bitmap.width;
    Rgb color;
    for (int c = 0; c < 3; ++c) {
      // Errors are stored undivided and divided once on use: a stored 160 with a divisor of 16
      // adds 10. Dividing each share on its own would round differently.
      color[c] = std::clamp(int(pixels[i] >> (16 - 8 * c) & 0xFF) + errors[i][c] / kKernels[method].divisor, 0, 255);
    }
    indices.push_back(
        naiveIndex(kind, palette, bits, color,
                   method >= DITHER_ORDERED ? kMatrices[method - DITHER_ORDERED][y % 8 * 8 + x % 8] : -1));
    const RGBQUAD got = palette[indices.back()];
    // Measured from the clamped colour, so what the clamp cut off is not passed on.
    const Rgb error{color[0] - got.rgbRed, color[1] - got.rgbGreen, color[2] - got.rgbBlue};
    for (const Tap& tap : kKernels[method].taps) {
      // Shares that fall outside the image are dropped. Without the test on x they would wrap into
      // a neighbouring row, because the errors lie in one flat list. Taps point ahead of the
      // current pixel, so its own error is complete when it is read.
      if (x + tap.right < 0 || x + tap.right >= bitmap.width || y + tap.down >= bitmap.height) continue;
      for (int c = 0; c < 3; ++c) errors[i + tap.down * bitmap.width + tap.right][c] += tap.weight * error[c];
    }
  }
  return indices;
}

TEST(Dither, EveryMethodAndPaletteEqualsAWholeImageModel) {
  // Neither side is a multiple of 8, so the matrices are cut off at the right and bottom edges.
  auto bitmap = noiseBitmap(27, 19, 24);
  for (int kind = kCustom; kind <= kCube; ++kind) {
    const int bits = kind == kCustom ? 5 : std::min(kind, 8);
    Table palette = fixedPalette(bits);
    for (uint32_t i = 0; i < palette.size(); ++i) {
      if (kind == kCustom) palette[i] = rgbQuad(i * 37, i * 101, i * 59);
      // The cube has six levels a channel in steps of 51, which makes 216 colours. Entry 215 is
      // white, and the remaining entries are left black.
      if (kind == kCube) palette[i] = i < 216 ? rgbQuad(i / 36 * 51, i / 6 % 6 * 51, i % 6 * 51) : RGBQUAD{};
    }
    for (uint32_t method = 0; method <= DITHER_LAST; ++method) {
      const Indices expected = naiveDither(*bitmap, method, kind, palette, bits);
      EXPECT_EQ(dither(*bitmap, method, palette, bits), expected) << "kind " << kind << ", method " << method;
      EXPECT_EQ(dither(*bitmap, method, palette, bits, true), expected) << "kind " << kind << ", method " << method;
    }
  }
}

TEST(Dither, MidGrayAlternatesUnlessNotDithered) {
  // 128 becomes white with an error of -127, and 7/16 of that lowers the next pixel to 73, which
  // becomes black. Its error raises the third to 159, white again, and the fourth drops to 86.
  EXPECT_THAT(dither(*grayRow(4, 128), DITHER_FLOYD_STEINBERG, fixedPalette(1), 1), ElementsAre(1, 0, 1, 0));
  // The first matrix row begins 0, 128, 32, 160, and a pixel is white where its threshold is below
  // 100.
  EXPECT_THAT(dither(*grayRow(8, 100), DITHER_ORDERED, fixedPalette(1), 1), ElementsAre(1, 0, 1, 0, 1, 0, 1, 0));
  EXPECT_THAT(dither(*grayRow(2, 100), DITHER_NONE, fixedPalette(1), 1), ElementsAre(0, 0));
}

TEST(Dither, EverySourceIsReadAsItsPixelsAre) {
  for (const int bits : kAllDepths) {
    for (const uint32_t order : {PIXORDER_RGB, PIXORDER_BGR, bits <= 16 ? PIXORDER_GRAY : PIXORDER_WIDE_RGB}) {
      auto bitmap = noiseBitmap(13, 3, bits);
      bitmap->colorOrder = order;
      bitmap->lowBit = 2;
      bitmap->highBit = 9;
      auto rgb = blankBitmap(13, 3, 24);
      for (int i = 0; i < 39; ++i) {
        // The reference is built through the pixel accessors, so dithering has to interpret depth,
        // order and bit range as they do.
        imgSetPixelColor(rgb.get(), i / 13, i % 13, imgGetPixelColor(bitmap.get(), i / 13, i % 13));
      }
      const Indices expected = dither(*rgb, DITHER_STUCKI, fixedPalette(8), 8);
      const Bytes before = pixelsOf(*bitmap);
      EXPECT_EQ(dither(*bitmap, DITHER_STUCKI, fixedPalette(8), 8, true), expected) << bits << " bits, order " << order;
      bitmap->ditherMethod = DITHER_NONE;
      ASSERT_EQ(imgStartDitheringForColors(bitmap.get(), nullptr, 5), SUCCESS);
      // Five colours need 3 bits each, so 13 pixels take 39 bits. The buffer has those 5 bytes and
      // no padding.
      uint8_t threeBitsEach[(13 * 3 + 7) / 8];
      EXPECT_EQ(imgDitherRow(bitmap.get(), bitmap->data, threeBitsEach), SUCCESS);
      imgStopDithering(bitmap.get());
      EXPECT_EQ(pixelsOf(*bitmap), before);
    }
  }
}

TEST(Dither, ChoosesOnlyEntriesThatExistAndAreNotWithheld) {
  auto bitmap = noiseBitmap(40, 10, 24);
  Table three = fixedPalette(2);
  // Two bits can express index 3, but the table now ends at 2.
  three.pop_back();
  EXPECT_THAT(dither(*bitmap, DITHER_JARVIS, three, 2), testing::Each(testing::Lt(3u)));
  Table flagged = fixedPalette(3);
  // Reserved values of 1 and 2 keep an entry from being chosen, while 4 does not: 0 and 5 are
  // missing below and 7 is present.
  flagged[0].rgbReserved = 1;
  flagged[5].rgbReserved = 2;
  flagged[7].rgbReserved = 4;
  const Indices indices = dither(*bitmap, DITHER_SIERRA, flagged, 3);
  EXPECT_THAT(std::set(indices.begin(), indices.end()), ElementsAre(1, 2, 3, 4, 6, 7));
}

TEST(Dither, ALentTableIsObeyedAndFilled) {
  const auto table = std::make_unique<InverseColorTable>();
  // A cell holds the index plus one, so zero can mean empty. The entry planted here is
  // deliberately not the nearest, which shows that a filled cell is obeyed.
  table->cells[InverseColorTable::keyOf(grayQuad(10))] = 1 + 3;
  // Points beyond the four palette entries, so it has to be ignored and the colour searched for.
  table->cells[InverseColorTable::keyOf(grayQuad(90))] = 999;
  EXPECT_THAT(dither(*grayRow(1, 10), DITHER_NONE, fixedPalette(2), 2, false, table.get()), ElementsAre(3));
  EXPECT_THAT(dither(*grayRow(1, 100), DITHER_NONE, fixedPalette(2), 2, false, table.get()), ElementsAre(1));
  EXPECT_THAT(dither(*grayRow(1, 90), DITHER_NONE, fixedPalette(2), 2, false, table.get()), ElementsAre(1));
  EXPECT_EQ(table->cells[InverseColorTable::keyOf(grayQuad(100))], 1 + 1u);
}

TEST(Dither, RefusesRowsItCannotReadAndPalettesItCannotUse) {
  auto bitmap = blankBitmap(2, 1, 12);
  uint8_t row[4] = {};
  EXPECT_EQ(imgDitherRow(bitmap.get(), row, row), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgStartDitheringForColors(bitmap.get(), nullptr, 257), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgStartDitheringForColors(bitmap.get(), nullptr, 0), ERR_INVALID_PARAMETER);
  ASSERT_EQ(imgStartDitheringForColors(bitmap.get(), nullptr, 2), SUCCESS);
  // A LUT of two entries is far too short for a 12-bit source, and adding it after the start shows
  // that rows are checked again.
  bitmap->lut = imgCopyFixedPalette(1);
  bitmap->lutEntries = 2;
  bitmap->flags |= BMF_LUT;
  EXPECT_EQ(imgDitherRow(bitmap.get(), row, row), ERR_INVALID_PARAMETER);
  // The short LUT is still there, so this also fixes which of the two errors is reported first.
  bitmap->flags |= BMF_SIGNED;
  EXPECT_EQ(imgDitherRow(bitmap.get(), row, row), ERR_SIGNED_DATA);
  EXPECT_EQ(imgStopDithering(bitmap.get()), SUCCESS);
  // A second stop finds nothing to end and still succeeds.
  EXPECT_EQ(imgStopDithering(bitmap.get()), SUCCESS);
  EXPECT_EQ(imgStartDitheringForColors(bitmap.get(), nullptr, 2), ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vexo::test
