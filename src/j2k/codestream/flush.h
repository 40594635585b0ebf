// Rate control and output: chooses each layer's slope threshold, then writes the headers and the packets that are
// ready.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "j2k/codestream/codestream.h"

namespace vexo::j2k {

struct FlushLayer {
  int64_t bytes = 0;       // in: the most that the codestream may take up to this layer, or 0; out: what it has taken
  uint16_t threshold = 0;  // in: if the first layer's is not 0, these hold in place of the bytes; out: the one used
};

// Whether some tile's next packet could be written now.
bool j2kHasPendingPackets(J2kCodestream& codestream);

// Writes all that is ready, and ends the codestream when that is everything. The first flush fixes the layers' number
// and their targets. `exact` fills the last layer's target with part of the passes at the next lower threshold, and a
// `tolerance` of up to 0.5 accepts a layer that falls short by that fraction.
//   ERR_J2K_OPTIONS    another number of layers than before, or parameters that cannot be written
//   ERR_J2K_INTERNAL   too many tile-parts or PLT segments, or progressions that miss packets
//   ERR_FILE_WRITE     the buffer is full
int32_t j2kFlush(J2kCodestream& codestream, std::span<FlushLayer> layers, bool exact, float tolerance = 0);

// The two halves of a flush. The first settles every layer of the complete precincts.
void j2kAllocateLayers(J2kCodestream& codestream, bool exact, float tolerance);
int32_t j2kWriteCodestream(J2kCodestream& codestream);

// SOC, the parameters and the comments.
void j2kWriteMainHeader(J2kCodestream& codestream, J2kOutput& output);

// A tile-part's SOT, parameters and SOD.
int64_t j2kTilePartHeaderSize(const J2kTile& tile, int tilePart);

// What a packet's length takes in PLT, when the tile has it.
int packetLengthBytes(const J2kTile& tile, int64_t size);

// The bytes that a flush writes besides the packets that it settles, which do not hang on its thresholds.
struct TilePartCosts {
  int64_t headers = 0;   // SOT, the tile's segments, PLT without the lengths, and SOD of each tile-part it writes
  int64_t unfilled = 0;  // the empty packets, with their lengths, of tiles' layers beyond those of the flush
  // For each layer of the flush, the least that later flushes will write in it, with a tile-part before each packet
  // that they may find waiting for its blocks.
  std::vector<int64_t> later;
};

// Walks the sequencers through the tile-parts that the flush will write, and leaves them as they were.
TilePartCosts j2kPlanTileParts(J2kCodestream& codestream);

}  // namespace vexo::j2k
