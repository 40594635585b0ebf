/*
 * Keeps a bitmap's 256-entry paint table in step with three stored settings, and applies such
 * tables to bytes or colours. The setters share one path: check the descriptor, check the value,
 * store it, rebuild the table. A rebuild starts afresh from the three fields, so the order in
 * which they were set does not matter. It also settles BMF_PAINT_LUT, the flag by which
 * hasPaintLut tells whether the table is worth applying.
 */
#include "display/paint_lut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <span>

#include "display/settings.h"
#include "kernel/descriptor/dimensions.h"

namespace vexo {
namespace {

constexpr int32_t kLevels = kPaintLutSize;
constexpr int32_t kWhite = kLevels - 1;

constexpr std::array<uint8_t, kPaintLutSize> kIdentity = [] {
  std::array<uint8_t, kPaintLutSize> table{};
  std::iota(table.begin(), table.end(), uint8_t{0});
  return table;
}();

// The entries from `first` up to `end` rise from `low` toward `high`.
void dspFillLutSegment(int32_t first, int32_t end, int32_t low, int32_t high, uint8_t* table) {
  // An empty segment writes nothing, so it never divides by its zero length. With `high` at 256, a
  // segment over the whole table gives each level itself.
  for (int32_t i = first; i < end; ++i) {
    table[i] = static_cast<uint8_t>(low + std::clamp(mulDiv(i - first, high - low, end - first), 0, kWhite));
  }
}

// The result grows by half each time x doubles: an x of 128 is seven doublings from 1, which gives
// 5.34 * 1.5^7, about 91.2.
double dspContrastKnee(double x) {
  constexpr double kKneeAtOne = 5.34;
  constexpr double kGrowthPerDoubling = 1.5;
  return kKneeAtOne * std::pow(kGrowthPerDoubling, std::log(x) / std::log(2.0));
}

// More contrast stretches the levels between two knees over the whole range; less squeezes the range between them.
void fillContrastCurve(int32_t contrast, uint8_t* table) {
  constexpr int32_t kHighestLowerKnee = 32;
  constexpr double kUpperKneeScale = 0.128;
  if (contrast == 0) return dspFillLutSegment(0, kLevels, 0, kLevels, table);
  const int32_t strength = std::min(std::abs(contrast), kMaxPaintAdjustment);
  // At full strength the knees are 32 and 256 - 91 = 165. A contrast of 1000 then sends levels
  // below 32 to 0 and those from 165 up to 255, while -1000 runs the table from 32 to 164.
  const int32_t lower = mulDiv(strength, kHighestLowerKnee, kMaxPaintAdjustment);
  const int32_t upper = kLevels - static_cast<int32_t>(dspContrastKnee(strength * kUpperKneeScale));
  if (contrast < 0) return dspFillLutSegment(0, kLevels, lower, upper, table);
  dspFillLutSegment(0, lower, 0, 0, table);
  dspFillLutSegment(lower, upper, 0, kLevels, table);
  dspFillLutSegment(upper, kLevels, kWhite, kWhite, table);
}

void dspBuildPaintLut(BitmapDesc* bitmap) {
  if (!bitmap->paintLut) return;
  const std::span table(bitmap->paintLut, kPaintLutSize);
  // The field holds an unsigned gamma's bits in a signed type, hence the cast. Twice the neutral
  // gamma gives an exponent of 0.5, which lifts level 64 to 128.
  const double exponent = double{kNeutralGamma} / static_cast<uint32_t>(bitmap->paintGamma);
  const int32_t offset = (bitmap->paintIntensity * kWhite + kMaxPaintAdjustment / 2) / kMaxPaintAdjustment;
  fillContrastCurve(bitmap->paintContrast, table.data());
  for (uint8_t& level : table) {
    // Contrast is already in the level. Clamping after the offset keeps the share within 0 to 1
    // for the power.
    const double share = std::clamp(level + offset, 0, kWhite) * (1.0 / kWhite);
    level = static_cast<uint8_t>(std::floor(kWhite * std::pow(share, exponent) + 0.5));
  }
  // Settings that are neutral, or that cancel out, leave the flag clear even though the table is
  // filled.
  bitmap->flags &= ~BMF_PAINT_LUT;
  if (!std::ranges::equal(table, kIdentity)) bitmap->flags |= BMF_PAINT_LUT;
}

bool isAdjustment(int32_t value) { return value >= -kMaxPaintAdjustment && value <= kMaxPaintAdjustment; }

int32_t setField(BitmapDesc* bitmap, int32_t BitmapDesc::*field, int32_t value, bool valid) {
  dspInitThread();
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if (!valid) return ERR_INVALID_PARAMETER;
  if (bitmap->*field == value) return SUCCESS;
  bitmap->*field = value;
  dspBuildPaintLut(bitmap);
  return SUCCESS;
}

int32_t getField(const BitmapDesc* bitmap, int32_t BitmapDesc::*field, int32_t ifWrongSize) {
  dspInitThread();
  if (!bitmap) return ERR_INVALID_PARAMETER;
  // Any failed descriptor check gives `ifWrongSize`, whatever its own code was; null is told apart
  // above.
  return checkDescriptor(bitmap) == SUCCESS ? bitmap->*field : ifWrongSize;
}

}  // namespace

int32_t WINAPI dspSetPaintIntensity(BitmapDesc* bitmap, int32_t intensity) {
  return setField(bitmap, &BitmapDesc::paintIntensity, intensity, isAdjustment(intensity));
}

int32_t WINAPI dspSetPaintContrast(BitmapDesc* bitmap, int32_t contrast) {
  return setField(bitmap, &BitmapDesc::paintContrast, contrast, isAdjustment(contrast));
}

int32_t WINAPI dspSetPaintGamma(BitmapDesc* bitmap, uint32_t gamma) {
  return setField(bitmap, &BitmapDesc::paintGamma, static_cast<int32_t>(gamma), gamma != 0);
}

int32_t WINAPI dspGetPaintIntensity(const BitmapDesc* bitmap) {
  return getField(bitmap, &BitmapDesc::paintIntensity, ERR_STRUCT_SIZE);
}

int32_t WINAPI dspGetPaintContrast(const BitmapDesc* bitmap) {
  return getField(bitmap, &BitmapDesc::paintContrast, ERR_STRUCT_SIZE);
}

uint32_t WINAPI dspGetPaintGamma(const BitmapDesc* bitmap) {
  return static_cast<uint32_t>(getField(bitmap, &BitmapDesc::paintGamma, 0));
}

const uint8_t* paintLutOf(const BitmapDesc& bitmap) { return bitmap.paintLut ? bitmap.paintLut : kIdentity.data(); }

void WINAPI dspApplyByteLut(const uint8_t* lut, uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) bytes[i] = lut[bytes[i]];
}

void WINAPI dspApplyPaintLutToColors(const BitmapDesc* bitmap, RGBQUAD* colors, uint32_t count) {
  if (!bitmap || !hasPaintLut(*bitmap)) return;
  const uint8_t* lut = bitmap->paintLut;
  for (RGBQUAD& color : std::span(colors, count)) {
    color = {lut[color.rgbBlue], lut[color.rgbGreen], lut[color.rgbRed], color.rgbReserved};
  }
}

}  // namespace vexo
