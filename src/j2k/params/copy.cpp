/*
 * Rewrites parameter clusters so that they describe a cropped, reduced, transposed or mirrored
 * view of the same image. The two tree functions walk the source map and hand clusters to
 * copyInto, which finds or links the matching destination cluster; j2kParamCopyCluster then picks
 * the routine by the destination's kind. Values are read without inheritance, so what a source
 * cluster leaves to its headers stays unset in the copy too. Transposition is applied as pairs are
 * read, and mirroring after it, in the destination's axes.
 */
#include "j2k/params/copy.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <utility>

#include "j2k/params/values.h"

namespace vexo::j2k {
namespace {

class ClusterCopy {
 public:
  ClusterCopy(J2kParamCluster& destination, const J2kParamCluster& source, const ParamView& how)
      : to_(destination), from_(source), how_(how) {}

  void j2kParamCopySiz() {
    copyValues({"Rsiz"});
    copyGrid();
    const std::optional<int32_t> count = value("Csiz");
    if (count) j2kParamSetInt(to_, "Csiz", 0, 0, *count - how_.firstComponent);
    // With a Csiz of 3 and firstComponent 1, records 1 and 2 land in 0 and 1, and Csiz becomes 2.
    // Without a Csiz of its own the source gives no component records.
    for (int c = how_.firstComponent; c < count.value_or(0); ++c) {
      const int record = c - how_.firstComponent;
      for (const std::string_view name : {"Ssiz_value", "Ssiz_signe"}) copyRecord(name, c, record);
      if (const std::optional<Pair> factors = pair("XYRsiz", c)) {
        // The grid keeps its scale while each discarded level halves a component's samples, so
        // their spacing doubles: a factor of 2 with 2 discarded levels becomes 8.
        j2kParamSetPair(to_, "XYRsiz", record,
                        {factors->v << how_.discardedLevels, factors->h << how_.discardedLevels});
      }
    }
  }

  void j2kParamCopyCod() {
    if (to_.component == kAllComponents) copyTileStyle();
    if (const std::optional<int32_t> levels = value("SPcod_DecompLevels")) {
      j2kParamSetInt(to_, "SPcod_DecompLevels", 0, 0, *levels - how_.discardedLevels);
    }
    copyValues({"Srev", "SPcod_Wavelet", "Scod_Precincts", "SPcod_ACModes"});
    if (const std::optional<Pair> size = pair("SPcod_XYBlock")) j2kParamSetPair(to_, "SPcod_XYBlock", 0, *size);
    // The first records belong to the highest resolutions, which go first: 3 records less 1 level
    // copy records 1 and 2 to 0 and 1. At least one read is tried, because a last record that
    // repeats still answers for a record past the end.
    for (int record = 0; record < std::max(records("SPcod_Precincts") - how_.discardedLevels, 1); ++record) {
      const std::optional<Pair> size = pair("SPcod_Precincts", record + how_.discardedLevels);
      if (size) j2kParamSetPair(to_, "SPcod_Precincts", record, *size);
    }
  }

  void j2kParamCopyQcd() {
    copyValues({"Sqcd_G", "Sqcd_D"});
    for (const std::string_view name : {"Sqcd_S", "Sqcd_R"}) {
      for (int band = 0, count = records(name); band < count; ++band) {
        // Discarded levels need no shift here, since the records begin at the lowest band. When
        // orientations 1 and 2 change places, record 4 goes to 4 - 1 + 2 = 5 and record 5 to 4.
        const int orientation = band % 3;  // that of HH leaves 0, like LL, and neither moves
        copyRecord(name, band, band - orientation + how_.view.exchanged(static_cast<Orientation>(orientation)));
      }
    }
  }

  void j2kParamCopyRgn() { copyValues({"Srgn_Shift"}); }
  void j2kParamCopyOrg() { copyValues({"Ltwx", "Lzwlt"}); }

  void j2kParamCopyPoc() {
    for (int record = 0; auto change = progressionChangeOf(from_, record, kOwnRecord); ++record) {
      change->firstComponent = std::max(change->firstComponent - how_.firstComponent, 0);
      change->componentEnd -= how_.firstComponent;
      // A change that covered only dropped components becomes one without layers instead of
      // vanishing, so later records keep their numbers and no gap cuts the list short. With
      // firstComponent 2, an end of 1 drops to -1 and is stored as 1 with layerEnd 0.
      if (change->componentEnd < 1) {
        change->componentEnd = 1;
        change->layerEnd = 0;
      }
      setProgressionChange(to_, record, *change);
    }
  }

  void j2kParamCopyCrg() {
    if (how_.view.flipVertical || how_.view.flipHorizontal) j2kParamReset(to_, "SRG_O");
    // The last record stands for all later components, so it stays even when its own component goes.
    const int count = records("SRG_O"), first = std::min(how_.firstComponent, count - 1);
    // With 2 records and firstComponent 3, first is 1 and that record lands in 0. With no records
    // first is -1, and the loop ends before it reads anything.
    for (int c = std::max(first, 0); c < count; ++c) {
      if (const std::optional<Pair> bits = pair("SRG_O", c)) j2kParamSetPair(to_, "SRG_O", c - first, *bits);
    }
  }

 private:
  // Values travel as their bits, whatever their type.
  std::optional<int32_t> value(std::string_view name, int record = 0) const {
    return j2kParamGetInt(from_, name, record, 0, kOwnValue);
  }

  // Gives nothing unless both halves are set. The exchange happens here and nowhere else for
  // pairs, so callers must not transpose again.
  std::optional<Pair> pair(std::string_view name, int record = 0) const {
    const std::optional<Pair> found = j2kParamGetPair(from_, name, record, kOwnValue);
    return found ? std::optional(how_.view.exchanged(*found)) : std::nullopt;
  }

  int records(std::string_view name) const { return j2kParamCountRecords(from_, name, kOwnRecord); }

  void copyRecord(std::string_view name, int from, int to) {
    if (const std::optional<int32_t> bits = value(name, from)) j2kParamSetInt(to_, name, to, 0, *bits);
  }

  void copyValues(std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) copyRecord(name, 0, 0);
  }

  void copyTileStyle() {
    copyValues({"SGcod_ColorTrans", "SGcod_Layers", "Scod_SOP", "Scod_EPH", "SGcod_Porder"});
    // The colour transform combines the first three components, so it cannot stay on once the
    // first is gone. It is cleared only where the source holds its own value, which keeps an
    // inheriting tile free of one.
    if (how_.firstComponent != 0 && value("SGcod_ColorTrans")) j2kParamSetFlag(to_, "SGcod_ColorTrans", 0, 0, false);
    if (const std::optional<Pair> anchor = pair("Scod_ALB")) {
      // Mirroring sends x to -x, so a block that covered 0 to 63 covers -63 to 0 and its edges
      // move from multiples of 64 to one past them. An anchor of 0 therefore becomes 1, and 1
      // becomes 0.
      j2kParamSetPair(to_, "Scod_ALB", 0,
                      {anchor->v ^ (how_.view.flipVertical ? 1 : 0), anchor->h ^ (how_.view.flipHorizontal ? 1 : 0)});
    }
  }

  void copyGrid() {
    std::optional<Pair> extent = pair("XYsiz"), offset = pair("XYOsiz");
    std::optional<Pair> tileSize = pair("XYTsiz"), tileOrigin = pair("XYTOsiz");
    if (!extent || !offset || !tileSize || !tileOrigin || std::min(tileSize->v, tileSize->h) < 1) return;
    const auto mirror = [&](Coord Pair::*axis) {
      constexpr Coord kLargestPowerOfTwo = 1 << 30;
      Coord &end = *extent.*axis, &first = *offset.*axis, &size = *tileSize.*axis, &origin = *tileOrigin.*axis;
      // A lone tile may grow, and a power of two shortens the move back to positive coordinates.
      if (end <= origin + size && size <= kLargestPowerOfTwo) size = std::bit_ceil(static_cast<uint32_t>(size));
      // Both ends need the other's old value, which the exchange hands over: an area from 0 up to
      // 100 becomes -99 up to 1.
      end = 1 - std::exchange(first, 1 - end);
      // Uses the new first and the size as it may have grown, so it must come last. Old tile edges
      // stay edges: origin 0, size 64 and first -99 give 1 - 128 = -127, and the old tile from 0
      // to 64 is now the one from -63 to 1.
      origin = 1 - origin - roundUp(std::max<Coord>(1 - origin - first, 0), size);
    };
    if (how_.view.flipVertical) mirror(&Pair::v);
    if (how_.view.flipHorizontal) mirror(&Pair::h);
    j2kParamSetPair(to_, "XYsiz", 0, *extent);
    j2kParamSetPair(to_, "XYOsiz", 0, *offset);
    j2kParamSetPair(to_, "XYTsiz", 0, *tileSize);
    j2kParamSetPair(to_, "XYTOsiz", 0, *tileOrigin);
  }

  J2kParamCluster& to_;
  const J2kParamCluster& from_;
  const ParamView& how_;
};

void copyInto(J2kParamTree& destination, const J2kParamCluster& source, int tile, const ParamView& how) {
  const bool forAll = source.component == kAllComponents;
  if (!forAll && source.component < how.firstComponent) return;
  if (tile == kMainHeader ? source.instance > 0 : !source.kind->perTile) return;

  const std::string_view kind = source.kind->name;
  const int component = forAll ? kAllComponents : source.component - how.firstComponent;
  // Called for its effect: it links the header if needed, so that the first instance exists before
  // a later one is sought or added.
  j2kParamClusterOf(destination, kind, tile, component);
  J2kParamCluster* cluster = j2kParamFindInstance(destination, kind, tile, component, source.instance);
  // The map yields instances in ascending order, so the next one linked is the one being copied.
  if (!cluster) cluster = &j2kParamLinkCluster(destination, kind, tile, component);
  if (cluster->untouched) j2kParamCopyCluster(*cluster, source, how);
}

}  // namespace

void j2kParamCopyCluster(J2kParamCluster& destination, const J2kParamCluster& source, const ParamView& how) {
  ClusterCopy copy(destination, source, how);
  const std::string_view kind = destination.kind->name;
  if (kind == "SIZ") copy.j2kParamCopySiz();
  if (kind == "COD") copy.j2kParamCopyCod();
  if (kind == "QCD") copy.j2kParamCopyQcd();
  if (kind == "RGN") copy.j2kParamCopyRgn();
  if (kind == "POC") copy.j2kParamCopyPoc();
  if (kind == "CRG") copy.j2kParamCopyCrg();
  if (kind == "ORG") copy.j2kParamCopyOrg();
}

void j2kParamCopyTree(J2kParamTree& destination, const J2kParamTree& source, int sourceTile, int destinationTile,
                      const ParamView& how) {
  for (const auto& [key, cluster] : source.clusters) {
    if (cluster.tile == sourceTile) copyInto(destination, cluster, destinationTile, how);
  }
}

void j2kParamCopyAll(J2kParamTree& destination, const J2kParamTree& source, const ParamView& how) {
  // The root comes first in the map, so the reduced Csiz is stored before another kind makes
  // copyInto link a header with that many components.
  for (const auto& [key, cluster] : source.clusters) copyInto(destination, cluster, cluster.tile, how);
}

}  // namespace vexo::j2k
