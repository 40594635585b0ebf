#include "display/rows/dither_rows.h"

#include "display/paint_lut.h"
#include "display/paint_method.h"
#include "display/rows/pixel_colors.h"
#include "display/settings.h"
#include "kernel/palette/dither_matrices.h"
#include "kernel/palette/quantizer.h"

namespace vexo {
namespace {

// Floyd and Steinberg's shares of an error
constexpr int32_t kToRight = 7;
constexpr int32_t kToBelowLeft = 3;
constexpr int32_t kToBelow = 5;
constexpr int32_t kAllShares = 16;

// One channel of one pixel. An entry holds the error from the line above until its left neighbour has read it into the
// carry, and from then on gathers the error for the line below.
void dspDiffuseError(int32_t x, int32_t x0, int32_t x1, int32_t* carry, int32_t* entry, int32_t wanted, int32_t got) {
  const int32_t error = wanted - got;
  if (x < x1 - 1) {
    *carry = entry[kErrorsPerPixel] + kToRight * error;
    entry[kErrorsPerPixel] = error;
  }
  if (x == x0) {
    *entry = kToBelow * error;
  } else {
    *entry += kToBelow * error;
    entry[-kErrorsPerPixel] += kToBelowLeft * error;
  }
}

// The way from a colour to an index of the device's palette.
template <int32_t bits>
class Target {
 public:
  Target(const BitmapDesc& bitmap, uint32_t mode)
      : lut_(paintLutOf(bitmap)),
        cube_(mode & DISP_CUBE_PALETTE),
        quantizer_(ditherPalette(bits, cube_), bits, nullptr) {}

  struct Choice {
    uint32_t index;
    RGBQUAD wanted;
    RGBQUAD got;
  };

  // At 1 bit the paint LUT only moves the threshold: the error is that of the colour without it.
  Choice choose(RGBQUAD color) {
    const RGBQUAD shown = adjusted(color);
    const uint32_t index = quantizer_.indexOf(shown);
    return {index, bits == 1 ? color : shown, quantizer_.colorOf(index)};
  }

  uint32_t choose(RGBQUAD color, uint8_t threshold) {
    if constexpr (bits < 8) return quantizer_.indexOf(adjusted(color), threshold);
    constexpr int32_t kMiddle = 128;
    constexpr int32_t kSide = Quantizer::kCubeSide;
    const int32_t offset = cube_ ? threshold / kSide - kMiddle / kSide : threshold / bits - kMiddle / bits;
    return quantizer_.indexOf(
        adjusted(clampedQuad(color.rgbRed + offset, color.rgbGreen + offset, color.rgbBlue + offset)));
  }

 private:
  RGBQUAD adjusted(RGBQUAD color) const {
    if constexpr (bits == 1) return grayQuad(lut_[grayOf(color)]);
    return rgbQuad(lut_[color.rgbRed], lut_[color.rgbGreen], lut_[color.rgbBlue]);
  }

  const uint8_t* lut_;
  bool cube_;
  Quantizer quantizer_;
};

template <int32_t sourceBits, int32_t targetBits, bool ordered>
void ditherRow(uint8_t* dst, const uint8_t* src, const BitmapDesc* bitmap, int32_t x0, int32_t x1,
               [[maybe_unused]] int32_t matrixX, [[maybe_unused]] int32_t matrixY, [[maybe_unused]] int32_t* errorRow,
               const RGBQUAD* palette) {
  if (x0 >= x1) return;
  const uint32_t mode = dspGetDisplayMode();
  const PixelColors<sourceBits, NarrowGray::shifted> colors(*bitmap, src, palette);
  Target<targetBits> target(*bitmap, mode);
  if constexpr (ordered) {
    const DitherMatrix& matrix = targetBits == 1 && (mode & DISP_ALT_MATRIX) ? kClusteredMatrix : kDispersedMatrix;
    const uint8_t* thresholds = matrix[static_cast<uint32_t>(matrixY) % kDitherMatrixSide];
    auto column = static_cast<uint32_t>(matrixX);
    for (int32_t x = x0; x < x1; ++x) {
      setSample(dst, x - x0, targetBits, target.choose(colors[x], thresholds[column++ % kDitherMatrixSide]));
    }
  } else {
    int32_t red = errorRow[0];
    int32_t green = errorRow[1];
    int32_t blue = errorRow[2];
    for (int32_t x = x0; x < x1; ++x, errorRow += kErrorsPerPixel) {
      const RGBQUAD color = colors[x];
      const auto [index, wanted, got] = target.choose(clampedQuad(
          color.rgbRed + red / kAllShares, color.rgbGreen + green / kAllShares, color.rgbBlue + blue / kAllShares));
      dspDiffuseError(x, x0, x1, &red, errorRow, wanted.rgbRed, got.rgbRed);
      dspDiffuseError(x, x0, x1, &green, errorRow + 1, wanted.rgbGreen, got.rgbGreen);
      dspDiffuseError(x, x0, x1, &blue, errorRow + 2, wanted.rgbBlue, got.rgbBlue);
      setSample(dst, x - x0, targetBits, index);
    }
  }
}

template <int32_t targetBits, int32_t... sourceDepths>
DitherRowConverter converterAmong(int32_t sourceBits, bool ordered) {
  struct Pair {
    int32_t sourceBits;
    DitherRowConverter ordered;
    DitherRowConverter diffusing;
  };
  static constexpr Pair kPairs[] = {
      {sourceDepths, ditherRow<sourceDepths, targetBits, true>, ditherRow<sourceDepths, targetBits, false>}...};
  for (const Pair& pair : kPairs) {
    if (pair.sourceBits == sourceBits) return ordered ? pair.ordered : pair.diffusing;
  }
  return nullptr;
}

template <int32_t targetBits, int32_t... moreDepths>
DitherRowConverter converterTo(int32_t sourceBits, bool ordered) {
  return converterAmong<targetBits, moreDepths..., 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64>(sourceBits, ordered);
}

}  // namespace

DitherRowConverter WINAPI dspSelectDitherRow(int32_t sourceBits, int32_t targetBits) {
  const bool ordered = dspGetDisplayMode() & DISP_ORDERED_DITHER;
  switch (targetBits) {
    case 1: return converterTo<1>(sourceBits, ordered);
    case 4: return converterTo<4>(sourceBits, ordered);
    case 8: return converterTo<8, 1>(sourceBits, ordered);
    default: return nullptr;
  }
}

}  // namespace vexo
