// Where the main header's TLM segments say that the tile-parts lie, so that a reading can go straight to a tile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace vexo::j2k {

// A series of segments whose first byte is their place in it: by that place, the bytes that follow.
using MarkerList = std::multimap<uint8_t, std::span<const uint8_t>>;

// By tile, the positions of its SOT markers in the order of the codestream.
using TilePartIndex = std::multimap<int, size_t>;

void j2kInsertMarkerSorted(MarkerList& list, std::span<const uint8_t> fields);

// The index is only a short cut, so it is empty unless its entries match every SOT from the first one up to EOC.
TilePartIndex j2kParseTlm(const MarkerList& segments, std::span<const uint8_t> source, size_t firstPosition);

// Removes the tile's entries from the index.
std::vector<size_t> j2kTakeTileParts(TilePartIndex& index, int tile);

}  // namespace vexo::j2k
