// Writes the main header and the tile-parts.
#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "j2k/codestream/flush.h"
#include "j2k/params/segments.h"

namespace vexo::j2k {
namespace {

struct ReadyPacket {
  J2kPrecinct* precinct;  // null for one that is not ready, when those are taken too
  J2kResolution* resolution;
  Coord index;  // of the precinct's slot
  int layer;
  int64_t size;
};

// Null while some of its blocks have not come.
J2kPrecinct* completePrecinctOf(const J2kResolution& resolution, Coord index) {
  J2kPrecinct* precinct = resolution.slots[index].precinct.get();
  return precinct && precinct->blocksToCome == 0 ? precinct : nullptr;
}

J2kPrecinct* completePrecinctOf(const Packet& packet) {
  return completePrecinctOf(*packet.resolution, packet.precinct);
}

// Where a precinct ends in its resolution, and the lines of the canvas between which its coding completes: no sooner
// than the line that brings the resolution's last row in it, as the analysis of each level takes a line beyond each
// row that it gives, and no later than a line more at each level for each lifting step, or the tile's last line.
struct Completion {
  Coord rowsEnd;
  Range lines;
};

Completion completionOf(const J2kResolution& resolution, Coord index) {
  const J2kTileComponent& component = *resolution.component;
  const Rect rect = intersection(resolution.precincts.cell(resolution.precinctGrid.pointAt(index)), resolution.rect);
  const int depth = component.style.levels - resolution.level, analysed = resolution.level == 0 ? depth : depth + 1;
  const Coord factor = component.format.factors.v, tileEnd = component.tile->rect.rows.end();
  const Coord earliest = std::min(((rect.rows.end() << depth) - 1) * factor + 1, tileEnd);
  const Coord latest = factor * ((rect.rows.end() << depth) + component.bank.steps * ((Coord{1} << analysed) - 1));
  return {rect.rows.end(), Range::between(earliest, std::max(earliest, std::min(latest, tileEnd)))};
}

// Follows a tile's packets in their order, and tells before which of them a later flush may end a tile-part: one
// whose precinct may complete after all those before it, that is by a line later than the earliest of one of them.
// Precincts at one level of components that share the factor, levels and filter complete with their bands' rows, so
// one that ends no lower than another of them never completes after it.
class PacketsReady {
 public:
  bool waitsFor(const ReadyPacket& packet) {
    const J2kResolution& resolution = *packet.resolution;
    const J2kTileComponent& component = *resolution.component;
    const Completion completion = completionOf(resolution, packet.index);
    const bool sooner = completion.lines.end() <= completes_;
    completes_ = std::max(completes_, completion.lines.first);
    const Kind kind{component.format.factors.v, component.style.levels, component.bank.steps, resolution.level};
    const auto met =
        std::find_if(lowest_.begin(), lowest_.end(), [&](const auto& lowest) { return lowest.first == kind; });
    if (met == lowest_.end()) {
      lowest_.emplace_back(kind, completion.rowsEnd);
    } else if (met->second < completion.rowsEnd) {
      met->second = completion.rowsEnd;
    } else {
      return false;
    }
    return !sooner;
  }

 private:
  using Kind = std::array<Coord, 4>;                     // vertical factor, levels, lifting steps, level
  Coord completes_ = std::numeric_limits<Coord>::min();  // no sooner than this line, some packet so far completes
  std::vector<std::pair<Kind, Coord>> lowest_;           // for each kind met, where its precincts so far end
};

bool breaksTilePart(const J2kTile& tile, const ReadyPacket& first, const Packet& packet) {
  const J2kResolution& resolution = *first.resolution;
  const int changes = (packet.resolution->level != resolution.level ? kBreakAtResolution : 0) |
                      (packet.layer != first.layer ? kBreakAtLayer : 0) |
                      (packet.resolution->component != resolution.component ? kBreakAtComponent : 0);
  return (changes & tile.tilePartBreaks) != 0;
}

// Takes the packets of the tile's next tile-part, the `tilePart`-th, from its sequencer: those that are ready, or with
// `all` every one up to the next break. Their sizes are left to the caller.
std::vector<ReadyPacket> takeReadyPackets(J2kTile& tile, int tilePart, int32_t& status, bool all = false) {
  std::vector<ReadyPacket> packets;
  while (const std::optional<Packet> packet = j2kNextPacket(tile, tilePart + 1, status)) {
    J2kPrecinct* precinct = all ? nullptr : completePrecinctOf(*packet);
    if ((!all && !precinct) || (!packets.empty() && breaksTilePart(tile, packets.front(), *packet))) break;
    packets.push_back({precinct, packet->resolution, packet->precinct, packet->layer, 0});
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

// The layout of a tile that has not been opened, from its parameters, leaving the codestream as it was.
std::unique_ptr<J2kTile> layOutUnopenedTile(J2kCodestream& codestream, int64_t index) {
  const int fewestLevels = codestream.fewestLevels, mostLayers = codestream.mostLayers;
  const Profile profile = codestream.format.profile;
  auto tile = std::make_unique<J2kTile>();
  tile->codestream = &codestream;
  tile->index = static_cast<int>(index);
  const Pair cell{tile->index / codestream.tileGrid.h, tile->index % codestream.tileGrid.h};
  tile->rect = intersection(codestream.format.tiles.cell(cell), codestream.format.image);
  if (j2kBuildTile(*tile) != SUCCESS) tile.reset();
  codestream.fewestLevels = fewestLevels;
  codestream.mostLayers = mostLayers;
  codestream.format.profile = profile;
  return tile;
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
  costs.later.assign(layers, 0);
  const auto tilePartCost = [&](const J2kTile& tile, int tilePart, std::span<const ReadyPacket> packets) {
    return j2kTilePartHeaderSize(tile, tilePart) +
           (tile.packetLengths ? ceilDivide(std::ssize(packets), kPacketsInSegment) * kSegmentBytes : 0);
  };
  // An empty packet, with its length, in the flush's layer that counts it.
  // Those of the tiles' layers beyond the flush's have no SOP marker.
  const auto addEmptyPacket = [&](std::span<int64_t> bytes, const J2kTile& tile, int layer) {
    const int64_t size = emptyPacketSize(tile) + (tile.style.sopMarkers && layer < layers ? kSopBytes : 0);
    bytes[std::min(layer, layers - 1)] += size + packetLengthBytes(tile, size);
  };
  for (const TileSlot& slot : codestream.tiles) {
    if (slot.finished) continue;
    std::unique_ptr<J2kTile> unopened;
    if (!slot.tile || !slot.tile->built) {
      if (!(unopened = layOutUnopenedTile(codestream, &slot - codestream.tiles.data()))) {
        costs.later.front() += kSotBytes + kMarkerBytes;
        continue;
      }
    }
    J2kTile& tile = unopened ? *unopened : *slot.tile;
    j2kMarkSequencer(tile.sequencer);
    int32_t status = SUCCESS;
    int tilePart = tile.tileParts;
    for (;; ++tilePart) {
      if (unopened) break;
      const std::vector<ReadyPacket> packets = takeReadyPackets(tile, tilePart, status);
      if (!isDue(tile, tilePart, packets)) break;
      costs.headers += tilePartCost(tile, tilePart, packets);
      for (const ReadyPacket& packet : packets) {
        if (packet.layer >= layers) costs.unfilled += emptyPacketSize(tile) + packetLengthBytes(tile, 1);
      }
      if (packets.empty()) {
        ++tilePart;
        break;
      }
    }
    // What is left takes its tile-parts at the least, each packet empty, whatever the flushes that write it. A later
    // flush may also end a tile-part before a packet that may complete after all those before it.
    PacketsReady ready;
    int64_t unforced = 0;
    for (; tile.packetsLeft() || (tile.precincts == 0 && tilePart == 0); ++tilePart) {
      const std::vector<ReadyPacket> packets = takeReadyPackets(tile, tilePart, status, true);
      costs.later.front() += tilePartCost(tile, tilePart, packets);
      for (const ReadyPacket& packet : packets) {
        addEmptyPacket(costs.later, tile, packet.layer);
        if (!completePrecinctOf(*packet.resolution, packet.index) && ready.waitsFor(packet) &&
            &packet != packets.data())
          ++unforced;
      }
      if (packets.empty()) break;
    }
    costs.later.front() += unforced * (kSotBytes + kMarkerBytes + (tile.packetLengths ? kSegmentBytes : 0));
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
