// Quantisation and Huffman tables as a stream carries them, and the ones that are built in.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vexo::jpeg {

inline constexpr uint32_t kBlockSide = 8;
inline constexpr uint32_t kBlockSize = 64;
inline constexpr uint32_t kMaxComponents = 4;
inline constexpr uint32_t kMaxCodeLength = 16;
inline constexpr uint32_t kMaxCategory = 16;
inline constexpr uint32_t kSymbolCount = 256;  // a Huffman table codes bytes
inline constexpr uint8_t kEndOfBlock = 0x00;
inline constexpr uint8_t kZeroRun = 0xF0;
inline constexpr uint32_t kZeroRunLength = 16;  // the zeros that kZeroRun stands for

// An AC symbol: the zeros before a value in the high four bits, the value's category in the low four (T.81 F.1.2.2).
constexpr uint32_t runSizeSymbol(uint32_t run, uint32_t category) { return 16 * run + category; }
constexpr uint32_t runOf(uint32_t symbol) { return symbol / 16; }
constexpr uint32_t categoryOf(uint32_t symbol) { return symbol % 16; }

template <class Value>
using PerComponent = std::array<Value, kMaxComponents>;

// The row-major position of each zigzag position (T.81 Figure A.6).
inline constexpr std::array<uint8_t, kBlockSize> kNaturalOrder{
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A base table is in row-major order. A scaled table, like one from a stream, is in zigzag order.
using QuantTable = std::array<uint16_t, kBlockSize>;
inline constexpr uint16_t kMaxQuantStep = 32767;

// In DHT form. Symbols past the last are zero, so that equal tables compare equal.
struct HuffmanTable {
  std::array<uint8_t, kMaxCodeLength> counts{};
  std::array<uint8_t, kSymbolCount> symbols{};

  bool operator==(const HuffmanTable&) const = default;
};

enum class TableClass { dc, ac };

struct HuffmanCode {
  uint16_t code = 0;
  uint8_t length = 0;  // 0 for a symbol that has no code
};

struct PresetTables {
  const QuantTable* quant = nullptr;
  const HuffmanTable* dc = nullptr;
  const HuffmanTable* ac = nullptr;
};

// T.81 Annex K.
extern const PresetTables kLuminanceTables;
extern const PresetTables kChrominanceTables;

// The tables of a colour mode's components. Lossless modes have DC tables only.
int32_t jpgGetPresetTables(uint32_t colourMode, PerComponent<PresetTables>& tables);

// Factor 50 keeps the base values. No step is finer than 2.
int32_t jpgScaleQuantTable(const QuantTable& base, uint32_t factor, QuantTable& scaled);

uint32_t jpgCountHuffmanSymbols(const HuffmanTable& table);

// Whether the symbols fit the class and the counts describe a prefix code.
bool isWellFormed(const HuffmanTable& table, TableClass tableClass);

// The codes of a well-formed table's symbols, in the order of its symbol list (T.81 Annex C).
std::array<HuffmanCode, kSymbolCount> jpgBuildHuffmanCodes(const HuffmanTable& table);

// Numbers the tables of the given components from 0 in order of first use; equal tables share a number.
template <class Table>
PerComponent<uint8_t> jpgDistinctTables(const PerComponent<Table>& tables, std::span<const uint8_t> components) {
  PerComponent<uint8_t> ids{};
  uint8_t next = 0;
  for (const uint8_t component : components) {
    const uint8_t* first = components.data();
    while (tables[*first] != tables[component]) ++first;
    ids[component] = *first == component ? next++ : ids[*first];
  }
  return ids;
}

}  // namespace vexo::jpeg
