// Reading a tile: its tile-parts are found when it is opened, and its packets are parsed as its blocks are asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "platform/bytes.h"
#include "platform/result.h"

namespace vexo::j2k {

struct J2kPrecinct;
struct J2kTile;

// The packet data of a tile, left where it lies in the source. No packet spans two tile-parts.
using J2kByteSource = std::deque<ByteReader>;

// The packets' lengths from PLT segments, with which a precinct that nobody wants is passed over unparsed.
struct J2kPacketLengthIndex {
  std::vector<uint32_t> lengths;
  uint64_t partial = 0;  // a length may go on in the next segment
  uint64_t sum = 0;      // in the tile-part whose header is being read
  bool disabled = false;
};

// Packet headers that PPM or PPT segments carry apart from the packets, read from the front.
struct PackedHeaders {
  bool present = false;
  std::vector<uint8_t> bytes;
  size_t taken = 0;

  bool left() const { return taken < bytes.size(); }
  ByteReader rest() const { return ByteReader(std::span(bytes).subspan(taken)); }

  // Takes what has been read of a reader that rest() gave.
  void takeUpTo(const ByteReader& rest) { taken = bytes.size() - rest.remaining(); }
};

struct TileInput {
  std::vector<size_t> positions;  // of its tile-parts, when the codestream is indexed
  J2kByteSource allBodies;
  J2kByteSource bodies;  // what is left of them
  int announcedParts = 0;
  J2kPacketLengthIndex packetLengths;

  PackedHeaders packed;  // those of the main header's share and of PPT segments

  bool ended = false;        // no further packet can be read
  int32_t status = SUCCESS;  // why, if the data did not simply run out
};

void j2kPacketLengthIndexLoad(J2kPacketLengthIndex& index, std::span<const uint8_t> groups);

// The index holds only while every tile-part's lengths add up to its body.
void j2kPacketLengthIndexFinish(J2kPacketLengthIndex& index, size_t bodyLength);

// Without an index, reads on until the tile has all its tile-parts or the codestream ends, and those of other tiles go
// to their tiles.
void j2kReadTileParts(J2kTile& tile);

// Goes to the tile's first packet.
void j2kRewindTileInput(TileInput& input);

// Reads the tile's packets until the precinct has its layers in use. Data that simply run out are no failure.
//   ERR_J2K_MARKER     a missing or misnumbered SOP, or a refused segment in a tile-part's header
//   ERR_J2K_OPTIONS    a tile-part that contradicts its tile
//   ERR_J2K_INTERNAL   a packet that cannot be parsed
int32_t j2kReadPacketsOf(J2kPrecinct& precinct);

// Releases the precinct once its blocks are taken and its packets read.
void j2kPrecinctReady(J2kPrecinct& precinct);

}  // namespace vexo::j2k
