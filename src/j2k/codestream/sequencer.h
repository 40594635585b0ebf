// The order of a tile's packets: one of the five progressions of T.800 B.12, or a series of progression changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "j2k/geometry.h"

namespace vexo::j2k {

struct J2kResolution;
struct J2kTile;

struct Packet {
  J2kResolution* resolution = nullptr;
  Coord precinct = 0;  // the index of its slot
  int layer = 0;
};

// Every progression is a sorted list of precincts, cut into runs: a run gives all its first packets, then all its
// second ones, and so on. LRCP has one run, RLCP one for each resolution, the others one for each precinct.
struct J2kSequencer {
  struct Entry {
    J2kResolution* resolution;
    Coord precinct;
    bool startsRun;
  };

  struct State {
    std::shared_ptr<const std::vector<Entry>> entries;  // null before the first progression
    size_t runStart = 0;
    size_t next = 0;
    int layer = 0;
    int layerEnd = 0;
    int pocInstance = 0;
    int pocRecord = 0;                 // the next one
    std::vector<uint16_t> layersDone;  // for each precinct of the tile
    int64_t packetsDone = 0;
  };

  State state;
  State mark;
};

// A sequencer for the tile's packets from the first, with none counted. ERR_J2K_INTERNAL when the tile cannot have its
// first progression.
int32_t j2kCreateTileSequencer(J2kSequencer& sequencer, J2kTile& tile);

// The tile's own.
int32_t j2kInitSequencer(J2kTile& tile);

// The packet that is due, and the same one until it is counted. Nothing when the tile has no more, or when the next
// progression belongs in the header of a tile-part after the first `tileParts`. On output the progressions must cover
// every packet, or `status` becomes ERR_J2K_INTERNAL.
std::optional<Packet> j2kNextPacket(J2kTile& tile, int tileParts, int32_t& status);
void j2kCountPacket(J2kTile& tile, const Packet& packet);

inline void j2kMarkSequencer(J2kSequencer& sequencer) { sequencer.mark = sequencer.state; }
inline void j2kRewindSequencer(J2kSequencer& sequencer) { sequencer.state = sequencer.mark; }

}  // namespace vexo::j2k
