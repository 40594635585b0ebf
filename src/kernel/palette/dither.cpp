/*
 * Turns bitmap rows into palette indices through a context that stays on the bitmap from start to
 * stop. Each row is decoded to RGBQUAD colours, mapped to one index per pixel by the function for
 * the dither method, and packed at the target depth. The context's Quantizer chooses the palette
 * entries. Ordered methods carry a row counter from call to call and diffusing ones carry error
 * sums, so rows must come in order, and a new start resets both.
 */
#include "kernel/palette/dither.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/direct_color.h"
#include "kernel/palette/dither_matrices.h"
#include "kernel/palette/quantizer.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

constexpr int kReach = 3;  // of any kernel, to either side and downward

// The shares of a pixel's error, with the pixel itself in the middle of the first row.
struct Kernel {
  int32_t divisor;
  int32_t weights[kReach + 1][2 * kReach + 1];
};

// The weights of each kernel here add up to its divisor, as in 7 + 3 + 5 + 1 = 16, so the whole
// error is handed on. The first four weights of the top row are zero because those pixels are
// already mapped.
constexpr Kernel kFloydSteinberg{16, {{0, 0, 0, 0, 7, 0, 0}, {0, 0, 3, 5, 1, 0, 0}}};
constexpr Kernel kStucki{42, {{0, 0, 0, 0, 8, 4, 0}, {0, 2, 4, 8, 4, 2, 0}, {0, 1, 2, 4, 2, 1, 0}}};
constexpr Kernel kBurkes{32, {{0, 0, 0, 0, 8, 4, 0}, {0, 2, 4, 8, 4, 2, 0}}};
constexpr Kernel kSierra{32, {{0, 0, 0, 0, 5, 3, 0}, {0, 2, 4, 5, 4, 2, 0}, {0, 0, 2, 3, 2, 0, 0}}};
constexpr Kernel kStevensonArce{
    200, {{0, 0, 0, 0, 0, 32, 0}, {12, 0, 26, 0, 30, 0, 16}, {0, 12, 0, 26, 0, 12, 0}, {5, 0, 12, 0, 12, 0, 5}}};
constexpr Kernel kJarvis{48, {{0, 0, 0, 0, 7, 5, 0}, {0, 3, 5, 7, 5, 3, 0}, {0, 1, 3, 5, 3, 1, 0}}};

// Weighted errors of red, green and blue. They stay undivided until they are used.
using ErrorSum = std::array<int32_t, 3>;

bool diffusesErrors(uint32_t method) { return method >= DITHER_FLOYD_STEINBERG && method <= DITHER_JARVIS; }

}  // namespace

// A row is decoded whole before any index is written, so the two rows may be one buffer.
struct DitherContext {
  DitherContext(const BitmapDesc& bitmap, std::span<const RGBQUAD> palette, uint32_t bits, InverseColorTable* table)
      : method(bitmap.ditherMethod),
        sourceBits(bitmap.bitsPerPixel),
        targetBits(bits),
        colors(bitmap.width),
        indices(bitmap.width),
        quantizer(palette, bits, table) {
    // Copied once, so later changes to the bitmap's palette do not affect the rows that follow.
    if (isPaletted(bitmap)) imgGetBitmapColors(&bitmap, 0, kMaxPaletteColors, sourcePalette.data());
    if (diffusesErrors(method)) errorRows.fill(std::vector<ErrorSum>(colors.size() + 2 * kReach));
  }

  uint32_t method;
  int32_t sourceBits;
  uint32_t targetBits;
  uint32_t rowCounter = 0;
  std::array<RGBQUAD, kMaxPaletteColors> sourcePalette{};
  std::vector<RGBQUAD> colors;
  std::vector<uint8_t> indices;
  std::array<std::vector<ErrorSum>, kReach + 1> errorRows;  // this row's first; the margins take what falls outside
  Quantizer quantizer;
};

namespace {

void mapPlainly(DitherContext& context) {
  std::ranges::transform(context.colors, context.indices.begin(),
                         [&](RGBQUAD color) { return context.quantizer.indexOf(color); });
}

template <const DitherMatrix& matrix>
void mapOrdered(DitherContext& context) {
  // The counter moves once for each mapped row, and the pattern repeats after 8.
  const uint8_t* thresholds = matrix[context.rowCounter++ % kDitherMatrixSide];
  for (size_t x = 0; x < context.colors.size(); ++x) {
    context.indices[x] = context.quantizer.indexOf(context.colors[x], thresholds[x % kDitherMatrixSide]);
  }
}

// Unrolled, this is only the additions whose weight is not zero.
template <const Kernel& kernel>
void spread(const ErrorSum& error, const std::array<ErrorSum*, kReach + 1>& rows, size_t x) {
#pragma GCC unroll 4
  for (int down = 0; down <= kReach; ++down) {
#pragma GCC unroll 7
    for (int across = 0; across <= 2 * kReach; ++across) {
      const int32_t weight = kernel.weights[down][across];
      if (weight == 0) continue;
      // Sums lie kReach places to the right of their pixel, so across = 3 is the column of x
      // itself and across = 0 is three pixels to its left.
      ErrorSum& sum = rows[down][x + across];
      sum = {sum[0] + weight * error[0], sum[1] + weight * error[1], sum[2] + weight * error[2]};
    }
  }
}

template <const Kernel& kernel>
void mapDiffusing(DitherContext& context) {
  std::array<ErrorSum*, kReach + 1> rows{};
  std::ranges::transform(context.errorRows, rows.begin(), [](auto& row) { return row.data(); });
  for (size_t x = 0; x < context.colors.size(); ++x) {
    const RGBQUAD pixel = context.colors[x];
    const ErrorSum& incoming = rows[0][x + kReach];
    // Dividing only here rounds the gathered shares once. With Floyd-Steinberg, an error of 10
    // leaves 70 for the right neighbour, which adds 70 / 16 = 4.
    const RGBQUAD wanted =
        clampedQuad(pixel.rgbRed + incoming[0] / kernel.divisor, pixel.rgbGreen + incoming[1] / kernel.divisor,
                    pixel.rgbBlue + incoming[2] / kernel.divisor);
    const uint32_t index = context.quantizer.indexOf(wanted);
    const RGBQUAD got = context.quantizer.colorOf(index);
    // The error is measured from the clamped colour, so what the clamp cut off is dropped and does
    // not pile up where the palette cannot follow.
    spread<kernel>({wanted.rgbRed - got.rgbRed, wanted.rgbGreen - got.rgbGreen, wanted.rgbBlue - got.rgbBlue}, rows, x);
    context.indices[x] = static_cast<uint8_t>(index);
  }
  // The used row is cleared and goes to the back, to serve as the row three below the next one.
  // Uncleared, its old sums would count again there.
  std::ranges::fill(context.errorRows.front(), ErrorSum{});
  std::rotate(context.errorRows.begin(), context.errorRows.begin() + 1, context.errorRows.end());
}

// Indexed by the dither method, so the order must follow the DITHER_ constants.
constexpr void (*kMapByMethod[DITHER_LAST + 1])(DitherContext&) = {
    mapPlainly,
    mapDiffusing<kFloydSteinberg>,
    mapDiffusing<kStucki>,
    mapDiffusing<kBurkes>,
    mapDiffusing<kSierra>,
    mapDiffusing<kStevensonArce>,
    mapDiffusing<kJarvis>,
    mapOrdered<kDispersedMatrix>,
    mapOrdered<kClusteredMatrix>,
};

// Without a LUT only the top eight significant bits of a gray sample count.
std::optional<BitRange> grayBits(const BitmapDesc& bitmap) { return colorBits(bitmap, 8); }

// The source palette comes from the context, but the gray bit range, the LUT and the colour order
// are read from the bitmap for each row. A failure returns before the mapping, so the counter and
// the error sums stay as they were.
int32_t decodeRow(DitherContext& context, const BitmapDesc& bitmap, const uint8_t* row) {
  const std::span colors(context.colors);
  const int32_t bits = context.sourceBits;
  if (isPaletted(bitmap)) {
    for (size_t x = 0; x < colors.size(); ++x) colors[x] = context.sourcePalette[getSample(row, x, bits)];
  } else if (isDeepGray(bitmap)) {
    const auto range = grayBits(bitmap);
    if (!range) return ERR_INVALID_PARAMETER;
    const RGBQUAD* lut = hasLut(bitmap) ? bitmap.lut : nullptr;
    for (size_t x = 0; x < colors.size(); ++x) {
      const uint32_t value = range->valueOf(getSample(row, x, bits));
      colors[x] = lut ? lut[value] : grayQuad(range->levelOf(value));
    }
  } else {
    readDirectColors(row, bits, bitmap.colorOrder, colors);
  }
  return SUCCESS;
}

void packIndices(std::span<const uint8_t> indices, uint32_t bits, uint8_t* row) {
  if (bits == 8) {
    std::ranges::copy(indices, row);
  } else if (bits >= 1 && bits < 8) {
    for (size_t x = 0; x < indices.size(); ++x) setSample(row, x, bits, indices[x]);
  }
}

}  // namespace

int32_t WINAPI imgStartDithering(BitmapDesc* bitmap, const RGBQUAD* palette, uint32_t colors, uint32_t bits,
                                 InverseColorTable* inverseTable) {
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  if (!isValidDepth(bitmap->bitsPerPixel) || bitmap->width < 0 || bitmap->ditherMethod > DITHER_LAST || colors == 0 ||
      colors > kMaxPaletteColors || (isDeepGray(*bitmap) && !grayBits(*bitmap))) {
    return ERR_INVALID_PARAMETER;
  }
  // Takes the smallest built-in palette with enough entries and uses only as many as were asked
  // for: 200 colours are the first 200 of the 8-bit one.
  if (!palette) palette = imgGetFixedPalette(paletteDepthFor(colors));
  return guarded([&] {
    // The new context is complete before the old one is deleted, so a constructor that throws
    // leaves the bitmap as it was. The palette is copied, but the table is kept by pointer and
    // must outlive the context.
    delete std::exchange(bitmap->ditherContext, new DitherContext(*bitmap, {palette, colors}, bits, inverseTable));
    return SUCCESS;
  });
}

int32_t WINAPI imgStartDitheringForColors(BitmapDesc* bitmap, const RGBQUAD* palette, uint32_t colors) {
  return imgStartDithering(bitmap, palette, colors, paletteDepthFor(colors), nullptr);
}

int32_t WINAPI imgDitherRow(BitmapDesc* bitmap, const uint8_t* sourceRow, uint8_t* targetRow) {
  if (!bitmap || !bitmap->ditherContext || !sourceRow || !targetRow) return ERR_INVALID_PARAMETER;
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  if (bitmap->flags & BMF_SIGNED) return ERR_SIGNED_DATA;
  DitherContext& context = *bitmap->ditherContext;
  // The row buffers were sized at the start, so a changed width or depth needs a new start. The
  // method, too, is the one held since then.
  if (bitmap->bitsPerPixel != context.sourceBits || bitmap->width != std::ssize(context.colors)) {
    return ERR_INVALID_PARAMETER;
  }
  if (const int32_t code = decodeRow(context, *bitmap, sourceRow); code != SUCCESS) return code;
  kMapByMethod[context.method](context);
  packIndices(context.indices, context.targetBits, targetRow);
  return SUCCESS;
}

int32_t WINAPI imgStopDithering(BitmapDesc* bitmap) {
  if (!bitmap) return ERR_INVALID_PARAMETER;
  // The pointer is cleared along with the deletion, so a second stop finds null and still
  // succeeds.
  delete std::exchange(bitmap->ditherContext, nullptr);
  return SUCCESS;
}

}  // namespace vexo
