/*
 * Checks a row conversion once and turns it into a plan that can then run on many rows. The
 * constructor settles the arguments, which may clear the range flags, and then fills the plan from
 * the settled copy. convert() merely picks the family of functions for the source's kind. A
 * refused conversion leaves the plan unprepared, and convert() returns the error without touching
 * the row.
 */
#include "color/rows/row_converter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "kernel/palette/color_search.h"
#include "kernel/palette/palette.h"

namespace vexo {
namespace {

using color::PixelKind;
using color::RowPlan;

// prepareMap also recognises a gray source by this table's address, so gray bytes must keep using
// this very array.
constexpr std::array<RGBQUAD, 256> kGrayRamp = [] {
  std::array<RGBQUAD, 256> ramp{};
  for (uint32_t level = 0; level < ramp.size(); ++level) ramp[level] = grayQuad(level);
  return ramp;
}();

// Depth 0 is gray bytes whatever its order. At 16 bits the order decides: PIXORDER_GRAY makes deep
// gray, and another order makes 5-5-5 colours.
PixelKind kindOf(RowFormat format) {
  if (format.bits == 0) return PixelKind::grayBytes;
  if (format.bits <= 8) return PixelKind::indices;
  return format.bits <= 16 && format.order == PIXORDER_GRAY ? PixelKind::deepGray : PixelKind::colors;
}

bool isKnownDepth(RowFormat format) {
  return format.bits == 12 ? format.order == PIXORDER_GRAY : format.bits == 0 || isValidDepth(format.bits);
}

bool canBeWide(RowFormat format) { return format.bits == 24 || format.bits == 48; }

// The order of a source or destination that is not colours is ignored here, except that
// PIXORDER_WIDE_RGB as a destination needs 24 or 48 bits on both sides. An 8-bit source therefore
// cannot go straight to it.
bool acceptsOrders(RowFormat source, RowFormat destination) {
  const auto isPlain = [](RowFormat format) {
    return kindOf(format) != PixelKind::colors || format.order == PIXORDER_RGB || format.order == PIXORDER_BGR;
  };
  if (!isPlain(source) && !(source.order == PIXORDER_WIDE_RGB && canBeWide(source))) return false;
  if (destination.order == PIXORDER_WIDE_RGB) return canBeWide(source) && canBeWide(destination);
  // 16-bit gray goes to 5-5-5 colours in any order, and all but PIXORDER_BGR put red first.
  return isPlain(destination) || (source.bits == 16 && source.order == PIXORDER_GRAY && destination.bits == 16);
}

// Checks the range flags, and clears one that has no effect.
bool settleRange(RowConversion& c) {
  // Other flag bits are dropped, so that later comparisons with a single flag are exact.
  c.flags &= CVT_SRC_RANGE | CVT_DST_RANGE;
  if (c.flags == 0) return true;
  const RowFormat owner = c.flags & CVT_SRC_RANGE ? c.source : c.destination;
  // One conversion can have a range on one side, and that side must be gray.
  if (c.flags == (CVT_SRC_RANGE | CVT_DST_RANGE) || owner.order != PIXORDER_GRAY) return false;

  // A negative end stands for the end of the sample: for 12 bits, -1 and -1 become 0 and 11, which
  // is the whole sample, and the flag is cleared below.
  const int32_t low = std::max(c.lowBit, 0);
  const int32_t high = c.highBit < 0 ? owner.bits - 1 : c.highBit;
  if (kindOf(owner) != PixelKind::deepGray || (low == 0 && high == owner.bits - 1)) {
    c.flags = 0;
    return true;
  }
  // From the other depths a range may reach above the destination's samples, which then keep its low bits.
  const int32_t limit = c.source.bits == 12 || c.source.bits == 16 ? owner.bits : 32;
  // A 12-bit source must keep its range below bit 12, while an 8-bit source may place its level up
  // to bit 31 of the range.
  return low <= high && high < limit;
}

int32_t settle(RowConversion& c) {
  // settleRange comes last because it changes the flags, which should happen after the depths and
  // orders have passed.
  const bool accepted =
      isKnownDepth(c.source) && isKnownDepth(c.destination) && acceptsOrders(c.source, c.destination) && settleRange(c);
  return accepted ? SUCCESS : ERR_INVALID_PARAMETER;
}

// The top `most` bits of the conversion's range if `flag` is set, else of the whole sample.
BitRange rangeOf(const RowConversion& c, uint32_t flag, int32_t bits, int32_t most) {
  BitRange range{};
  const bool given = (c.flags & flag) != 0;
  clrCalcBitRange(bits, most, given ? c.lowBit : -1, given ? c.highBit : -1, &range.count, &range.mask, &range.shift);
  return range;
}

// How many of a deep gray sample's bits reach the destination.
int32_t mostBitsTaken(const RowConversion& c, const RowPlan& plan) {
  // The value is an index into the LUT, so dropping low bits would pick a wrong entry.
  if (plan.sourceColors) return c.source.bits;
  switch (plan.destinationKind) {
    case PixelKind::grayBytes: return 8;
    case PixelKind::colors: return c.destination.bits >= 48 ? 16 : 8;
    case PixelKind::deepGray: return c.destination.bits;
    case PixelKind::indices: break;
  }
  // A whole 16-bit word bound for a 4-bit palette takes eight bits, but four if the destination's
  // order is PIXORDER_GRAY or a source range is set.
  const bool wholeWord = c.source.bits == 16 && c.flags == 0;
  return wholeWord && c.destination.order != PIXORDER_GRAY ? 8 : c.destination.bits;
}

// How many of a deep gray destination's bits are filled. Where that is 8, a level is shifted and not stretched.
int32_t mostBitsPlaced(const RowConversion& c, const RowPlan& plan) {
  // Needs plan.sourceColors and plan.hasDestinationRange to be set already.
  const int32_t bits = c.destination.bits;
  if (plan.sourceKind == PixelKind::deepGray) {
    if (!plan.sourceColors) return c.source.bits;
    return plan.hasDestinationRange || (bits == 16 && c.flags == 0) ? 8 : bits;
  }
  // A 16-bit source that gets here is 5-5-5 colours: into plain 12-bit gray it fills 8 bits, where
  // a 24-bit source fills 12.
  return c.source.bits == 16 && bits == 12 && !plan.hasDestinationRange ? 8 : bits;
}

const RGBQUAD* paletteOrFixed(RowFormat format) {
  return format.palette ? format.palette : imgGetFixedPalette(format.bits);
}

const RGBQUAD* sourceColorsOf(const RowConversion& c) {
  switch (kindOf(c.source)) {
    case PixelKind::grayBytes: return kGrayRamp.data();
    case PixelKind::indices: return paletteOrFixed(c.source);
    case PixelKind::colors: return nullptr;
    case PixelKind::deepGray: break;
  }
  // From 12 bits to deep gray the LUT is ignored; a 16-bit source still goes through its own.
  const bool staysGray = c.source.bits == 12 && kindOf(c.destination) == PixelKind::deepGray;
  return staysGray ? nullptr : c.source.palette;
}

// With no target the map gives gray levels.
void prepareMap(RowPlan& plan, const RGBQUAD* source, uint32_t sourceCount, const RGBQUAD* target, uint32_t count) {
  // Gray to the gray palette is so common, and its rows so quick, that even a look at each entry would show.
  if (source == kGrayRamp.data() && count == kGrayRamp.size() && std::memcmp(source, target, sizeof kGrayRamp) == 0) {
    // The tests of address and count come before the memcmp, which would otherwise read a null
    // target or run past a palette of fewer than 256 entries.
    std::iota(plan.map.begin(), plan.map.end(), uint8_t{0});
    plan.mapIsIdentity = true;
  } else {
    plan.mapIsIdentity = imgMapPalette(source, sourceCount, target, count, plan.map.data());
  }
}

void prepareTables(const RowConversion& c, RowPlan& plan) {
  // plan.from holds stored bits, so depth 0 counts as 8 here and gray bytes take the table path
  // with 256 entries.
  const bool fromTable = plan.from.bits <= 8;
  const uint32_t sourceCount = fromTable ? 1u << plan.from.bits : kGrayRamp.size();
  if (plan.destinationKind != PixelKind::indices) {
    // Colour destinations read plan.sourceColors directly; the two gray kinds need each entry's
    // gray level.
    if (fromTable && plan.destinationKind != PixelKind::colors) {
      prepareMap(plan, plan.sourceColors, sourceCount, nullptr, 0);
    }
    return;
  }
  const RGBQUAD* palette = paletteOrFixed(c.destination);
  const uint32_t room = 1u << plan.to.bits;
  // For a 4-bit destination the room is 16: a count of 20 is cut to 16, and 0 also gives 16, so
  // that a chosen index fits the pixel.
  const uint32_t count = c.destinationColors != 0 ? std::min(c.destinationColors, room) : room;
  // Deep gray without a LUT is first reduced to a level of 0 to 255, so the map of the gray ramp
  // serves it too.
  if (fromTable || (plan.sourceKind == PixelKind::deepGray && !plan.sourceColors)) {
    prepareMap(plan, fromTable ? plan.sourceColors : kGrayRamp.data(), sourceCount, palette, count);
  } else {
    plan.matcher.setPalette({palette, count});
  }
}

color::Packing packingOf(RowFormat format) {
  // PIXORDER_WIDE_RGB counts as blue first, because such rows are turned into BGR before they are
  // unpacked and out of it after they are packed.
  return {color::storedBits(format.bits), format.order != PIXORDER_BGR && format.order != PIXORDER_WIDE_RGB};
}

// The order matters: the source colours and hasDestinationRange decide the bit counts, and the
// tables need the kinds, packings and source colours.
void prepare(const RowConversion& c, RowPlan& plan) {
  plan.sourceKind = kindOf(c.source);
  plan.destinationKind = kindOf(c.destination);
  plan.from = packingOf(c.source);
  plan.to = packingOf(c.destination);
  // From PIXORDER_WIDE_RGB to itself neither flag is set, and just the depth changes.
  plan.leavesWideRgb = c.source.order == PIXORDER_WIDE_RGB && c.destination.order != PIXORDER_WIDE_RGB;
  plan.entersWideRgb = c.source.order != PIXORDER_WIDE_RGB && c.destination.order == PIXORDER_WIDE_RGB;
  plan.sourceColors = sourceColorsOf(c);
  plan.hasDestinationRange = c.flags == CVT_DST_RANGE;
  if (plan.sourceKind == PixelKind::deepGray) {
    plan.taken = rangeOf(c, CVT_SRC_RANGE, c.source.bits, mostBitsTaken(c, plan));
  }
  if (plan.destinationKind == PixelKind::deepGray) {
    plan.placed = rangeOf(c, CVT_DST_RANGE, c.destination.bits, mostBitsPlaced(c, plan));
  }
  prepareTables(c, plan);
}

}  // namespace

// settle() edits the by-value argument, so prepare() in the body sees the cleared flags.
RowConverter::RowConverter(RowConversion conversion, platform::SimdLevel simd) : status_(settle(conversion)) {
  plan_.simd = simd;
  if (status_ == SUCCESS) prepare(conversion, plan_);
}

int32_t RowConverter::convert(uint8_t* row, uint32_t width) {
  if (status_ != SUCCESS) return status_;
  switch (plan_.sourceKind) {
    case PixelKind::grayBytes:
    case PixelKind::indices: color::convertFromIndices(plan_, row, width); break;
    case PixelKind::deepGray: color::convertFromDeepGray(plan_, row, width); break;
    case PixelKind::colors: color::convertFromColors(plan_, row, width); break;
  }
  return SUCCESS;
}

}  // namespace vexo
