#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

#include "j2k/codestream/flush.h"
#include "j2k/codestream/pass_bound.h"

namespace vexo::j2k {
namespace {

constexpr float kMaxTolerance = 0.5f;

int64_t scaled(int64_t bytes, double factor) {
  return bytes >= kNoLimit || factor == 1 ? bytes : static_cast<int64_t>(static_cast<double>(bytes) * factor);
}

bool everythingCoded(const J2kCodestream& codestream) {
  return std::all_of(codestream.statistics.begin(), codestream.statistics.end(),
                     [](const J2kSlotStats& stats) { return stats.completeArea >= stats.outstandingArea; });
}

class LayerAllocator {
 public:
  explicit LayerAllocator(J2kCodestream& codestream) : codestream_(codestream), layers_(codestream.layers) {
    j2kEstimateOverheads();
  }

  void commitGivenThresholds() {
    for (int layer = 0; layer <= last(); ++layer) j2kSimulateLayer({layer, layers_[layer].threshold, kNoLimit, true});
  }

  void searchThresholds(bool exact, float tolerance) {
    fillMissingTargets();
    int64_t written = 0, committed = 0;
    int highest = UINT16_MAX;
    for (int layer = 0; layer <= last(); ++layer) {
      written += layers_[layer].written;
      const int64_t target = layers_[layer].target;
      const int64_t limit = limitOf(layer, written + committed);
      uint16_t threshold =
          target == 0 ? 0 : bisect(layer, highest, committed, acceptable(layer, limit, written, tolerance));

      int64_t slack = exact && layer == last() && threshold > 0 ? limit - j2kSimulateLayer({layer, threshold}) : 0;
      const bool fills = slack > 0;
      if (fills) --threshold;
      committed += j2kSimulateLayer({layer, threshold, kNoLimit, true}, fills ? &slack : nullptr);
      layers_[layer].threshold = threshold;
      highest = std::min(threshold + 1, UINT16_MAX);
    }
  }

 private:
  int last() const { return static_cast<int>(layers_.size()) - 1; }

  void j2kEstimateOverheads() {
    J2kOutput mainHeader;
    if (!codestream_.headerWritten && !codestream_.headerSized) j2kWriteMainHeader(codestream_, mainHeader);
    const TilePartCosts costs = j2kPlanTileParts(codestream_);
    headerBytes_ = mainHeader.size() + costs.headers;
    std::partial_sum(costs.later.begin(), costs.later.end(), std::back_inserter(laterBytes_));
    unfilledLayerBytes_ = costs.unfilled;
    Coord area = 0;
    for (const TileSlot& slot : codestream_.tiles) {
      if (!slot.tile || !slot.tile->built) continue;
      const J2kTile& tile = *slot.tile;
      area += tile.rect.area();
      layerOverhead_ += tile.precincts * (emptyPacketSize(tile) + (tile.style.sopMarkers ? kSopBytes : 0));
    }
    if (area == 0) return;
    layerOverhead_ =
        scaled(layerOverhead_, static_cast<double>(codestream_.format.image.area()) / static_cast<double>(area));
  }

  // What the layers up to this one may take in this flush, with what is settled before it and keeping room for the
  // least that later flushes will write.
  int64_t limitOf(int layer, int64_t settled) const {
    const int64_t target = layers_[layer].target;
    return target == 0 ? kNoLimit : target - kMarkerBytes - settled - laterBytes_[layer];
  }

  // The cumulative limit of each layer from `layer` on, with what this flush has settled before it.
  std::vector<int64_t> limitsFrom(int layer, int64_t committed) const {
    std::vector<int64_t> limits;
    int64_t written = 0;
    for (int i = 0; i <= last(); ++i) {
      written += layers_[i].written;
      if (i >= layer) limits.push_back(limitOf(i, written + committed));
    }
    return limits;
  }

  // Whether the layer's bytes, as last simulated, keep to its limit and leave every later layer room for its packets
  // should that layer take no pass.
  bool fits(int64_t bytes, std::span<const int64_t> limits) const {
    if (bytes > limits[0]) return false;
    for (size_t later = 1; later < limits.size(); ++later) {
      bytes += following_[later - 1] + (later == limits.size() - 1 ? unfilledLayerBytes_ : 0);
      if (bytes > limits[later]) return false;
    }
    return true;
  }

  // With a slack, each packet takes what it can of it beyond its size at the next higher threshold. The sizes of the
  // following layers' packets, should those take no pass, are added to `following`.
  int64_t sizePrecincts(const J2kSlotStats& stats, PacketTrial trial, int64_t* slack, std::span<int64_t> following) {
    const int64_t budget = trial.limit;
    int64_t bytes = 0;
    std::span<int64_t> sizes = std::span(sizes_).first(following.size());
    for (J2kPrecinct* precinct : stats.complete) {
      const J2kTile& tile = *precinct->resolution->component->tile;
      if (trial.layer >= tile.style.layers) continue;
      trial.limit = budget - bytes;
      trial.trim = slack != nullptr;
      int64_t room = 0;
      if (slack) {
        const int64_t above = j2kSizePacket(*precinct, {trial.layer, static_cast<uint16_t>(trial.threshold + 1)});
        room = above + packetLengthBytes(tile, above) + *slack;
        trial.limit = room - packetLengthBytes(tile, room);
      }
      std::fill(sizes.begin(), sizes.end(), 0);
      const int64_t size = j2kSizePacket(*precinct, trial, sizes);
      bytes += size + packetLengthBytes(tile, size);
      if (slack) *slack = room - size - packetLengthBytes(tile, size);
      for (size_t k = 0; k < sizes.size(); ++k) {
        if (sizes[k] > 0) following[k] += sizes[k] + packetLengthBytes(tile, sizes[k]);
      }
      if (bytes > budget) break;
    }
    return bytes;
  }

  // The layer's bytes, with the precincts that are not complete taken to be like those that are. The lowest resolutions
  // go first, and the sum stops once it is over the limit.
  int64_t j2kSimulateLayer(const PacketTrial& trial, int64_t* slack = nullptr) {
    int64_t total = (trial.layer == 0 ? headerBytes_ : 0) + (trial.layer == last() ? unfilledLayerBytes_ : 0);
    following_.assign(last() - trial.layer, 0);
    sizes_.resize(following_.size());
    std::vector<int64_t> following(following_.size());
    for (int slot = kMaxLevels; slot >= 0; --slot) {
      for (int c = 0; c < std::ssize(codestream_.format.components) && total <= trial.limit; ++c) {
        const J2kSlotStats& stats = codestream_.statisticsOf(slot, c);
        if (stats.complete.empty()) continue;
        const double share = j2kSlotCompleteShare(stats);
        PacketTrial part = trial;
        if (trial.limit != kNoLimit) part.limit = scaled(trial.limit - total, share);
        std::fill(following.begin(), following.end(), 0);
        const int64_t bytes = sizePrecincts(stats, part, slack, following);
        total += share < 1 ? scaled(bytes, 1 / share) + 1 : bytes;
        for (size_t k = 0; k < following.size(); ++k) {
          following_[k] += share < 1 ? scaled(following[k], 1 / share) + 1 : following[k];
        }
      }
    }
    return total;
  }

  int64_t overheadUpTo(int layer) const { return headerBytes_ + (layer + 1) * layerOverhead_; }

  // Spaces the missing targets evenly on a logarithmic scale. Before the first that is given, each doubles the last.
  void fillMissingTargets() {
    const auto payloadOf = [&](int layer) {
      const int64_t size = layers_[layer].target != 0 ? layers_[layer].target : j2kSimulateLayer({0, 0});
      return std::max(static_cast<double>(size - overheadUpTo(layer)), 1.0);
    };
    for (int first = 0; first < last(); ++first) {
      if (layers_[first].target != 0) continue;
      int end = first;
      while (end < last() && layers_[end].target == 0) ++end;
      const int steps = end - first + 1;
      const double after = payloadOf(end), before = first > 0 ? payloadOf(first - 1) : std::ldexp(after, -steps);
      for (int layer = first; layer < end; ++layer) {
        const double payload = after * std::pow(before / after, static_cast<double>(end - layer) / steps);
        layers_[layer].target = static_cast<int64_t>(payload) + overheadUpTo(layer);
      }
    }
  }

  // The size from which a layer is near enough to its limit.
  int64_t acceptable(int layer, int64_t limit, int64_t written, float tolerance) const {
    int64_t overhead = layerOverhead_ + (layer == 0 ? headerBytes_ : 0);
    const int64_t room = layers_[layer].target - kMarkerBytes;
    if (written < room) overhead -= scaled(overhead, static_cast<double>(written) / static_cast<double>(room));
    return limit > overhead ? limit - scaled(limit - overhead, std::clamp(tolerance, 0.0f, kMaxTolerance)) : limit;
  }

  // The lowest threshold at which the layer fits, or `highest` when it fits at none.
  uint16_t bisect(int layer, int highest, int64_t committed, int64_t enough) {
    const std::vector<int64_t> limits = limitsFrom(layer, committed);
    for (int lowest = 0; lowest < highest;) {
      const int middle = (lowest + highest) / 2;
      const int64_t size = j2kSimulateLayer({layer, static_cast<uint16_t>(middle), limits[0]});
      if (!fits(size, limits)) {
        lowest = middle + 1;
      } else {
        highest = middle;
        if (size >= enough) break;
      }
    }
    return static_cast<uint16_t>(highest);
  }

  J2kCodestream& codestream_;
  std::vector<Layer>& layers_;
  int64_t headerBytes_ = 0;          // that this flush will write
  std::vector<int64_t> laterBytes_;  // the least that later flushes will write up to each layer
  int64_t layerOverhead_ = 0;        // a layer of the whole image with nothing in it
  int64_t unfilledLayerBytes_ = 0;   // the tiles' layers beyond those of the flush
  std::vector<int64_t> following_;   // after the layer last simulated, the bytes of each should it take no pass
  std::vector<int64_t> sizes_;       // of one precinct's following packets
};

}  // namespace

void j2kAllocateLayers(J2kCodestream& codestream, bool exact, float tolerance) {
  LayerAllocator allocator(codestream);
  if (codestream.layers.front().threshold != 0) return allocator.commitGivenThresholds();
  allocator.searchThresholds(exact && everythingCoded(codestream), tolerance);
}

int32_t j2kFlush(J2kCodestream& codestream, std::span<FlushLayer> layers, bool exact, float tolerance) {
  std::vector<Layer>& held = codestream.layers;
  if (codestream.input || layers.empty() || (!held.empty() && held.size() != layers.size())) return ERR_J2K_OPTIONS;
  // The passes that a bound let go could be written by any flush but the one searched layer that it was set for.
  const J2kPassBound* bound = codestream.passBound.get();
  if (bound && (layers.size() != 1 || layers.front().threshold != 0 || layers.front().bytes > bound->target)) {
    return ERR_J2K_INTERNAL;
  }
  if (held.empty()) {
    for (const FlushLayer& layer : layers) held.push_back({layer.bytes});
  }
  if (layers.front().threshold != 0) {
    for (size_t i = 0; i < layers.size(); ++i) held[i].threshold = layers[i].threshold;
  }
  const bool searches = held.front().threshold == 0;
  // What it let go was for this flush alone, and the leaves it knows may go once their packets are written.
  codestream.passBound.reset();

  j2kAllocateLayers(codestream, exact, tolerance);
  const int32_t code = j2kWriteCodestream(codestream);

  int64_t written = 0;
  for (size_t i = 0; i < layers.size(); ++i) {
    layers[i] = {written += held[i].written, held[i].threshold};
    if (searches) held[i].threshold = 0;
  }
  return code;
}

}  // namespace vexo::j2k
