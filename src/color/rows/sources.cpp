/*
 * Runs a prepared plan over one row, in place. Each entry function serves one family of sources
 * and chooses by the destination's kind, either a routine for whole bytes that takes the SIMD
 * level, or a PixelWalk with a rule for each pixel. The tables and bit ranges must already be in
 * the plan. Some paths leave the row alone where depth and values already agree.
 */
#include <algorithm>

#include "color/rows/direct_paths.h"
#include "color/rows/levels.h"
#include "color/rows/row_plan.h"
#include "kernel/palette/wide_rgb.h"

namespace vexo::color {
namespace {

bool hasByteChannels(Packing packing) { return packing.bits == 24 || packing.bits == 32; }

void mapBytes(const RowPlan& plan, uint8_t* row, uint32_t width) {
  if (plan.mapIsIdentity) return;
  std::transform(row, row + width, row, [map = plan.map.data()](uint8_t value) { return map[value]; });
}

void convertThroughLut(RowPlan& plan, const PixelWalk& walk) {
  // valueOf gives the index into the LUT, which therefore needs an entry for every value the taken
  // range can hold.
  const auto entry = [lut = plan.sourceColors, taken = plan.taken](Sample s) { return lut[taken.valueOf(s)]; };
  const BitRange placed = plan.placed;
  switch (plan.destinationKind) {
    case PixelKind::grayBytes: return walk.apply<Sample, Sample>([&](Sample s) { return grayOf(entry(s)); });
    case PixelKind::indices:
      return walk.apply<Sample, Sample>([&](Sample s) { return plan.matcher.nearest(entry(s)); });
    case PixelKind::deepGray:
      // The entry's gray is an 8-bit level, and is stretched when more than eight bits are to be
      // filled.
      return walk.apply<Sample, Sample>([&](Sample s) { return placeScaled(placed, grayOf(entry(s))); });
    case PixelKind::colors: return walk.apply<Sample, Color>([&](Sample s) { return Color::of(entry(s)); });
  }
}

void convertGrayToGray(const RowPlan& plan, const PixelWalk& walk) {
  const BitRange taken = plan.taken;
  const BitRange placed = plan.placed;
  if (plan.hasDestinationRange) {
    // The sample's own depth tells where its top bits are, so the source is taken whole here.
    walk.apply<Sample, Sample>([&](Sample s) { return placeTopBits(placed, s, walk.from.bits); });
  } else if (walk.from.bits != walk.to.bits || taken.count != walk.from.bits) {
    // Within 12 bits the significant bits only move down.
    const uint32_t full = walk.from.bits == 12 && walk.to.bits == 12 ? taken.mask : fullScale(walk.to.bits);
    // Eight significant bits within 12-bit rows have a mask of 255 and stay 0 to 255; towards 16
    // bits they are stretched to the full scale. At equal depths with the whole sample taken,
    // nothing needs doing.
    walk.apply<Sample, Sample>([&](Sample s) { return levelIn(taken, s, full); });
  }
}

void convertGrayToBytes(const RowPlan& plan, const PixelWalk& walk) {
  const BitRange taken = plan.taken;
  const bool mapped = plan.destinationKind == PixelKind::indices;
  // Eight bits out of a word are already a level of 0 to 255, so a shift is enough and no scaling
  // is needed.
  if (walk.from.bits == 16 && walk.to.bits == 8 && taken.count == 8) {
    narrowWords({walk.destination, walk.width, plan.simd}, taken.shift);
    // The levels now lie one to a byte at the start of the row, so the map can run over them in a
    // second pass.
    if (mapped) mapBytes(plan, walk.destination, walk.width);
  } else {
    walk.apply<Sample, Sample>([&](Sample s) {
      // The full scale of 255 keeps the level inside the 256 entries of the map.
      const uint32_t level = levelIn(taken, s, UINT8_MAX);
      return mapped ? plan.map[level] : level;
    });
  }
}

void convertGrayToColors(const RowPlan& plan, const PixelWalk& walk) {
  const BitRange taken = plan.taken;
  if (walk.to.bits >= 48) {
    walk.apply<Sample, Color>([&](Sample s) { return Color::gray(levelIn(taken, s, UINT16_MAX)); });
  } else {
    // Going through 8 bits first gives shallower colours the same levels as gray bytes; widening
    // then puts the level in the high byte, where packing looks for it.
    walk.apply<Sample, Color>([&](Sample s) { return Color::gray(widenByte(levelIn(taken, s, UINT8_MAX))); });
  }
}

void convertColorsToDeepGray(const RowPlan& plan, const PixelWalk& walk) {
  const BitRange placed = plan.placed;
  if (walk.from.bits >= 48) {
    // Deep colours are weighed at 16 bits, and the result's top bits are placed. Shallower ones
    // are weighed as 8-bit entries.
    walk.apply<Color, Sample>([&](Color c) { return placeTopBits(placed, grayOf(c.red, c.green, c.blue), 16); });
  } else {
    walk.apply<Color, Sample>([&](Color c) { return placeLevel(placed, grayOf(c.entry())); });
  }
}

void convertColorsToColors(const RowPlan& plan, const PixelWalk& walk) {
  const bool swap = walk.from.redFirst != walk.to.redFirst;
  if (hasByteChannels(walk.from) && hasByteChannels(walk.to)) {
    reorderBytes({walk.destination, walk.width, plan.simd}, walk.from.bits, walk.to.bits, swap);
  } else if (walk.from.bits == 64 && walk.to.bits == 16) {
    // The fourth channel is cleared here, so the top bit of the 5-5-5 word is 0. From 32 bits the
    // walk below keeps it: a fourth byte of 128 or more sets that bit.
    walk.apply<Color, Color>([](Color c) { return Color{c.blue, c.green, c.red, 0}; });
  } else if (swap || walk.from.bits != walk.to.bits) {
    // The rule changes nothing, since unpacking and packing already change depth and order.
    walk.apply<Color, Color>([](Color c) { return c; });
  }
}

}  // namespace

void convertFromIndices(const RowPlan& plan, uint8_t* row, uint32_t width) {
  const PixelWalk walk = plan.walk(row, width);
  if (plan.destinationKind == PixelKind::deepGray) {
    // The map holds gray levels here, and placeLevel puts them into the destination's bits.
    walk.apply<Sample, Sample>([&](Sample i) { return placeLevel(plan.placed, plan.map[i]); });
  } else if (plan.destinationKind == PixelKind::colors) {
    if (plan.from.bits == 8 && hasByteChannels(plan.to)) {
      expandIndices({row, width, plan.simd}, plan.sourceColors, plan.to.bits, plan.to.redFirst);
    } else {
      walk.apply<Sample, Color>([&](Sample i) { return Color::of(plan.sourceColors[i]); });
    }
  } else if (plan.from.bits == 8 && plan.to.bits == 8) {
    mapBytes(plan, row, width);
  } else if (plan.from.bits != plan.to.bits || !plan.mapIsIdentity) {
    // An identity map saves the walk at equal depths, but 4 to 8 bits must still be repacked.
    walk.apply<Sample, Sample>([&](Sample i) { return plan.map[i]; });
  }
}

void convertFromDeepGray(RowPlan& plan, uint8_t* row, uint32_t width) {
  const PixelWalk walk = plan.walk(row, width);
  // A plan with source colours has a LUT to go through, whatever the destination.
  if (plan.sourceColors) return convertThroughLut(plan, walk);
  switch (plan.destinationKind) {
    case PixelKind::grayBytes:
    case PixelKind::indices: return convertGrayToBytes(plan, walk);
    case PixelKind::deepGray: return convertGrayToGray(plan, walk);
    case PixelKind::colors: return convertGrayToColors(plan, walk);
  }
}

void convertFromColors(RowPlan& plan, uint8_t* row, uint32_t width) {
  const PixelWalk walk = plan.walk(row, width);
  auto* words = reinterpret_cast<uint16_t*>(row);
  // Must come before the pixels are read, as plan.from describes the row as BGR. The walk made
  // above holds just pointers and sees the changed row.
  if (plan.leavesWideRgb) plan.from.bits == 24 ? clrWideRgbToBgr8(row, width) : clrWideRgbToBgr16(words, width);
  switch (plan.destinationKind) {
    case PixelKind::grayBytes:
      if (hasByteChannels(plan.from)) return weighBytes({row, width, plan.simd}, plan.from.bits, plan.from.redFirst);
      return walk.apply<Color, Sample>([](Color c) { return grayOf(c.entry()); });
    case PixelKind::indices:
      if (plan.matcher.isGrayRamp() && hasByteChannels(plan.from)) {
        // No channel order is passed, unlike for weighBytes, and no palette search is made.
        return averageBytes({row, width, plan.simd}, plan.from.bits);
      }
      return walk.apply<Color, Sample>([&](Color c) { return plan.matcher.nearest(c.entry()); });
    case PixelKind::deepGray: return convertColorsToDeepGray(plan, walk);
    case PixelKind::colors: convertColorsToColors(plan, walk); break;
  }
  // Reached from colour destinations alone, after the row has been packed as BGR; the other kinds
  // have returned.
  if (plan.entersWideRgb) plan.to.bits == 24 ? clrBgrToWideRgb8(row, width) : clrBgrToWideRgb16(words, width);
}

}  // namespace vexo::color
