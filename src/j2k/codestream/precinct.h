// A precinct gathers the code-blocks of one cell of a resolution, and makes one packet of them for each layer.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "j2k/blocks/tag_tree.h"
#include "j2k/geometry.h"
#include "j2k/markers.h"

namespace vexo::j2k {

struct J2kResolution;
struct J2kTile;

inline constexpr int64_t kNoLimit = INT64_MAX / 4;

// A set of indices kept as runs. The blocks of a band's share are handed over in rows, so a few runs hold those that
// have been, where a flag for each would grow with the blocks that a header declares.
struct IndexRuns {
  std::vector<Range> runs;  // in order, with gaps between them

  bool holds(Coord index) const;
  void add(Coord index);  // one that it does not hold
};

struct PrecinctBand {
  Rect blockGrid;
  IndexRuns closed;    // the blocks that have been handed in, or on input handed out
  TagTree tree;        // on output
  SparseTagTree told;  // on input
};

// What the rate control has settled for one layer.
struct PlannedPacket {
  uint16_t threshold = 0;
  int64_t size = 0;
};

struct J2kPrecinct {
  J2kResolution* resolution = nullptr;
  Coord index = 0;  // of its slot
  Coord area = 0;
  std::vector<PrecinctBand> bands;  // as the resolution has them
  Coord blocksToCome = 0;           // from the analysis, or on input to be opened
  int layersDone = 0;               // written or read
  bool damaged = false;             // on input: a packet was lost, so the headers of the later ones mean nothing
  std::vector<PlannedPacket> plan;  // the layers beyond it are empty
  bool isListed = false;            // among the complete precincts of its statistics
  std::list<J2kPrecinct*>::iterator listed;

  // On input: given to a precinct whose packets were passed over unparsed, which may then be let go at any time. One
  // made again after that is finished: it has no packet left, and its blocks come out empty.
  std::optional<Coord> identifier;
  bool finished = false;
  bool isActive = false;  // among those that may be let go
  std::list<J2kPrecinct*>::iterator active;
};

// A precinct is made when it is first needed and released after its last packet.
struct PrecinctSlot {
  std::unique_ptr<J2kPrecinct> precinct;
  bool released = false;
  std::optional<Coord> identifier;  // of the precinct that was released
};

// Released records, whose arrays the next precincts use again.
struct J2kPrecinctPools {
  std::vector<std::unique_ptr<J2kPrecinct>> spare;
  int64_t made = 0;
  std::list<J2kPrecinct*> active;  // the oldest first: let go while the coded data are over their limit
};

// How far the coding of one component has come at one resolution, over the whole image. The areas count samples.
struct J2kSlotStats {
  Coord imageArea = 0;
  Coord activatedArea = 0;    // of the tiles that have the resolution, from when they are first opened
  Coord addedArea = 0;        // of every tile opened, with or without the resolution
  Coord outstandingArea = 0;  // not written yet, of the tiles opened with the resolution and those not yet opened
  Coord completeArea = 0;
  std::list<J2kPrecinct*> complete;  // all their blocks have come, and packets are still to be written
};

// Counts a tile's area at the resolution in. One that does not have the resolution will never be written there.
void j2kAddSlotArea(J2kSlotStats& stats, Coord area, bool expected);

// What share of the area still to be written is complete, at most 1. Of the tiles not yet opened, the same share as of
// those opened is taken to have the resolution.
double j2kSlotCompleteShare(const J2kSlotStats& stats);

// Null once it has been released, unless it had an identifier. Making one first lets go of the active precincts, the
// oldest first, while the codestream's coded data are over their limit.
J2kPrecinct* j2kGetPrecinct(J2kResolution& resolution, Coord index);

// A ready precinct with an identifier waits among the active ones; any other is released.
void j2kKeepOrReleasePrecinct(J2kPrecinct& precinct);

void j2kListCompletePrecinct(J2kPrecinct& precinct);
void j2kReleaseSlot(J2kResolution& resolution, Coord index);

// The live precinct, without making one.
J2kPrecinct* j2kSlotPrecinct(J2kResolution& resolution, Coord index);

// Whether no packet of the precinct is left: it was released, or all its layers are written or read.
bool j2kSlotDone(const J2kResolution& resolution, Coord index);

// Counts every layer of the precinct as written or read, so that its tile's sequencer passes it over.
void j2kMarkPrecinctDone(J2kPrecinct& precinct);

// Lets a released precinct be made again, for a tile that is read afresh. A live one stays.
void j2kClearSlot(J2kResolution& resolution, Coord index);

// Releases the precinct and lets it be made again.
void j2kDropSlot(J2kResolution& resolution, Coord index);

int emptyPacketSize(const J2kTile& tile);

struct PacketTrial {
  int layer = 0;
  uint16_t threshold = 0;
  int64_t limit = kNoLimit;

  // Settles the layer, after dropping as many passes just above the threshold as the limit asks. Otherwise any size
  // beyond the limit is only a lower bound.
  bool fit = false;
  bool trim = false;  // drops for good the passes at or below the threshold
};

// The layers are settled in order. A precinct that has begun to be written keeps its plan. A trial that is not fitted
// and keeps to its limit also gives in `following` the sizes of the next layers' packets, should none of those take a
// pass.
int64_t j2kSizePacket(J2kPrecinct& precinct, const PacketTrial& trial, std::span<int64_t> following = {});

// The size of a layer's packet, which must be settled or lie beyond the plan.
int64_t plannedPacketSize(const J2kPrecinct& precinct, int layer);

// Writes the precinct's next layer, and releases the precinct after its last.
void j2kWritePacket(J2kPrecinct& precinct, int64_t sequenceNumber);

}  // namespace vexo::j2k
