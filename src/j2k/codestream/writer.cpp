// Writes the main header and the tile-parts.
#include <algorithm>
#include <utility>
#include <vector>

#include "j2k/codestream/flush.h"
#include "j2k/params/segments.h"

namespace vexo::j2k {
namespace {

struct ReadyPacket {
  J2kPrecinct* precinct;
  int layer;
  int64_t size;
};

// Null while some of its blocks have not come.
J2kPrecinct* completePrecinctOf(const Packet& packet) {
  J2kPrecinct* precinct = packet.resolution->slots[packet.precinct].precinct.get();
  return precinct && precinct->blocksToCome == 0 ? precinct : nullptr;
}

bool breaksTilePart(const J2kTile& tile, const ReadyPacket& first, const Packet& packet) {
  const J2kResolution& resolution = *first.precinct->resolution;
  const int changes = (packet.resolution->level != resolution.level ? kBreakAtResolution : 0) |
                      (packet.layer != first.layer ? kBreakAtLayer : 0) |
                      (packet.resolution->component != resolution.component ? kBreakAtComponent : 0);
  return (changes & tile.tilePartBreaks) != 0;
}

// Takes the packets of the tile's next tile-part, the `tilePart`-th, from its sequencer. Their sizes are left to the
// caller.
std::vector<ReadyPacket> takeReadyPackets(J2kTile& tile, int tilePart, int32_t& status) {
  std::vector<ReadyPacket> packets;
  while (const std::optional<Packet> packet = j2kNextPacket(tile, tilePart + 1, status)) {
    J2kPrecinct* precinct = completePrecinctOf(*packet);
    if (!precinct || (!packets.empty() && breaksTilePart(tile, packets.front(), *packet))) break;
    packets.push_back({precinct, packet->layer, 0});
    j2kCountPacket(tile, *packet);
  }
  return packets;
}

// Even a tile whose components are all empty needs one tile-part.
bool isDue(const J2kTile& tile, int tilePart, std::span<const ReadyPacket> packets) {
  return !packets.empty() || (tile.precincts == 0 && tilePart == 0);
}

int lengthGroupsOf(int64_t size) {
  int groups = 1;
  while (size >> kLengthGroupBits * groups != 0) ++groups;
  return groups;
}

void putPacketLength(J2kOutput& output, int64_t size, int groups) {
  while (groups-- > 0) {
    output.put((size >> kLengthGroupBits * groups) % kMoreLengthGroups + (groups > 0 ? kMoreLengthGroups : 0), 1);
  }
}

void writePacketLengths(std::span<const ReadyPacket> packets, J2kOutput& output) {
  for (int index = 0; !packets.empty(); ++index) {
    if (index > UINT8_MAX) return output.fail(ERR_J2K_INTERNAL);
    output.putSegment(kPlt, [&] {
      output.put(index, 1);
      for (int room = kMaxSegmentLength - kLengthBytes - 1; !packets.empty(); packets = packets.subspan(1)) {
        const int64_t size = packets.front().size;
        const int groups = lengthGroupsOf(size);
        room -= groups;
        if (room < 0) break;
        putPacketLength(output, size, groups);
      }
    });
  }
}

// Gives the tile-part's length, which has to be known before it is written.
int64_t writeTilePartHeader(J2kTile& tile, std::span<const ReadyPacket> packets, int64_t length, J2kOutput& output) {
  const int64_t start = output.size();
  output.putSegment(kSot, [&] {
    output.put(tile.index, 2);
    output.put(length, 4);
    output.put(tile.tileParts, 1);
    output.put(tile.packetsLeft() ? 0 : tile.tileParts + 1, 1);
  });
  j2kParamWriteSegments(tile.codestream->params, output, tile.index, tile.tileParts);
  if (tile.packetLengths) writePacketLengths(packets, output);
  output.putMarker(kSod);

  length = output.size() - start;
  for (const ReadyPacket& packet : packets) length += packet.size;
  return length;
}

// False when the tile has nothing ready. The tile may be gone afterwards.
bool j2kWriteTilePart(J2kTile& tile) {
  J2kCodestream& codestream = *tile.codestream;
  J2kOutput& output = codestream.output;
  int64_t sequenceNumber = tile.sequencer.state.packetsDone;
  int32_t status = SUCCESS;
  std::vector<ReadyPacket> packets = takeReadyPackets(tile, tile.tileParts, status);
  for (ReadyPacket& packet : packets) {
    if (packet.precinct->plan.empty()) status = ERR_J2K_INTERNAL;
    packet.size = plannedPacketSize(*packet.precinct, packet.layer);
  }
  const bool due = isDue(tile, tile.tileParts, packets);
  output.fail(due && tile.tileParts == kMaxTileParts ? ERR_J2K_INTERNAL : status);
  if (!due || output.status() != SUCCESS) return false;

  // Profile 0 wants the first tile-parts of all tiles first, in order.
  if (codestream.tileParts < std::ssize(codestream.tiles) && tile.index != codestream.tileParts) {
    codestream.breaks(kProfile0);
  }

  J2kOutput sizing;
  const int64_t length = writeTilePartHeader(tile, packets, 0, sizing);
  if (length > UINT32_MAX) output.fail(ERR_J2K_INTERNAL);
  writeTilePartHeader(tile, packets, length, output);
  // A packet's length in PLT counts with the packet, and the rest of the header with the first layer.
  int64_t headerBytes = sizing.size();
  for (const ReadyPacket& packet : packets) {
    j2kWritePacket(*packet.precinct, sequenceNumber++);
    const int64_t bytes = packet.size + packetLengthBytes(tile, packet.size);
    codestream.layers[std::min<size_t>(packet.layer, codestream.layers.size() - 1)].written += bytes;
    headerBytes -= bytes - packet.size;
  }
  codestream.layers.front().written += headerBytes;
  output.fail(j2kRecordTilePart(codestream.params, output, codestream.tileParts, tile.index, length));

  ++tile.tileParts;
  ++codestream.tileParts;
  if (tile.closed && !tile.packetsLeft()) j2kDestroyTile(tile);
  return true;
}

bool isComplete(const TileSlot& slot) {
  return slot.finished || (slot.tile && slot.tile->tileParts > 0 && !slot.tile->packetsLeft());
}

bool hasPacketReady(J2kTile& tile) {
  if (tile.precincts == 0) return tile.tileParts == 0;
  j2kMarkSequencer(tile.sequencer);
  int32_t status = SUCCESS;
  const std::optional<Packet> packet = j2kNextPacket(tile, tile.tileParts + 1, status);
  j2kRewindSequencer(tile.sequencer);
  return packet && completePrecinctOf(*packet);
}

}  // namespace

void j2kWriteMainHeader(J2kCodestream& codestream, J2kOutput& output) {
  output.putMarker(kSoc);
  j2kParamWriteSegments(codestream.params, output, kMainHeader, 0);
  for (const J2kComment& comment : codestream.comments) j2kWriteComment(comment, output);
}

int64_t j2kTilePartHeaderSize(const J2kTile& tile, int tilePart) {
  J2kOutput sizing;
  return kSotBytes + j2kParamWriteSegments(tile.codestream->params, sizing, tile.index, tilePart) + kMarkerBytes;
}

int packetLengthBytes(const J2kTile& tile, int64_t size) { return tile.packetLengths ? lengthGroupsOf(size) : 0; }

TilePartCosts j2kPlanTileParts(J2kCodestream& codestream) {
  // No packet of a tile-part can be 2^35 bytes long, so a segment holds the lengths of this many at least.
  constexpr int64_t kLongestLength = 5, kPacketsInSegment = (kMaxSegmentLength - kLengthBytes - 1) / kLongestLength;
  constexpr int64_t kSegmentBytes = kMarkerBytes + kLengthBytes + 1;
  const int layers = static_cast<int>(codestream.layers.size());
  TilePartCosts costs;
  for (const TileSlot& slot : codestream.tiles) {
    if (slot.finished) continue;
    if (!slot.tile || !slot.tile->built) {
      costs.later += kSotBytes + kMarkerBytes;
      continue;
    }
    J2kTile& tile = *slot.tile;
    j2kMarkSequencer(tile.sequencer);
    int32_t status = SUCCESS;
    int tilePart = tile.tileParts;
    for (;; ++tilePart) {
      const std::vector<ReadyPacket> packets = takeReadyPackets(tile, tilePart, status);
      if (!isDue(tile, tilePart, packets)) break;
      costs.headers += j2kTilePartHeaderSize(tile, tilePart);
      if (tile.packetLengths) costs.headers += ceilDivide(std::ssize(packets), kPacketsInSegment) * kSegmentBytes;
      for (const ReadyPacket& packet : packets) {
        if (packet.layer >= layers) costs.unfilled += emptyPacketSize(tile) + packetLengthBytes(tile, 1);
      }
      if (packets.empty()) {
        ++tilePart;
        break;
      }
    }
    if (tile.packetsLeft()) costs.later += j2kTilePartHeaderSize(tile, tilePart);
    j2kRewindSequencer(tile.sequencer);
  }
  return costs;
}

bool j2kHasPendingPackets(J2kCodestream& codestream) {
  return !codestream.input && std::any_of(codestream.tiles.begin(), codestream.tiles.end(), [](const TileSlot& slot) {
    return slot.tile && slot.tile->built && hasPacketReady(*slot.tile);
  });
}

int32_t j2kWriteCodestream(J2kCodestream& codestream) {
  J2kOutput& output = codestream.output;
  if (!std::exchange(codestream.headerWritten, true)) {
    j2kWriteMainHeader(codestream, output);
    if (!codestream.headerSized) codestream.layers.front().written += output.size();
  }
  for (bool wrote = true; wrote;) {
    wrote = false;
    for (const TileSlot& slot : codestream.tiles) {
      if (output.status() != SUCCESS) return output.status();
      if (slot.tile && slot.tile->built && j2kWriteTilePart(*slot.tile)) wrote = true;
    }
  }
  if (!codestream.endWritten && std::all_of(codestream.tiles.begin(), codestream.tiles.end(), isComplete)) {
    if (j2kTilePartsMissing(codestream.params)) output.fail(ERR_J2K_OPTIONS);
    output.putMarker(kEoc);
    codestream.layers.front().written += kMarkerBytes;
    codestream.endWritten = true;
  }
  return output.status();
}

}  // namespace vexo::j2k
