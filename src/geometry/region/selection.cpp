/*
 * Turns a test on colours into a region. The public functions check their bitmaps, then
 * setSelection has a complete record built before rgnSetRegion gets it. In a paletted bitmap the
 * test is made on the palette entries, and pixels are only looked up in the resulting set;
 * otherwise rows are converted to 24-bit BGR and tested pixel by pixel. Both ways use
 * selectPixels, which reads stored rows and hands runs of passing pixels to the builder. A mask is
 * selected by the colour white, after a conversion to one bit where needed.
 */
#include "geometry/region/selection.h"

#include <array>
#include <vector>

#include "color/bitmaps/bit_depth.h"
#include "color/rows/source_view.h"
#include "color/spaces.h"
#include "geometry/region/bitmap_region.h"
#include "geometry/region/builder.h"
#include "kernel/bitmap/clone.h"
#include "kernel/palette/color_search.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/rows.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

using region::RegionBuilder;
using IndexSet = std::array<bool, kMaxPaletteColors>;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kColorBits = 24;

// `prepare` turns a stored row into the one that passes(row, x) looks at.
template <class Prepare, class Test>
int32_t selectPixels(RegionPtr& out, const BitmapDesc& bitmap, Prepare prepare, Test passes) {
  RowReader reader(bitmap);
  return region::buildRegion(out, 0, bitmap.height, [&](RegionBuilder& builder, int32_t y) {
    const uint8_t* stored = reader.read(y);
    if (!stored) return reader.error();
    const uint8_t* row = prepare(stored);
    region::forEachPassingRun(
        0, bitmap.width, [&](int32_t x) { return passes(row, x); },
        [&](int32_t start, int32_t end) { rgnBuilderAddRun(builder, start, end); });
    return SUCCESS;
  });
}

int32_t selectIndices(RegionPtr& out, const BitmapDesc& bitmap, const IndexSet& included) {
  // With no index wanted the result is an empty region, and no pixel has to be read.
  if (included == IndexSet{}) return rgnBuilderFinish(RegionBuilder{}, out);
  return selectPixels(
      out, bitmap, [](const uint8_t* stored) { return stored; },
      [&](const uint8_t* row, int32_t x) { return included[getSample(row, x, bitmap.bitsPerPixel)]; });
}

template <class Test>
int32_t selectColors(RegionPtr& out, const BitmapDesc& bitmap, Test passes) {
  if (isPaletted(bitmap)) {
    const auto palette = paletteOf(bitmap);
    IndexSet included{};
    // Every entry that passes is included, so equal colours at several indices all count, unlike
    // in selectColor.
    for (size_t i = 0; i < std::min(palette.size(), included.size()); ++i) included[i] = passes(palette[i]);
    return selectIndices(out, bitmap, included);
  }
  const color::SourceView view(bitmap);
  RowConverter toBgr(view.conversionTo({kColorBits, PIXORDER_BGR}));
  if (toBgr.status() != SUCCESS) return toBgr.status();
  std::vector<uint8_t> bgr;
  // The conversion works in place, so the buffer has to hold the longer of the stored and the
  // converted row. For 100 pixels that is 400 stored bytes at 32 bits, but 300 converted ones at
  // 16 bits.
  if (const int32_t code = view.sizeRow(bgr, kColorBits); code != SUCCESS) return code;
  const auto convert = [&](const uint8_t* stored) {
    // The stored row is copied first because convert() overwrites its input. The buffer is reused,
    // so a prepared row lasts only until the next one.
    std::copy_n(stored, bitmap.bytesPerLine, bgr.data());
    toBgr.convert(bgr.data(), bitmap.width);
    return bgr.data();
  };
  return selectPixels(out, bitmap, convert, [&](const uint8_t* row, size_t x) {
    return passes(rgbQuad(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
  });
}

// In a palette only the first entry of that colour counts.
int32_t selectColor(RegionPtr& out, const BitmapDesc& bitmap, uint32_t color) {
  const RGBQUAD wanted = quadOf(color & ~COLOR_FORM_MASK);
  if (!isPaletted(bitmap)) return selectColors(out, bitmap, [&](RGBQUAD pixel) { return sameColor(pixel, wanted); });
  const auto colors = static_cast<uint32_t>(std::min<size_t>(paletteOf(bitmap).size(), kMaxPaletteColors));
  // An index is cut to the bits a pixel has: at 4 bits per pixel, 18 becomes 2.
  const uint32_t index =
      isIndexColor(color) ? color & ((1u << bitmap.bitsPerPixel) - 1)
                          : imgFindExactColor(bitmap.palette, colors, wanted.rgbRed, wanted.rgbGreen, wanted.rgbBlue);
  IndexSet included{};
  // An index beyond the palette sets nothing and so selects an empty region, not an error.
  if (index < colors) included[index] = true;
  return selectIndices(out, bitmap, included);
}

// Three channels in one word, as in a COLORREF or an HSV value.
struct ChannelRanges {
  // Channel 0 is the lowest byte: 0x112233 has 0x33, 0x22 and 0x11 as channels 0, 1 and 2.
  static uint8_t channel(uint32_t word, int index) { return static_cast<uint8_t>(word >> 8 * index); }

  bool reaches(uint32_t word, int index) const { return channel(word, index) >= channel(low, index); }
  bool staysWithin(uint32_t word, int index) const { return channel(word, index) <= channel(high, index); }
  bool holds(uint32_t word, int index) const { return reaches(word, index) && staysWithin(word, index); }

  uint32_t low;
  uint32_t high;
};

// Each channel is compared by itself. Between 0x101010 and 0x202020, the colour 0x10FF10 would
// pass as a plain number, but its middle channel 0xFF is above 0x20.
bool isRgbInRange(RGBQUAD color, ChannelRanges ranges) {
  const uint32_t rgb = colorValueOf(color);
  return ranges.holds(rgb, 0) && ranges.holds(rgb, 1) && ranges.holds(rgb, 2);
}

bool rgnIsHsvInRange(RGBQUAD color, ChannelRanges ranges) {
  enum { kHue, kSaturation, kValue };
  const uint32_t hsv = clrRgbToHsv(color.rgbRed, color.rgbGreen, color.rgbBlue);
  // With a low hue of 240 and a high one of 10 the range wraps: 250 passes by reaching the low
  // end, 5 by staying within the high end, and 100 does neither. Without a wrap both conditions
  // must hold. Saturation and value do not wrap.
  const bool wraps = !ranges.reaches(ranges.high, kHue);
  const bool hueFits = wraps ? ranges.reaches(hsv, kHue) || ranges.staysWithin(hsv, kHue) : ranges.holds(hsv, kHue);
  return hueFits && ranges.holds(hsv, kSaturation) && ranges.holds(hsv, kValue);
}

int32_t selectWhite(RegionPtr& out, const BitmapDesc& mask) {
  const int32_t kind = mask.bitsPerPixel == 1 ? imgGetGrayKind(&mask) : GRAY_NONE;
  // Such a mask is already black and white. White is looked up in its palette, so either order of
  // the two entries will do.
  if (kind == GRAY_RISING || kind == GRAY_FALLING) return selectColor(out, mask, kWhite);
  // A shallow copy that borrows the mask's pixels. Its region and overlays are taken off here so
  // that the caller's mask keeps them and the conversion gets the bare picture.
  BitmapDesc pixels = mask;
  pixels.region = nullptr;
  pixels.overlays = nullptr;
  OwnedBitmap bilevel;
  const int32_t code = clrChangeBitDepth(&pixels, bilevel.get(), sizeof(BitmapDesc), 1, DEPTH_FIXED_PALETTE, nullptr,
                                         nullptr, 0, nullptr, 0);
  return code == SUCCESS ? selectColor(out, *bilevel, kWhite) : code;
}

template <class Select>
int32_t setSelection(BitmapDesc* bitmap, const RegionTransform* transform, uint32_t mode, Select select) {
  RegionPtr selected;
  const int32_t code = guarded([&] { return select(selected); });
  // The record is given up to rgnSetRegion only after the selection succeeded; on a failure it is
  // still owned here and freed.
  return code == SUCCESS ? rgnSetRegion(bitmap, transform, selected.release(), mode) : code;
}

int32_t checkUnsigned(const BitmapDesc* bitmap) {
  // Must come first, as the flags are read from the descriptor next.
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  return bitmap->flags & BMF_SIGNED ? ERR_SIGNED_DATA : SUCCESS;
}

}  // namespace

int32_t WINAPI rgnSetColorRegion(BitmapDesc* bitmap, uint32_t color, uint32_t mode) {
  const int32_t code = checkUnsigned(bitmap);
  return code == SUCCESS ? rgnSetFromColor(bitmap, color, mode) : code;
}

int32_t WINAPI rgnSetRgbRangeRegion(BitmapDesc* bitmap, COLORREF low, COLORREF high, uint32_t mode) {
  const int32_t code = checkUnsigned(bitmap);
  return code == SUCCESS ? rgnSetFromRgbRange(bitmap, low, high, mode) : code;
}

int32_t WINAPI rgnSetHsvRangeRegion(BitmapDesc* bitmap, uint32_t lowHsv, uint32_t highHsv, uint32_t mode) {
  const int32_t code = checkUnsigned(bitmap);
  return code == SUCCESS ? rgnSetFromHsvRange(bitmap, lowHsv, highHsv, mode) : code;
}

int32_t WINAPI rgnSetFromColor(BitmapDesc* bitmap, uint32_t color, uint32_t mode) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  // No transform is needed: the runs were found in this bitmap's own stored rows.
  return setSelection(bitmap, nullptr, mode, [&](RegionPtr& out) { return selectColor(out, *bitmap, color); });
}

int32_t WINAPI rgnSetFromRgbRange(BitmapDesc* bitmap, COLORREF low, COLORREF high, uint32_t mode) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  const auto passes = [=](RGBQUAD color) { return isRgbInRange(color, {low, high}); };
  return setSelection(bitmap, nullptr, mode, [&](RegionPtr& out) { return selectColors(out, *bitmap, passes); });
}

int32_t WINAPI rgnSetFromHsvRange(BitmapDesc* bitmap, uint32_t lowHsv, uint32_t highHsv, uint32_t mode) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  const auto passes = [=](RGBQUAD color) { return rgnIsHsvInRange(color, {lowHsv, highHsv}); };
  return setSelection(bitmap, nullptr, mode, [&](RegionPtr& out) { return selectColors(out, *bitmap, passes); });
}

int32_t WINAPI rgnSetFromMask(BitmapDesc* bitmap, const RegionTransform* transform, const BitmapDesc* mask,
                              uint32_t mode) {
  if (const int32_t code = checkAllocated(mask, ERR_INVALID_PARAMETER); code != SUCCESS) return code;
  // The target needs only a valid descriptor, because the pixels that are read are the mask's.
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  return setSelection(bitmap, transform, mode, [&](RegionPtr& out) { return selectWhite(out, *mask); });
}

}  // namespace vexo
