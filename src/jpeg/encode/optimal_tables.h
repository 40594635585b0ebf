// Huffman tables that are fitted to the symbols of one scan.
#pragma once

#include <array>
#include <cstdint>

#include "jpeg/tables.h"

namespace vexo::jpeg {

using SymbolCounts = std::array<uint32_t, kSymbolCount>;

// Makes room for more counting. A symbol that was used stays in use.
void jpgHalveStatistics(SymbolCounts& counts);

// No code is longer than 16 bits or made of ones only. ERR_HUFFMAN_TABLE when more than 254 symbols are in use.
int32_t jpgBuildOptimalTable(const SymbolCounts& counts, HuffmanTable& table);

}  // namespace vexo::jpeg
