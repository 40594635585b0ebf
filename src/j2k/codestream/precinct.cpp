/*
 * Keeps the records of precincts from their making to their release, and on output sizes and
 * writes their packets. j2kGetPrecinct draws a record from the codestream's spare ones;
 * j2kReleaseSlot takes it off the active and complete lists, gives back its blocks and makes it
 * spare again. Trials through j2kSizePacket settle the layers in order into the precinct's plan,
 * and j2kWritePacket then replays that plan from layer 0. The area sums in the statistics move
 * together with these steps, and rate control reads them through j2kSlotCompleteShare.
 */
#include "j2k/codestream/precinct.h"

#include <algorithm>
#include <utility>

#include "j2k/codestream/codestream.h"

namespace vexo::j2k {
namespace {

J2kTile& tileOf(const J2kPrecinct& precinct) { return *precinct.resolution->component->tile; }

// The slot counts down from the component's full resolution: with 5 levels, resolution level 5
// uses slot 0 and level 0 uses slot 5.
J2kSlotStats& statisticsOf(const J2kPrecinct& precinct) {
  const J2kTileComponent& component = *precinct.resolution->component;
  return component.tile->codestream->statisticsOf(component.style.levels - precinct.resolution->level, component.index);
}

template <class Action>
void forEachLeaf(J2kPrecinct& precinct, Action action) {
  for (PrecinctBand& band : precinct.bands) std::for_each(band.tree.leaves.begin(), band.tree.leaves.end(), action);
}

// The run just before the result is the last that begins at or below the index, so no other run
// can hold it.
template <class Runs>
auto firstRunAfter(Runs& runs, Coord index) {
  return std::upper_bound(runs.begin(), runs.end(), index, [](Coord at, const Range& run) { return at < run.first; });
}

Rect relativeTo(const Rect& rect, Pair origin) {
  return {{rect.rows.first - origin.v, rect.rows.count}, {rect.columns.first - origin.h, rect.columns.count}};
}

void j2kInitPrecinct(J2kPrecinct& precinct, J2kResolution& resolution, Coord index) {
  const Rect rect = intersection(resolution.precincts.cell(resolution.precinctGrid.pointAt(index)), resolution.rect);
  const uint8_t style = resolution.component->style.blockStyle;
  // Fields not named here return to their defaults, which clears the plan, counts and flags left
  // in a spare record. The bands are moved through the temporary so that their arrays can be used
  // again.
  precinct = {&resolution, index, rect.area(), std::move(precinct.bands)};
  precinct.bands.resize(resolution.bands.size());
  for (size_t b = 0; b < resolution.bands.size(); ++b) {
    const J2kBand& band = resolution.bands[b];
    PrecinctBand& share = precinct.bands[b];
    // At level 0 the band has the resolution's own coordinates; at higher levels the precinct's
    // rectangle must first be mapped into the subband.
    share.blockGrid = j2kCellGrid(band.blocks, resolution.level == 0 ? rect : j2kSubbandRect(rect, band.orientation));
    share.closed.runs.clear();
    // The grid covers the whole precinct, but only blocks that also lie in the band's region are
    // waited for.
    const Rect wanted = intersection(j2kCellGrid(band.blocks, band.region), share.blockGrid);
    precinct.blocksToCome += wanted.area();
    if (tileOf(precinct).codestream->input) {
      j2kSparseTagTreeReset(share.told, share.blockGrid.size(), style, relativeTo(wanted, share.blockGrid.origin()));
    } else {
      j2kTagTreeBuild(share.tree, share.blockGrid.size(), style);
    }
  }
}

// Clearing the flag first makes a second call harmless, as the stored iterator is valid only while
// the flag is set.
void deactivate(J2kPrecinct& precinct) {
  if (std::exchange(precinct.isActive, false))
    tileOf(precinct).codestream->sparePrecincts.active.erase(precinct.active);
}

std::unique_ptr<J2kPrecinct> j2kPrecinctPoolsTake(J2kCodestream& codestream) {
  J2kPrecinctPools& pools = codestream.sparePrecincts;
  // The loop makes progress because j2kReleaseSlot removes the front entry from the active list.
  // It also puts that record among the spare ones, so one let go here can be taken straight away
  // below.
  while (!pools.active.empty() && j2kCodeBufferPoolOverLimit(codestream.buffers)) {
    const J2kPrecinct& oldest = *pools.active.front();
    j2kReleaseSlot(*oldest.resolution, oldest.index);
  }
  if (pools.spare.empty()) {
    ++pools.made;
    return std::make_unique<J2kPrecinct>();
  }
  std::unique_ptr<J2kPrecinct> precinct = std::move(pools.spare.back());
  pools.spare.pop_back();
  return precinct;
}

// Output keeps its leaves in the full tree and input in the sparse one, so both are walked. The
// precinct must still point to its resolution, through which the buffers are found.
void j2kReleaseBlocks(J2kPrecinct& precinct) {
  J2kCodeBufferPool& buffers = tileOf(precinct).codestream->buffers;
  forEachLeaf(precinct, [&](J2kTagLeaf& leaf) { j2kTagNodeDiscard(leaf, buffers); });
  for (PrecinctBand& band : precinct.bands) {
    if (!band.told.records) continue;
    for (auto& [place, leaf] : band.told.records->leaves) j2kTagNodeDiscard(leaf, buffers);
  }
}

void unlist(J2kPrecinct& precinct) {
  if (!std::exchange(precinct.isListed, false)) return;
  J2kSlotStats& stats = statisticsOf(precinct);
  stats.complete.erase(precinct.listed);
  stats.completeArea -= precinct.area;
}

// The area leaves the outstanding sum here and the complete sum in unlist, so a written precinct
// counts in neither part of the share.
void j2kReleaseWrittenPrecinct(J2kPrecinct& precinct) {
  statisticsOf(precinct).outstandingArea -= precinct.area;
  j2kReleaseSlot(*precinct.resolution, precinct.index);
}

// Chooses every block's passes for the layer, and gives their bytes.
int64_t chooseLayer(J2kPrecinct& precinct, int layer, uint16_t threshold) {
  // Trials start again from the last committed state, so a layer can be tried at many thresholds
  // without one trial affecting the next. Layer 0 has nothing before it and starts from a reset.
  for (PrecinctBand& band : precinct.bands) (layer == 0 ? j2kTagTreeReset : j2kTagTreeRestore)(band.tree);
  int64_t bytes = 0;
  forEachLeaf(precinct, [&](J2kTagLeaf& leaf) { bytes += j2kTagNodeSimulateLayer(leaf, layer, threshold); });
  return bytes;
}

void commitLayer(J2kPrecinct& precinct) {
  for (PrecinctBand& band : precinct.bands) j2kTagTreeCommit(band.tree);
}

void putHeader(J2kPrecinct& precinct, int layer, int64_t sequenceNumber, J2kOutput& output) {
  const TileStyle& style = tileOf(precinct).style;
  if (style.sopMarkers) output.putSegment(kSop, [&] { output.put(sequenceNumber, 2); });
  J2kHeaderBitWriter bits(output);
  bits.j2kHeaderPutBit(true);
  forEachLeaf(precinct, [&](J2kTagLeaf& leaf) { j2kTagTreeEncode(leaf, bits, layer); });
  bits.j2kHeaderBitsFlush();
  if (style.ephMarkers) output.putMarker(kEph);
}

// An unfitted trial whose body alone is over the limit skips the header, and its result is then
// only a lower bound. A fitted one needs the exact size, because that goes into the plan. The
// sequence number 0 takes the same two bytes as a real one.
int64_t measure(J2kPrecinct& precinct, const PacketTrial& trial) {
  const int64_t body = chooseLayer(precinct, trial.layer, trial.threshold);
  if (body > trial.limit && !trial.fit) return body;
  J2kOutput header;
  putHeader(precinct, trial.layer, 0, header);
  return header.size() + body;
}

// Goes on from the layer just measured, as if each layer after it took no pass. The precinct must be tried again before
// anything is settled.
void measureEmptyLayers(J2kPrecinct& precinct, int layer, std::span<int64_t> sizes) {
  const int layers = tileOf(precinct).style.layers;
  // The trees are not restored between layers, so each header follows from the one before it.
  // Sizes past the tile's last layer are left as the caller set them.
  for (int64_t& size : sizes) {
    if (++layer >= layers) break;
    forEachLeaf(precinct, [&](J2kTagLeaf& leaf) { j2kTagNodeSimulateLayer(leaf, layer, UINT16_MAX); });
    J2kOutput header;
    putHeader(precinct, layer, 0, header);
    size = header.size();
  }
}

}  // namespace

bool IndexRuns::holds(Coord index) const {
  const auto after = firstRunAfter(runs, index);
  return after != runs.begin() && std::prev(after)->holds(index);
}

// Keeps the runs sorted and apart by joining neighbours that the new index connects. With runs {3,
// 2} and {6, 1}, adding 5 touches both, so the first grows by 1 + 1 to {3, 4} and the second is
// erased.
void IndexRuns::add(Coord index) {
  const auto after = firstRunAfter(runs, index);
  const bool extendsBefore = after != runs.begin() && std::prev(after)->end() == index;
  const bool extendsAfter = after != runs.end() && after->first == index + 1;
  if (extendsBefore && extendsAfter) {
    std::prev(after)->count += 1 + after->count;
    runs.erase(after);
  } else if (extendsBefore) {
    ++std::prev(after)->count;
  } else if (extendsAfter) {
    *after = {index, after->count + 1};
  } else {
    runs.insert(after, {index, 1});
  }
}

J2kPrecinct* j2kGetPrecinct(J2kResolution& resolution, Coord index) {
  PrecinctSlot& slot = resolution.slots[index];
  if (slot.precinct) {
    // A precinct in use must not be let go when another is made, so it leaves the active list
    // until j2kKeepOrReleasePrecinct puts it back, then as the newest.
    deactivate(*slot.precinct);
    return slot.precinct.get();
  }
  if (slot.released && !slot.identifier) return nullptr;
  std::unique_ptr<J2kPrecinct> precinct = j2kPrecinctPoolsTake(*resolution.component->tile->codestream);
  j2kInitPrecinct(*precinct, resolution, index);
  // Being released with an identifier means that its packets were already passed over, so the new
  // record starts with all its layers done.
  if (std::exchange(slot.released, false)) {
    precinct->identifier = slot.identifier;
    precinct->finished = true;
    precinct->layersDone = resolution.component->tile->style.layers;
  }
  slot.precinct = std::move(precinct);
  return slot.precinct.get();
}

void j2kKeepOrReleasePrecinct(J2kPrecinct& precinct) {
  // After this release the record is among the spare ones, and the caller must no longer use the
  // reference.
  if (!precinct.identifier) return j2kReleaseSlot(*precinct.resolution, precinct.index);
  if (precinct.isActive) return;
  std::list<J2kPrecinct*>& active = tileOf(precinct).codestream->sparePrecincts.active;
  precinct.active = active.insert(active.end(), &precinct);
  precinct.isActive = true;
}

void j2kListCompletePrecinct(J2kPrecinct& precinct) {
  J2kSlotStats& stats = statisticsOf(precinct);
  precinct.listed = stats.complete.insert(stats.complete.end(), &precinct);
  precinct.isListed = true;
  stats.completeArea += precinct.area;
}

// Marks the slot even when it has no live precinct, and a repeated call keeps the identifier saved
// earlier. The lists must be left before the record becomes spare, since they hold plain pointers
// to it.
void j2kReleaseSlot(J2kResolution& resolution, Coord index) {
  PrecinctSlot& slot = resolution.slots[index];
  slot.released = true;
  if (!slot.precinct) return;
  slot.identifier = slot.precinct->identifier;
  deactivate(*slot.precinct);
  unlist(*slot.precinct);
  j2kReleaseBlocks(*slot.precinct);
  resolution.component->tile->codestream->sparePrecincts.spare.push_back(std::move(slot.precinct));
}

J2kPrecinct* j2kSlotPrecinct(J2kResolution& resolution, Coord index) { return resolution.slots[index].precinct.get(); }

bool j2kSlotDone(const J2kResolution& resolution, Coord index) {
  const PrecinctSlot& slot = resolution.slots[index];
  return slot.released || (slot.precinct && slot.precinct->layersDone >= resolution.component->tile->style.layers);
}

void j2kMarkPrecinctDone(J2kPrecinct& precinct) {
  J2kTile& tile = tileOf(precinct);
  J2kSequencer::State& sequence = tile.sequencer.state;
  uint16_t& counted = sequence.layersDone[precinct.resolution->firstPrecinct + precinct.index];
  // Adds just the layers not counted yet: with 5 layers and 2 counted, packetsDone grows by 3.
  // Marking a precinct again adds nothing.
  sequence.packetsDone += std::max(tile.style.layers - counted, 0);
  counted = static_cast<uint16_t>(std::max<int>(counted, tile.style.layers));
  precinct.layersDone = std::max(precinct.layersDone, tile.style.layers);
}

void j2kClearSlot(J2kResolution& resolution, Coord index) {
  PrecinctSlot& slot = resolution.slots[index];
  // Forgetting the released flag and the identifier lets j2kGetPrecinct make a fresh record with
  // no layers done.
  if (!slot.precinct) slot = {};
}

void j2kDropSlot(J2kResolution& resolution, Coord index) {
  j2kReleaseSlot(resolution, index);
  j2kClearSlot(resolution, index);
}

void j2kAddSlotArea(J2kSlotStats& stats, Coord area, bool expected) {
  stats.addedArea += area;
  if (expected) {
    stats.activatedArea += area;
  } else {
    // The outstanding sum includes tiles not yet opened, so a tile that turns out to lack the
    // resolution has to be taken out again.
    stats.outstandingArea -= area;
  }
}

// For an image area of 100 with 40 added, 30 of it activated, and 90 outstanding, the 60 unopened
// are scaled by 30/40. The estimate is 90 - 15 = 75, and a complete area of 30 gives 0.4. Nothing
// outstanding gives 1 before any division.
double j2kSlotCompleteShare(const J2kSlotStats& stats) {
  if (stats.completeArea >= stats.outstandingArea) return 1;
  const auto unopened = static_cast<double>(stats.imageArea - stats.addedArea);
  double estimated = static_cast<double>(stats.outstandingArea);
  if (unopened > 0 && stats.addedArea > 0) {
    estimated += unopened * (static_cast<double>(stats.activatedArea) / static_cast<double>(stats.addedArea) - 1);
  }
  return estimated > 0 ? std::min(static_cast<double>(stats.completeArea) / estimated, 1.0) : 1;
}

int emptyPacketSize(const J2kTile& tile) { return tile.style.ephMarkers ? 1 + kMarkerBytes : 1; }

int64_t j2kSizePacket(J2kPrecinct& precinct, const PacketTrial& trial, std::span<int64_t> following) {
  // Once writing has begun the trees belong to the writer, so sizes come from the plan, and layers
  // already written cost nothing.
  if (precinct.layersDone > 0) {
    for (size_t k = 0; k < following.size(); ++k)
      following[k] = plannedPacketSize(precinct, trial.layer + 1 + static_cast<int>(k));
    return trial.layer < precinct.layersDone ? 0 : plannedPacketSize(precinct, trial.layer);
  }

  J2kCodeBufferPool& buffers = tileOf(precinct).codestream->buffers;
  int64_t size = measure(precinct, trial);
  if (trial.trim) forEachLeaf(precinct, [&](J2kTagLeaf& leaf) { j2kTagNodeTrim(leaf, trial.threshold, buffers); });
  if (!trial.fit) {
    if (size <= trial.limit) measureEmptyLayers(precinct, trial.layer, following);
    return size;
  }

  // Passes between the threshold and the next one up are dropped from the last band and block
  // backwards. Each drop can change the header as well as the body, so the packet is measured
  // afresh. If the leaves run out first, the size can stay over the limit.
  const auto justAbove = static_cast<uint16_t>(std::min(trial.threshold + 1, UINT16_MAX));
  for (auto band = precinct.bands.rbegin(); band != precinct.bands.rend(); ++band) {
    for (auto leaf = band->tree.leaves.rbegin(); leaf != band->tree.leaves.rend() && size > trial.limit; ++leaf) {
      if (j2kTagNodeTrim(*leaf, justAbove, buffers)) size = measure(precinct, trial);
    }
  }
  commitLayer(precinct);
  // Cutting the plan to the layer's number puts the new entry at that index and discards later
  // layers settled before.
  precinct.plan.resize(trial.layer);
  precinct.plan.push_back({trial.threshold, size});
  return size;
}

int64_t plannedPacketSize(const J2kPrecinct& precinct, int layer) {
  return layer < std::ssize(precinct.plan) ? precinct.plan[layer].size : emptyPacketSize(tileOf(precinct));
}

void j2kWritePacket(J2kPrecinct& precinct, int64_t sequenceNumber) {
  const J2kTile& tile = tileOf(precinct);
  J2kOutput& output = tile.codestream->output;
  // Layers must be written in order from 0: settling left the trees at the last planned layer, and
  // choosing layer 0 resets them for the replay.
  const int layer = precinct.layersDone++;
  if (layer < std::ssize(precinct.plan)) {
    chooseLayer(precinct, layer, precinct.plan[layer].threshold);
    putHeader(precinct, layer, sequenceNumber, output);
    forEachLeaf(precinct, [&](const J2kTagLeaf& leaf) { j2kTagNodeCopyBody(leaf, output); });
    commitLayer(precinct);
  } else {
    // A layer beyond the plan is a single zero byte, plus the marker if the tile uses it, matching
    // emptyPacketSize.
    output.put(0, 1);
    if (tile.style.ephMarkers) output.putMarker(kEph);
  }
  // The release makes the record spare, so the precinct must not be used after its last packet.
  if (precinct.layersDone == tile.style.layers) j2kReleaseWrittenPrecinct(precinct);
}

}  // namespace vexo::j2k
