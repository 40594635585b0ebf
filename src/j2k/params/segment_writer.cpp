#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

#include "j2k/params/segments.h"
#include "j2k/params/values.h"

namespace vexo::j2k {
namespace {

int exponentOf(Coord powerOfTwo) { return std::countr_zero(static_cast<uint64_t>(powerOfTwo)); }

// A mirrored image has negative coordinates, which SIZ cannot hold. This is how far it must move for every tile and
// precinct, and with them every code-block, to keep its samples.
std::optional<Coord> moveToPositive(J2kParamTree& tree, const ImageFormat& format, Coord Pair::*axis) {
  if (format.tiles.origin.*axis >= 0) return 0;
  Coord period = format.tiles.size.*axis;
  for (const auto& [key, cluster] : tree.clusters) {
    if (cluster.kind->name != "COD" || cluster.component == kAllComponents) continue;
    const std::optional<ComponentStyle> style = componentStyleOf(cluster);
    if (!style) return std::nullopt;
    for (int r = 0; r <= style->levels; ++r) {
      const Coord cell = format.components[cluster.component].factors.*axis * style->precinctSize(r).*axis
                         << (style->levels - r);
      if (cell > INT32_MAX || period > INT32_MAX) return std::nullopt;
      period = std::lcm(period, cell);
    }
  }
  return roundUp(-(format.tiles.origin.*axis), period);
}

void j2kWriteSiz(J2kParamCluster& siz, J2kOutput& output) {
  const std::optional<ImageFormat> format = imageFormatOf(siz);
  if (!format) return output.fail(ERR_J2K_OPTIONS);
  const auto down = moveToPositive(*siz.tree, *format, &Pair::v), right = moveToPositive(*siz.tree, *format, &Pair::h);
  if (!down || !right) return output.fail(ERR_J2K_OPTIONS);

  const auto putPair = [&](Coord vertical, Coord horizontal) {
    if (std::max(vertical, horizontal) > INT32_MAX) output.fail(ERR_J2K_OPTIONS);
    output.put(horizontal, 4);
    output.put(vertical, 4);
  };
  output.putSegment(kSiz, [&] {
    output.put(format->profile == kUnrestricted ? 0 : format->profile + 1, 2);
    putPair(format->image.rows.end() + *down, format->image.columns.end() + *right);
    putPair(format->image.rows.first + *down, format->image.columns.first + *right);
    putPair(format->tiles.size.v, format->tiles.size.h);
    putPair(format->tiles.origin.v + *down, format->tiles.origin.h + *right);
    output.put(std::ssize(format->components), 2);
    for (const ComponentFormat& component : format->components) {
      output.put((component.isSigned ? kSsizSigned : 0) + component.precision - 1, 1);
      output.put(component.factors.h, 1);
      output.put(component.factors.v, 1);
    }
  });
}

void putComponentStyle(const ComponentStyle& style, J2kOutput& output) {
  constexpr int kIrreversible53 = 2;
  output.put(style.levels, 1);
  output.put(exponentOf(style.blockSize.h / kMinBlockSide), 1);
  output.put(exponentOf(style.blockSize.v / kMinBlockSide), 1);
  output.put(style.blockStyle, 1);
  output.put(style.kernel == kKernel53 && !style.reversible ? kIrreversible53 : int{style.kernel}, 1);
  for (const Pair size : style.precinctSizes) {
    output.put(exponentOf(size.v) << kPrecinctHeightShift | exponentOf(size.h), 1);
  }
}

void j2kWriteCod(J2kParamCluster& cod, J2kOutput& output, const J2kParamCluster* reference) {
  const std::optional<TileStyle> tile = tileStyleOf(cod);
  const std::optional<ComponentStyle> style = componentStyleOf(cod);
  if (!tile || !style) return output.fail(ERR_J2K_OPTIONS);
  const bool forAll = cod.component == kAllComponents;
  if (reference && style == componentStyleOf(*reference) && (!forAll || tile == tileStyleOf(*reference))) return;

  output.putSegment(forAll ? kCod : kCoc, [&] {
    const int precincts = style->precinctSizes.empty() ? 0 : kScodPrecincts;
    if (forAll) {
      output.put(precincts | (tile->sopMarkers ? kScodSop : 0) | (tile->ephMarkers ? kScodEph : 0) |
                     tile->anchor.h * kScodAnchorColumn | tile->anchor.v * kScodAnchorRow,
                 1);
      output.put(tile->order, 1);
      output.put(tile->layers, 2);
      output.put(tile->colourTransform ? 1 : 0, 1);
    } else {
      output.put(cod.component, componentIndexBytes(*cod.tree));
      output.put(precincts, 1);
    }
    putComponentStyle(*style, output);
  });
}

void j2kWriteQcd(J2kParamCluster& qcd, J2kOutput& output, const J2kParamCluster* reference) {
  const std::optional<Quantisation> quantisation = quantisationOf(qcd);
  if (!quantisation) return output.fail(ERR_J2K_OPTIONS);
  if (reference && quantisation == quantisationOf(*reference)) return;

  output.putSegment(qcd.component == kAllComponents ? kQcd : kQcc, [&] {
    if (qcd.component != kAllComponents) output.put(qcd.component, componentIndexBytes(*qcd.tree));
    output.put(quantisation->guardBits << kGuardBitsShift | quantisation->style, 1);
    for (const QuantisationStep& step : quantisation->steps) {
      if (quantisation->style == kNoQuantisation) {
        output.put(step.exponent << kExponentShift, 1);
      } else {
        output.put(step.exponent << QuantisationStep::kMantissaBits | step.mantissa, 2);
      }
      if (quantisation->style == kDerivedSteps) break;
    }
  });
}

void j2kWriteRgn(J2kParamCluster& rgn, J2kOutput& output, const J2kParamCluster* reference) {
  constexpr int kImplicitRegion = 0;
  const int shift = j2kParamGetInt(rgn, "Srgn_Shift").value_or(0);
  const int inherited = reference ? j2kParamGetInt(*reference, "Srgn_Shift").value_or(0) : 0;
  if (rgn.component == kAllComponents || shift == inherited) return;
  if (shift < 0 || shift > kMaxRoiShift) return output.fail(ERR_J2K_OPTIONS);
  output.putSegment(kRgn, [&] {
    output.put(rgn.component, componentIndexBytes(*rgn.tree));
    output.put(kImplicitRegion, 1);
    output.put(shift, 1);
  });
}

std::vector<ProgressionChange> ownChanges(const J2kParamCluster* poc) {
  std::vector<ProgressionChange> changes;
  for (int record = 0; poc; ++record) {
    const std::optional<ProgressionChange> change = progressionChangeOf(*poc, record, kOwnRecord);
    if (!change) break;
    changes.push_back(*change);
  }
  return changes;
}

void j2kWritePoc(J2kParamCluster& poc, J2kOutput& output, const J2kParamCluster* reference) {
  const std::vector<ProgressionChange> changes = ownChanges(&poc);
  if (changes.empty()) return;
  // A later tile-part's POC would replace the main header's, and not continue it.
  const bool continued = !ownChanges(j2kParamFindInstance(*poc.tree, "POC", poc.tile, poc.component, 1)).empty();
  if (reference && reference->tile != poc.tile && !continued && changes == ownChanges(reference)) return;

  const int indexBytes = componentIndexBytes(*poc.tree);
  output.putSegment(kPoc, [&] {
    for (const ProgressionChange& change : changes) {
      output.put(change.firstResolution, 1);
      output.put(change.firstComponent, indexBytes);
      output.put(std::min(change.layerEnd, kMaxLayers), 2);
      output.put(std::min(change.resolutionEnd, kMaxLevels + 1), 1);
      output.put(indexBytes == 1 && change.componentEnd > UINT8_MAX ? 0 : change.componentEnd, indexBytes);
      output.put(change.order, 1);
    }
  });
}

void j2kWriteCrg(J2kParamCluster& crg, J2kOutput& output) {
  if (!j2kParamGetFloat(crg, "SRG_O")) return;
  output.putSegment(kCrg, [&] {
    for (int c = 0; c < j2kParamGetInt(crg.tree->root(), "Csiz").value_or(0); ++c) {
      for (const int field : {1, 0}) {
        const double offset = j2kParamGetFloat(crg, "SRG_O", c, field).value_or(0);
        output.put(static_cast<int>(std::clamp(offset * kRegistrationUnit + 0.5, 0.0, double{UINT16_MAX})), 2);
      }
    }
  });
}

struct TlmLayout {
  int index;
  int entries;
  int tileBytes;
  int lengthBytes;
};

std::optional<TlmLayout> tlmLayoutOf(const J2kParamCluster& tlm) {
  const auto index = j2kParamGetInt(tlm, "TLM_Index"), entries = j2kParamGetInt(tlm, "TLM_NumOfTileParts");
  const auto tileBytes = j2kParamGetInt(tlm, "TLM_ST_Size"), wideLengths = j2kParamGetInt(tlm, "TLM_SP_Size");
  if (!index || !entries || !tileBytes || !wideLengths) return std::nullopt;
  return TlmLayout{*index, *entries, *tileBytes, *wideLengths != 0 ? 4 : 2};
}

// The entries stay zero until j2kRecordTilePart fills them in.
void j2kWriteTlm(J2kParamCluster& tlm, J2kOutput& output) {
  const std::optional<TlmLayout> layout = tlmLayoutOf(tlm);
  if (!layout) return;
  if (layout->tileBytes < 0 || layout->tileBytes > 2 || layout->entries > kMaxSegmentLength) {
    return output.fail(ERR_J2K_OPTIONS);
  }
  output.putSegment(kTlm, [&] {
    output.put(layout->index, 1);
    output.put(layout->tileBytes << kStlmTileBytesShift | (layout->lengthBytes == 4 ? kStlmWideLengths : 0), 1);
    if (!output.counting()) j2kParamSetInt(tlm, "TLM_FilePosition", 0, 0, static_cast<int32_t>(output.size()));
    for (int entry = 0; entry < layout->entries; ++entry) output.put(0, layout->tileBytes + layout->lengthBytes);
  });
}

void j2kWriteClusterSegment(J2kParamCluster& cluster, J2kOutput& output, const J2kParamCluster* reference,
                            int tilePart) {
  const std::string_view kind = cluster.kind->name;
  if (tilePart != cluster.instance) return;
  if (kind == "SIZ") j2kWriteSiz(cluster, output);
  if (kind == "COD") j2kWriteCod(cluster, output, reference);
  if (kind == "QCD") j2kWriteQcd(cluster, output, reference);
  if (kind == "RGN") j2kWriteRgn(cluster, output, reference);
  if (kind == "POC") j2kWritePoc(cluster, output, reference);
  if (kind == "CRG") j2kWriteCrg(cluster, output);
  if (kind == "TLM") j2kWriteTlm(cluster, output);
}

// The cluster whose segment a decoder would go by if this one had none.
const J2kParamCluster* referenceOf(const J2kParamCluster& cluster) {
  if (cluster.instance > 0) return nullptr;
  for (const auto& [tile, component] :
       {std::pair(cluster.tile, kAllComponents), std::pair(kMainHeader, cluster.component),
        std::pair(kMainHeader, kAllComponents)}) {
    const J2kParamCluster* other = j2kParamFindInstance(*cluster.tree, cluster.kind->name, tile, component);
    if (other && other != &cluster && other->emitted) return other;
  }
  return nullptr;
}

}  // namespace

int64_t j2kParamWriteSegments(J2kParamTree& tree, J2kOutput& output, int tile, int tilePart) {
  const int64_t start = output.size();
  for (const ParamKind& kind : paramKinds()) {
    for (J2kParamCluster* cluster : j2kParamHeaderClusters(tree, kind, tile)) {
      const int64_t before = output.size();
      j2kWriteClusterSegment(*cluster, output, referenceOf(*cluster), tilePart);
      if (output.size() > before) cluster->emitted = true;
    }
  }
  return output.size() - start;
}

int32_t j2kRecordTilePart(J2kParamTree& tree, J2kOutput& output, int entry, int tile, int64_t length) {
  J2kParamCluster& tlm = j2kParamClusterOf(tree, "TLM");
  const std::optional<TlmLayout> layout = tlmLayoutOf(tlm);
  const std::optional<int32_t> position = j2kParamGetInt(tlm, "TLM_FilePosition");
  if (!layout || !position) return SUCCESS;

  // Entries without an index stand for one tile each, in order.
  const bool tileFits = layout->tileBytes == 0 ? tile == entry : tile >> 8 * layout->tileBytes == 0;
  if (entry >= layout->entries || !tileFits || length >> 8 * layout->lengthBytes != 0) return ERR_J2K_OPTIONS;

  j2kParamSetInt(tlm, "TLM_TileIndex", entry, 0, tile);
  j2kParamSetInt(tlm, "TLM_TilePartSize", entry, 0, static_cast<int32_t>(length));
  const int64_t at = *position + int64_t{entry} * (layout->tileBytes + layout->lengthBytes);
  output.patch(at, tile, layout->tileBytes);
  output.patch(at + layout->tileBytes, length, layout->lengthBytes);
  return SUCCESS;
}

bool j2kTilePartsMissing(J2kParamTree& tree) {
  const J2kParamCluster& tlm = j2kParamClusterOf(tree, "TLM");
  const std::optional<TlmLayout> layout = tlmLayoutOf(tlm);
  return layout && j2kParamCountRecords(tlm, "TLM_TilePartSize", kOwnRecord) < layout->entries;
}

}  // namespace vexo::j2k
