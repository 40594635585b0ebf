/*
 * Prepares the choice of a palette entry for a colour. The constructor recognises the built-in
 * palettes and the colour cube, whose indices can be computed, and sets up a table search for the
 * rest. That search uses a list of candidate entries and a table with a cell for each 5-5-5
 * colour.
 */
#include "kernel/palette/quantizer.h"

#include <bit>
#include <cstring>

#include "kernel/palette/color_search.h"

namespace vexo {
namespace {

constexpr uint32_t kSide = Quantizer::kCubeSide;
constexpr uint32_t kCubeColors = kSide * kSide * kSide;
constexpr int32_t kMiddleThreshold = 128;

// The entries after the cube are black.
constexpr std::array<RGBQUAD, kMaxPaletteColors> kCubePalette = [] {
  constexpr uint32_t kStep = Quantizer::kCubeStep;
  std::array<RGBQUAD, kMaxPaletteColors> palette{};
  for (uint32_t i = 0; i < kCubeColors; ++i) {
    palette[i] = rgbQuad(i / (kSide * kSide) * kStep, i / kSide % kSide * kStep, i % kSide * kStep);
  }
  return palette;
}();

bool startsTable(std::span<const RGBQUAD> palette, const RGBQUAD* table) {
  // The fourth byte counts too, so a palette whose flags differ from the built-in one's goes to
  // the table search.
  return std::memcmp(palette.data(), table, palette.size_bytes()) == 0;
}

}  // namespace

std::span<const RGBQUAD> colorCubePalette() { return kCubePalette; }

// Sixteen colours give 4 and seventeen give 5; none or one still gives 1.
uint32_t paletteDepthFor(uint32_t colors) { return std::bit_width(std::max(colors, 2u) - 1); }

// Arithmetic serves only a palette that has every entry which it may choose.
Quantizer::Kind Quantizer::kindOf(std::span<const RGBQUAD> palette) {
  const uint32_t bits = paletteDepthFor(palette.size());
  if (palette.size() == 1u << bits && startsTable(palette, imgGetFixedPalette(bits))) return static_cast<Kind>(bits);
  return palette.size() >= kCubeColors && startsTable(palette, kCubePalette.data()) ? Kind::cube : Kind::table;
}

Quantizer::Quantizer(std::span<const RGBQUAD> palette, uint32_t indexBits, InverseColorTable* lentTable)
    : kind_(lentTable ? Kind::table : kindOf(palette)), table_(lentTable) {
  std::ranges::copy(palette, targetPalette_.begin());

  // The more colours there are, the less an ordered method disturbs each.
  auto damping = static_cast<int32_t>(kind_ == Kind::cube ? kCubeSide : static_cast<uint32_t>(kind_));
  if (kind_ == Kind::table) damping = static_cast<int32_t>(std::clamp(indexBits, 1u, 8u));
  for (int32_t threshold = 0; threshold < std::ssize(orderedOffsets_); ++threshold) {
    // At 8 bits, threshold 0 gives -16, 128 gives 0 and 252 gives 31 - 16 = 15.
    orderedOffsets_[threshold] = static_cast<int16_t>(threshold / damping - kMiddleThreshold / damping);
  }
  if (kind_ != Kind::table) return;

  if (!table_) {
    ownTable_ = std::make_unique<InverseColorTable>();
    table_ = ownTable_.get();
  }
  gatherCandidates(palette, kWithheldEntryFlags);
  // When every entry is withheld, all become candidates, so that there is something to choose.
  if (candidateCount_ == 0) gatherCandidates(palette, 0);
  // An entry's own colour maps to it, even where another entry is nearer to the corner of its cell.
  for (uint32_t position = 0; position < candidateCount_; ++position) {
    uint32_t& cell = table_->cells[InverseColorTable::keyOf(candidates_[position])];
    // Filled cells are kept, so a lent table must be all zero or come from the same candidates.
    if (cell == 0) cell = 1 + position;
  }
}

void Quantizer::gatherCandidates(std::span<const RGBQUAD> palette, uint8_t withheldFlags) {
  for (size_t index = 0; index < palette.size(); ++index) {
    if (palette[index].rgbReserved & withheldFlags) continue;
    candidates_[candidateCount_] = palette[index];
    // Keeps the palette index, which differs from the position once an entry has been left out.
    candidates_[candidateCount_++].rgbReserved = static_cast<uint8_t>(index);
  }
}

uint32_t Quantizer::nearestToCell(RGBQUAD color) const {
  // Every colour of a cell searches from the same corner, red 200 to 207 as 200, so the answer
  // does not depend on which came first.
  constexpr uint8_t kCorner = 0xF8;
  return imgFindNearestColor(candidates_.data(), candidateCount_, color.rgbRed & kCorner, color.rgbGreen & kCorner,
                             color.rgbBlue & kCorner);
}

}  // namespace vexo
