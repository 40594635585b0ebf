/*
 * Turns TLM entries into tile-part positions by walking the codestream beside them: each entry
 * must match the SOT at the current position before its length leads to the next. One mismatch
 * discards the whole index. j2kTakeTileParts then hands out a tile's positions once.
 */
#include "j2k/codestream/tile_part_index.h"

#include "j2k/params/segments.h"
#include "platform/bytes.h"

namespace vexo::j2k {
namespace {

// The reader is a copy, so the caller's own stays at the SOT.
bool beginsWithTilePart(ByteReader bytes, int tile, uint32_t length) {
  return length >= kSotBytes && length <= bytes.remaining() && bytes.big<uint16_t>() == kSot &&
         bytes.big<uint16_t>() == kSotBytes - kMarkerBytes && bytes.big<uint16_t>() == tile &&
         bytes.big<uint32_t>() == length;
}

}  // namespace

void j2kInsertMarkerSorted(MarkerList& list, std::span<const uint8_t> fields) {
  if (!fields.empty()) list.emplace(fields.front(), fields.subspan(1));
}

TilePartIndex j2kParseTlm(const MarkerList& segments, std::span<const uint8_t> source, size_t firstPosition) {
  TilePartIndex index;
  ByteReader rest(source.subspan(firstPosition));
  // Outlives each segment, so that entries without a tile number count on from 0 across segments.
  int tile = -1;
  for (const auto& [place, fields] : segments) {
    ByteReader entries(fields);
    const int layout = entries.byte(), tileBytes = (layout & ~kStlmWideLengths) >> kStlmTileBytesShift;
    while (!entries.atEnd()) {
      tile = tileBytes == 0 ? tile + 1 : tileBytes == 1 ? entries.byte() : entries.big<uint16_t>();
      const uint32_t length = layout & kStlmWideLengths ? entries.big<uint32_t>() : entries.big<uint16_t>();
      if (entries.failed() || !beginsWithTilePart(rest, tile, length)) return {};
      index.emplace(tile, source.size() - rest.remaining());
      rest.skip(length);
    }
  }
  return rest.big<uint16_t>() == kEoc ? index : TilePartIndex{};
}

std::vector<size_t> j2kTakeTileParts(TilePartIndex& index, int tile) {
  std::vector<size_t> positions;
  // Equal keys keep their insertion order, so the positions come out in codestream order.
  for (auto [at, end] = index.equal_range(tile); at != end; at = index.erase(at)) positions.push_back(at->second);
  return positions;
}

}  // namespace vexo::j2k
