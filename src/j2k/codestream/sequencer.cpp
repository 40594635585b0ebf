/*
 * Works out the order in which a tile's packets are written or read. A progression lists its
 * precincts sorted by the progression order and divided into runs, and nextInProgression goes
 * through a run once for each layer. j2kNextPacket proposes a packet without counting it; the
 * caller must pass it to j2kCountPacket, or the same packet comes back. The layer counts outlast a
 * progression, so a later one goes on where earlier ones stopped.
 */
#include "j2k/codestream/sequencer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "j2k/codestream/codestream.h"

namespace vexo::j2k {
namespace {

using SortKey = std::array<Coord, 5>;

// Where on the reference grid a precinct begins, or the tile if that is later.
Pair positionOf(const J2kResolution& resolution, Coord precinct) {
  const J2kTileComponent& component = *resolution.component;
  const Pair index = resolution.precinctGrid.pointAt(precinct), first = component.tile->rect.origin();
  const auto along = [&](Coord Pair::*axis) {
    // Converts a step of the resolution into steps of the reference grid: with a factor of 2, 5
    // levels and resolution level 3, it is 2 << 2 = 8.
    const Coord scale = component.format.factors.*axis << (component.style.levels - resolution.level);
    const Partition& cells = resolution.precincts;
    return std::max(index.*axis * cells.size.*axis * scale + cells.origin.*axis, first.*axis);
  };
  return {along(&Pair::v), along(&Pair::h)};
}

// Layers have no place in the key, since the runs deal with them. Level, component and precinct
// appear in all the keys, so no two are equal and the sort has one possible result.
SortKey sortKeyOf(int order, const J2kResolution& resolution, Coord precinct) {
  const Coord level = resolution.level, component = resolution.component->index;
  const Pair at = positionOf(resolution, precinct);
  switch (order) {
    case kRPCL: return {level, at.v, at.h, component, precinct};
    case kPCRL: return {at.v, at.h, component, level, precinct};
    case kCPRL: return {component, at.v, at.h, level, precinct};
    default: return {level, component, precinct};
  }
}

// The counts of the whole tile lie in one array, in which firstPrecinct is where the resolution's
// share begins.
uint16_t& layersDoneOf(J2kSequencer::State& state, const J2kResolution& resolution, Coord precinct) {
  return state.layersDone[resolution.firstPrecinct + precinct];
}

// The precincts that still have a packet within the bounds.
std::vector<J2kSequencer::Entry> listPrecincts(J2kTile& tile, J2kSequencer::State& state,
                                               const ProgressionChange& bounds) {
  std::vector<std::pair<SortKey, J2kSequencer::Entry>> keyed;
  for (int c = bounds.firstComponent; c < std::min<Coord>(bounds.componentEnd, std::ssize(tile.components)); ++c) {
    for (J2kResolution& resolution : tile.components[c].resolutions) {
      if (resolution.level < bounds.firstResolution || resolution.level >= bounds.resolutionEnd) continue;
      for (Coord p = 0; p < std::ssize(resolution.slots); ++p) {
        if (layersDoneOf(state, resolution, p) >= bounds.layerEnd) continue;
        keyed.push_back({sortKeyOf(bounds.order, resolution, p), {&resolution, p, true}});
      }
    }
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<J2kSequencer::Entry> entries;
  for (auto& [key, entry] : keyed) {
    if (!entries.empty() && bounds.order <= kRLCP) {
      // The first entry keeps its true flag. For kRLCP a run is one resolution level, for the
      // order below it the whole list, and for position orders a single precinct, whose layers
      // then follow one another.
      entry.startsRun = bounds.order == kRLCP && entry.resolution->level != entries.back().resolution->level;
    }
    entries.push_back(entry);
  }
  return entries;
}

bool factorsArePowersOfTwo(const J2kTile& tile) {
  return std::all_of(tile.components.begin(), tile.components.end(), [](const J2kTileComponent& component) {
    // For positive factors the product is a power of two exactly when both of them are.
    return std::has_single_bit(static_cast<uint32_t>(component.format.factors.v * component.format.factors.h));
  });
}

std::optional<ProgressionChange> nextBounds(J2kTile& tile, J2kSequencer::State& state, int tileParts, int32_t& status) {
  J2kCodestream& codestream = *tile.codestream;
  const auto recordOf = [&](int instance, int record) {
    const J2kParamCluster* poc = j2kParamFindInstance(codestream.params, "POC", tile.index, kAllComponents, instance);
    return poc ? progressionChangeOf(*poc, record) : std::nullopt;
  };

  std::optional<ProgressionChange> change = recordOf(state.pocInstance, state.pocRecord);
  // No entries means that no progression has started yet. Without a POC record the whole tile then
  // goes in its own default order.
  if (!state.entries && !change) {
    return ProgressionChange{0, 0, kMaxLayers, kMaxLevels + 1, kMaxComponents, tile.style.order};
  }
  if (!state.entries && (change->firstResolution != 0 || change->firstComponent != 0)) codestream.breaks(kProfile0);
  if (!change) {
    change = recordOf(state.pocInstance + 1, 0);
    if (!change && !codestream.input) status = ERR_J2K_INTERNAL;
    // The next POC instance may be used only once its tile-part has been reached: from instance 0
    // that takes tileParts of at least 2. The state is unchanged on this return, so input can ask
    // again when more has arrived, while output without a further record is an error.
    if (!change || state.pocInstance + 1 >= tileParts) return std::nullopt;
    ++state.pocInstance;
    state.pocRecord = 0;
  }
  ++state.pocRecord;
  return change;
}

bool j2kStartProgression(J2kTile& tile, J2kSequencer::State& state, int tileParts, int32_t& status) {
  std::optional<ProgressionChange> bounds = nextBounds(tile, state, tileParts, status);
  if (!bounds) return false;
  if ((bounds->order == kRPCL || bounds->order == kPCRL) && !factorsArePowersOfTwo(tile)) {
    status = ERR_J2K_INTERNAL;
    return false;
  }
  // An unknown order gets no layers, so listPrecincts finds nothing for it and the sequencer moves
  // on to the next progression.
  bounds->layerEnd = bounds->order > kCPRL ? 0 : std::min(bounds->layerEnd, tile.style.layers);

  // The list is constant and shared, so a copy of the state can walk on by itself without copying
  // the entries.
  state.entries = std::make_shared<const std::vector<J2kSequencer::Entry>>(listPrecincts(tile, state, *bounds));
  state.runStart = state.next = 0;
  state.layer = 0;
  state.layerEnd = bounds->layerEnd;
  return true;
}

// With A and B in one run, C in the next and two layers, the packets come as A0 B0 A1 B1 C0 C1.
// Counting a packet raises its precinct's layer count above the current layer, which makes the
// next call step past it. Precincts that earlier progressions took further are skipped in the same
// way.
std::optional<Packet> nextInProgression(J2kSequencer::State& state) {
  const std::vector<J2kSequencer::Entry>& entries = *state.entries;
  while (state.next < entries.size()) {
    const J2kSequencer::Entry& entry = entries[state.next];
    if (layersDoneOf(state, *entry.resolution, entry.precinct) == state.layer) {
      return Packet{entry.resolution, entry.precinct, state.layer};
    }
    if (++state.next < entries.size() && !entries[state.next].startsRun) continue;
    // At the end of a run the walk returns to its start for the next layer, or after the last
    // layer moves the start to the following run.
    if (++state.layer == state.layerEnd) {
      state.runStart = state.next;
      state.layer = 0;
    }
    state.next = state.runStart;
  }
  return std::nullopt;
}

}  // namespace

int32_t j2kCreateTileSequencer(J2kSequencer& sequencer, J2kTile& tile) {
  sequencer = {};
  sequencer.state.layersDone.resize(tile.precincts);
  int32_t status = SUCCESS;
  // The result can be ignored, because a failure is reported through the status.
  j2kStartProgression(tile, sequencer.state, 1, status);
  return status;
}

int32_t j2kInitSequencer(J2kTile& tile) { return j2kCreateTileSequencer(tile.sequencer, tile); }

// Loops because a progression may turn out to have no packet left. Null with an unchanged status
// means that the tile is finished or, on input, that a later tile-part must bring the next
// progression.
std::optional<Packet> j2kNextPacket(J2kTile& tile, int tileParts, int32_t& status) {
  while (tile.packetsLeft()) {
    if (const std::optional<Packet> packet = nextInProgression(tile.sequencer.state)) return packet;
    if (!j2kStartProgression(tile, tile.sequencer.state, tileParts, status)) break;
  }
  return std::nullopt;
}

// Both counts must rise together: the first steers the walk, and the second tells how much of the
// tile is done.
void j2kCountPacket(J2kTile& tile, const Packet& packet) {
  ++layersDoneOf(tile.sequencer.state, *packet.resolution, packet.precinct);
  ++tile.sequencer.state.packetsDone;
}

}  // namespace vexo::j2k
