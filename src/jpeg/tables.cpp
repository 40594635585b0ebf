#include "jpeg/tables.h"

#include <algorithm>
#include <initializer_list>
#include <numeric>

#include "jpeg/colour_modes.h"
#include "platform/result.h"

namespace vexo::jpeg {
namespace {

using CodeCounts = std::array<uint8_t, kMaxCodeLength>;

// clang-format off
constexpr QuantTable kLuminanceSteps{
    16, 11, 10, 16,  24,  40,  51,  61,
    12, 12, 14, 19,  26,  58,  60,  55,
    14, 13, 16, 24,  40,  57,  69,  56,
    14, 17, 22, 29,  51,  87,  80,  62,
    18, 22, 37, 56,  68, 109, 103,  77,
    24, 35, 55, 64,  81, 104, 113,  92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103,  99};

constexpr QuantTable kChrominanceSteps{
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99};
// clang-format on

// A table whose symbols are the categories in rising order.
constexpr HuffmanTable categoryTable(const CodeCounts& counts) {
  HuffmanTable table{counts, {}};
  std::iota(table.symbols.begin(), table.symbols.begin() + std::accumulate(counts.begin(), counts.end(), 0), 0);
  return table;
}

// An AC table of Annex K lists its short codes' symbols first. All other runs and sizes follow in rising order.
constexpr HuffmanTable runSizeTable(const CodeCounts& counts, std::initializer_list<uint8_t> shortCoded,
                                    uint32_t largestSize) {
  constexpr uint32_t kLargestBaselineSize = 10;
  HuffmanTable table{counts, {}};
  auto next = std::copy(shortCoded.begin(), shortCoded.end(), table.symbols.begin());
  const auto appendSizes = [&](uint32_t first, uint32_t last) {
    for (uint32_t symbol = 0; symbol < kSymbolCount; ++symbol) {
      const bool listed = std::find(shortCoded.begin(), shortCoded.end(), symbol) != shortCoded.end();
      if (categoryOf(symbol) >= first && categoryOf(symbol) <= last && !listed) *next++ = static_cast<uint8_t>(symbol);
    }
  };
  appendSizes(1, kLargestBaselineSize);
  appendSizes(kLargestBaselineSize + 1, largestSize);
  return table;
}

constexpr HuffmanTable luminanceAcTable(const CodeCounts& counts, uint32_t largestSize) {
  return runSizeTable(counts, {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13,
                               0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42,
                               0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82},
                      largestSize);
}

constexpr HuffmanTable kLuminanceDc = categoryTable({0, 1, 5, 1, 1, 1, 1, 1, 1});
constexpr HuffmanTable kChrominanceDc = categoryTable({0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1});
constexpr HuffmanTable kLuminanceAc = luminanceAcTable({0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125}, 10);
constexpr HuffmanTable kChrominanceAc =
    runSizeTable({0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 119},
                 {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
                  0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33,
                  0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1},
                 10);

// Category 16 exists only in lossless coding, and readers refuse a DCT stream whose DC table names it.
constexpr HuffmanTable kDc12 = categoryTable({0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
constexpr HuffmanTable kAc12 = luminanceAcTable({0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 2, 3, 2, 0, 0, 191}, 14);

constexpr HuffmanTable kLossless8 = categoryTable({0, 1, 5, 1, 1, 1});
constexpr HuffmanTable kLossless12 = categoryTable({0, 1, 5, 1, 1, 1, 1, 1, 1, 1});
constexpr HuffmanTable kLossless16 = categoryTable({0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});

}  // namespace

constexpr PresetTables kLuminanceTables{&kLuminanceSteps, &kLuminanceDc, &kLuminanceAc};
constexpr PresetTables kChrominanceTables{&kChrominanceSteps, &kChrominanceDc, &kChrominanceAc};

int32_t jpgGetPresetTables(uint32_t colourMode, PerComponent<PresetTables>& tables) {
  if (colourMode >= JPG_MODE_COUNT) return ERR_CODEC_FORMAT;
  switch (colourMode) {
    case JPG_MODE_GRAY12: tables.fill({&kLuminanceSteps, &kDc12, &kAc12}); break;
    case JPG_MODE_LOSSLESS8:
    case JPG_MODE_LOSSLESS_RGB: tables.fill({.dc = &kLossless8}); break;
    case JPG_MODE_LOSSLESS12: tables.fill({.dc = &kLossless12}); break;
    case JPG_MODE_LOSSLESS16: tables.fill({.dc = &kLossless16}); break;
    default: tables = {kLuminanceTables, kChrominanceTables, kChrominanceTables, kLuminanceTables};
  }
  return 0;
}

int32_t jpgScaleQuantTable(const QuantTable& base, uint32_t factor, QuantTable& scaled) {
  constexpr uint32_t kNeutralFactor = 50, kLargestFactor = 255, kFinestStep = 2;
  if (factor == 0 || factor > kLargestFactor) return ERR_QUALITY_FACTOR;
  for (uint32_t i = 0; i < kBlockSize; ++i) {
    const uint32_t step = base[kNaturalOrder[i]] * factor / kNeutralFactor;
    scaled[i] = static_cast<uint16_t>(std::clamp<uint32_t>(step, kFinestStep, kMaxQuantStep));
  }
  return 0;
}

uint32_t jpgCountHuffmanSymbols(const HuffmanTable& table) {
  return std::accumulate(table.counts.begin(), table.counts.end(), 0u);
}

bool isWellFormed(const HuffmanTable& table, TableClass tableClass) {
  const uint32_t count = jpgCountHuffmanSymbols(table);
  if (count > (tableClass == TableClass::dc ? kMaxCategory + 1 : table.symbols.size())) return false;
  if (tableClass == TableClass::dc && std::ranges::max(table.symbols) > kMaxCategory) return false;
  uint32_t codeSpace = 0;
  for (const uint8_t codes : table.counts) codeSpace = 2 * codeSpace + codes;
  return codeSpace <= 1u << kMaxCodeLength;
}

std::array<HuffmanCode, kSymbolCount> jpgBuildHuffmanCodes(const HuffmanTable& table) {
  std::array<HuffmanCode, kSymbolCount> codes;
  uint32_t index = 0, code = 0;
  for (uint32_t length = 1; length <= kMaxCodeLength; ++length, code *= 2) {
    for (uint32_t i = 0; i < table.counts[length - 1]; ++i) {
      codes[index++] = {static_cast<uint16_t>(code++), static_cast<uint8_t>(length)};
    }
  }
  return codes;
}

}  // namespace vexo::jpeg
