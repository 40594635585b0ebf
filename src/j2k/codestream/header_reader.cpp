// Reads the main header and the tile-parts' headers.
#include <algorithm>
#include <optional>
#include <utility>

#include "j2k/codestream/codestream.h"
#include "j2k/params/segments.h"

namespace vexo::j2k {
namespace {

// Walks a codestream's markers and sorts what they carry. Creating an input takes SOC and SIZ,
// sets the codestream up and reads the main header as far as the first SOT or EOC, which stays
// unread. Tile-parts are read later, when a tile asks for them: each one's parameters, packed
// headers and packet lengths go to the tile that its SOT names, and its body is queued for the
// packet reader. `input.rest` marks the furthest point read, and `input.ended` with `input.status`
// stops the reading for every tile.
struct MarkerSegment {
  uint16_t code = 0;
  std::span<const uint8_t> fields;
};

// Nothing at a byte that begins no marker or a length that no segment has. The source then stays where it is, unless it
// has run out.
std::optional<MarkerSegment> j2kNextMarker(ByteReader& source) {
  // The markers of this range stand alone without a length, so the loop passes over them to the
  // next code.
  constexpr uint16_t kLowestMarker = 0xFF00, kFirstReserved = 0xFF30, kLastReserved = 0xFF3F;
  ByteReader ahead = source;
  MarkerSegment segment;
  do {
    segment.code = ahead.big<uint16_t>();
  } while (segment.code >= kFirstReserved && segment.code <= kLastReserved);

  // Bare markers have no length field. They are given the smallest length, so that their fields
  // come out empty.
  const bool bare = segment.code == kSoc || segment.code == kSod || segment.code == kEoc || segment.code == kEph;
  const int length = bare || segment.code < kLowestMarker ? kLengthBytes : ahead.big<uint16_t>();
  const bool malformed = segment.code < kLowestMarker || length < kLengthBytes ||
                         (segment.code == kSot && length != kSotBytes - kMarkerBytes) ||
                         (segment.code == kSop && length != kSopBytes - kMarkerBytes);
  // Damage leaves the source in place, whereas running out moves it on. Callers tell the two apart
  // with `atEnd()`.
  if (malformed && !ahead.failed()) return std::nullopt;
  if (!malformed) segment.fields = ahead.take(length - kLengthBytes);
  source = ahead;
  return source.failed() ? std::nullopt : std::optional(segment);
}

void append(std::vector<uint8_t>& to, std::span<const uint8_t> bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

void appendAll(std::vector<uint8_t>& to, const MarkerList& segments) {
  for (const auto& [place, bytes] : segments) append(to, bytes);
}

// A marker that the parameters do not know tells nothing that reading needs.
bool storeParameters(J2kCodestream& codestream, const MarkerSegment& segment, int tile, int tilePart) {
  return !j2kIsParamMarker(segment.code) ||
         j2kParamReadSegment(codestream.params, segment.code, segment.fields, tile, tilePart);
}

void readComment(J2kCodestream& codestream, ByteReader fields) {
  const auto kind = static_cast<CommentKind>(fields.big<uint16_t>());
  if (kind <= CommentKind::text && !fields.atEnd()) {
    j2kSetCommentData(j2kAppendComment(codestream), fields.rest(), kind);
  }
}

// A header that is cut short still succeeds, with the parameters read up to there. The steps after
// the loop are then left out.
int32_t j2kReadMainHeader(J2kCodestream& codestream) {
  CodestreamInput& input = *codestream.input;
  // PPM and TLM segments carry their own place in the order, so they are collected first and
  // joined after the loop.
  MarkerList packedHeaders, tilePartLengths;
  while (true) {
    const ByteReader before = input.rest;
    const std::optional<MarkerSegment> segment = j2kNextMarker(input.rest);
    if (!segment) return input.rest.atEnd() ? SUCCESS : ERR_J2K_INTERNAL;
    if (segment->code == kSot || segment->code == kEoc) {
      // Puts the marker back, since j2kReadTilePart expects to find the SOT itself.
      input.rest = before;
      break;
    }
    if (segment->code == kCom) readComment(codestream, ByteReader(segment->fields));
    if (segment->code == kPpm) j2kInsertMarkerSorted(packedHeaders, segment->fields);
    if (segment->code == kTlm) j2kInsertMarkerSorted(tilePartLengths, segment->fields);
    if (!storeParameters(codestream, *segment, kMainHeader, 0)) return ERR_J2K_MARKER;
  }

  input.packed.present = !packedHeaders.empty();
  appendAll(input.packed.bytes, packedHeaders);
  // Packed headers can be dealt out only in the order of the tile-parts.
  if (input.packed.present) return SUCCESS;
  // The last argument is the offset of the first tile-part, from which the lengths in TLM add up
  // to positions.
  input.tilePartIndex = j2kParseTlm(tilePartLengths, input.source, input.source.size() - input.rest.remaining());
  input.indexed = !input.tilePartIndex.empty();
  return SUCCESS;
}

// The next tile-part's share of the main header's packed packet headers.
std::span<const uint8_t> j2kCopyPackedHeaders(CodestreamInput& input) {
  // Each share begins with its length in four bytes. Shares lie in tile-part order, so this has to
  // be called once for each tile-part as it comes.
  ByteReader rest = input.packed.rest();
  const std::span<const uint8_t> share = rest.take(rest.big<uint32_t>());
  input.packed.takeUpTo(rest);
  return share;
}

// From after SOT to the end of the tile-part. A part that is cut short within its header has no body.
int32_t readTilePartContents(J2kTile& tile, ByteReader& part) {
  TileInput& input = tile.input;
  MarkerList packedHeaders, packetLengths;
  for (std::optional<MarkerSegment> segment; !segment || segment->code != kSod;) {
    segment = j2kNextMarker(part);
    if (!segment) return part.atEnd() ? SUCCESS : ERR_J2K_INTERNAL;
    if (segment->code == kPlt) j2kInsertMarkerSorted(packetLengths, segment->fields);
    if (segment->code == kPpt) j2kInsertMarkerSorted(packedHeaders, segment->fields);
    // `tile.tileParts` still is this part's own number here, because the caller raises it
    // afterwards.
    if (!storeParameters(*tile.codestream, *segment, tile.index, tile.tileParts)) return ERR_J2K_MARKER;
  }
  // Once one tile-part has PPT, the packet headers of the whole tile are taken from the packed
  // bytes.
  input.packed.present |= !packedHeaders.empty();
  appendAll(input.packed.bytes, packedHeaders);
  for (const auto& [place, groups] : packetLengths) j2kPacketLengthIndexLoad(input.packetLengths, groups);
  j2kPacketLengthIndexFinish(input.packetLengths, part.remaining());
  // The reader now stands just after SOD, so what is left of it is the body.
  input.allBodies.push_back(part);
  return SUCCESS;
}

// A length of 0 runs to the end of the codestream, and so does one that a cut has made too long.
ByteReader takeTilePart(ByteReader& source, uint32_t length) {
  size_t size = source.remaining();
  if (length != 0) {
    // The length counts from the start of SOT, which has been read already: 100 leaves 88 bytes.
    // The caller has refused lengths from 1 up to just below the size of SOT, so the difference
    // can't wrap.
    size = std::min<size_t>(size, length - kSotBytes);
  } else if (size >= kMarkerBytes && loadBig<uint16_t>(&source.rest()[size - kMarkerBytes]) == kEoc) {
    // An EOC at the very end belongs to the codestream and not to the last body.
    size -= kMarkerBytes;
  }
  return ByteReader(source.take(size));
}

int32_t j2kReadTilePart(J2kCodestream& codestream, ByteReader& source) {
  CodestreamInput& input = *codestream.input;
  const std::optional<MarkerSegment> sot = j2kNextMarker(source);
  if (!sot || sot->code != kSot) {
    // EOC or the end of the bytes is the normal end; anything else in place of SOT is an error.
    input.ended = true;
    return (sot ? sot->code == kEoc : source.atEnd()) ? SUCCESS : ERR_J2K_INTERNAL;
  }
  ByteReader fields(sot->fields);
  const int index = fields.big<uint16_t>();
  const auto length = fields.big<uint32_t>();
  const int partIndex = fields.byte(), announced = fields.byte();
  if (index >= std::ssize(codestream.tiles) || (length != 0 && length < kSotBytes)) return ERR_J2K_OPTIONS;
  ByteReader part = takeTilePart(source, length);
  // The share is taken before the tile is checked, so that a refused tile-part still uses up its
  // own.
  const std::span<const uint8_t> packedHeaders = j2kCopyPackedHeaders(input);
  ++codestream.tileParts;

  // A tile that has been built has had all the tile-parts that it announced.
  if (codestream.tiles[index].finished) return ERR_J2K_OPTIONS;
  J2kTile& tile = j2kInitTile(codestream, index);
  // 0 until some tile-part announces a number. A part may leave its own at 0, but two that differ
  // are refused.
  int& expected = tile.input.announcedParts;
  if (tile.built || partIndex != tile.tileParts || (announced != 0 && expected != 0 && announced != expected)) {
    return ERR_J2K_OPTIONS;
  }
  expected = std::max(expected, announced);
  // Set even if the share is empty, as the packet headers must not be looked for in the body then.
  tile.input.packed.present |= input.packed.present;
  append(tile.input.packed.bytes, packedHeaders);
  const int32_t code = readTilePartContents(tile, part);
  ++tile.tileParts;
  return code;
}

}  // namespace

void j2kPacketLengthIndexLoad(J2kPacketLengthIndex& index, std::span<const uint8_t> groups) {
  for (const uint8_t group : groups) {
    // Seven bits come from each byte, and the high bit says that more follow: 0x81 0x00 gives 1 <<
    // 7 | 0 = 128. `partial` outlives the call, so a length may run on into the next segment.
    index.partial = index.partial << kLengthGroupBits | group % kMoreLengthGroups;
    index.disabled |= index.partial > UINT32_MAX;
    if (group >= kMoreLengthGroups) continue;
    index.lengths.push_back(static_cast<uint32_t>(index.partial));
    index.sum += std::exchange(index.partial, 0);
  }
}

void j2kPacketLengthIndexFinish(J2kPacketLengthIndex& index, size_t bodyLength) {
  // The lengths of a tile-part must add up to its body. Without PLT the sum is 0, which disables
  // the index unless the body is empty too. One mismatch disables it for the whole tile, as
  // lengths are looked up by packet number across tile-parts.
  index.disabled |= std::exchange(index.sum, 0) != bodyLength;
}

void j2kReadTileParts(J2kTile& tile) {
  CodestreamInput& input = *tile.codestream->input;
  const auto readFrom = [&](ByteReader source) {
    input.status = j2kReadTilePart(*tile.codestream, source);
    input.ended |= input.status != SUCCESS;
    // An indexed read may lie before `rest`, which moves forward only.
    if (source.remaining() < input.rest.remaining()) input.rest = source;
  };
  // The positions are taken out of the tile, so a second call does not read the same tile-parts
  // again.
  for (const size_t position : std::exchange(tile.input.positions, {})) {
    if (!input.ended) readFrom(ByteReader(input.source.subspan(position)));
  }
  // While no number is announced, reading goes on to the end. Parts of other tiles met on the way
  // are recorded in those tiles.
  const auto whole = [&] { return tile.input.announcedParts > 0 && tile.tileParts >= tile.input.announcedParts; };
  while (!input.indexed && !input.ended && !whole()) readFrom(input.rest);
}

int32_t j2kCreateCodestreamInput(CodestreamHandle& handle, std::span<const uint8_t> source) {
  handle = std::make_unique<J2kCodestream>();
  CodestreamInput& input = handle->input.emplace(CodestreamInput{source, ByteReader(source)});
  if (input.rest.big<uint16_t>() != kSoc) return ERR_J2K_NO_SOC;
  const std::optional<MarkerSegment> siz = j2kNextMarker(input.rest);
  // SIZ has to follow SOC at once, because the setup needs its values before any other segment is
  // stored.
  if (!siz || siz->code != kSiz || !storeParameters(*handle, *siz, kMainHeader, 0)) return ERR_J2K_MARKER;
  if (const int32_t code = j2kSetupCodestream(*handle); code != SUCCESS) return code;
  return j2kReadMainHeader(*handle);
}

}  // namespace vexo::j2k
