// Lays out a tile by its parameters, and marks what a restricted reading needs of it.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "j2k/codestream/codestream.h"

namespace vexo::j2k {
namespace {

// A few bytes of header can declare more precincts or code-blocks than any memory holds.
constexpr Coord kMaxCellsInTile = 1 << 24;

// So many precincts cost little, and a tile that is cut short may have them all.
constexpr Coord kFewPrecincts = 1 << 16;

// What an error in each component costs the three colours, after the reversible and the irreversible transform.
constexpr std::array kReversibleColourEnergy{3.0, 0.6875, 0.6875};
// Each value is the sum of the squared weights with which a component enters the three colours. In
// the reversible case a chroma component enters with -1/4, -1/4 and 3/4, which gives 0.6875.
constexpr std::array kIrreversibleColourEnergy{3.0, 3.2584138, 2.4755945};

double colourEnergyOf(const J2kTileComponent& component) {
  if (!component.tile->style.colourTransform || component.index >= 3) return 1;
  return (component.style.reversible ? kReversibleColourEnergy : kIrreversibleColourEnergy)[component.index];
}

J2kBand buildBand(J2kResolution& resolution, Orientation orientation, const Quantisation& quantisation, int roiShift) {
  const J2kTileComponent& component = *resolution.component;
  const bool lowest = resolution.level == 0;
  const Pair high = highPassOf(orientation);
  // Level 0 is not split any further, so its LL band is the resolution itself.
  J2kBand band{&resolution, orientation, lowest ? resolution.rect : j2kSubbandRect(resolution.rect, orientation)};

  // Entry 0 belongs to LL, and each level above level 1 moves three entries further on.
  const QuantisationStep& step = quantisation.steps[lowest ? 0 : 3 * (resolution.level - 1) + orientation];
  // A step can leave fewer than no magnitude bits, and the planes must not become negative.
  band.magnitudeBits = std::max(quantisation.magnitudeBits(step), 0);
  band.planes = band.magnitudeBits + roiShift;
  // Reversible coefficients are whole numbers, so their step is one sample unit as a fraction of
  // the full range: 1/256 at 8 bits.
  band.step = component.style.reversible ? std::ldexp(1.0f, -component.format.precision) : step.size();
  band.energy = colourEnergyOf(component);
  // The synthesis is separable, so the energy is a product of one factor for each axis. HL, for
  // example, takes the low-pass factor for its rows and the high-pass one for its columns.
  for (const Coord isHigh : {high.v, high.h}) {
    band.energy *= j2kBasisEnergy(component.bank, isHigh ? kSynthesisHigh : kSynthesisLow, resolution.depth);
  }

  // Above level 0 a precinct spans half as many samples in each band as in the resolution, and a
  // block may not be larger than that share. With a precinct side of 64 and blocks of 64, the
  // blocks shrink to 32, one to a precinct; with a side of 256 there are two along the axis.
  for (Coord Pair::*axis : {&Pair::v, &Pair::h}) {
    const Coord precinctSide = resolution.precincts.size.*axis / (lowest ? 1 : 2);
    // High-pass sample n lies at 2n + 1, so an anchor of 1 falls on high-pass sample 0, while the
    // first low-pass sample from there on is sample 1.
    band.blocks.origin.*axis = high.*axis ? 0 : resolution.precincts.origin.*axis;
    band.blocks.size.*axis = std::min(component.style.blockSize.*axis, precinctSide);
    band.blocksPerPrecinct.*axis = precinctSide / band.blocks.size.*axis;
  }
  return band;
}

// Every packet of an input takes a byte at least, of its body or of a packed header, so a whole tile has no more
// precincts than its bytes can hold packets for.
Coord precinctLimitOf(const J2kTile& tile) {
  if (!tile.codestream->input) return kMaxCellsInTile;
  size_t bytes = tile.input.packed.bytes.size();
  for (const ByteReader& body : tile.input.allBodies) bytes += body.remaining();
  // A precinct has one packet for each layer: 1,000,000 bytes and 10 layers allow 100,000
  // precincts. The tile's style must be set before this is called.
  return std::clamp(static_cast<Coord>(bytes / tile.style.layers), kFewPrecincts, kMaxCellsInTile);
}

// False when the tile has grown beyond its limit of precincts, or beyond kMaxCellsInTile blocks.
bool buildResolutions(J2kTileComponent& component, const Quantisation& quantisation, int roiShift, Coord precinctLimit,
                      Coord& blocks) {
  J2kTile& tile = *component.tile;
  const int levels = component.style.levels;
  // Bands keep pointers to their resolutions, so the vector gets its full size before the first
  // band is built.
  component.resolutions.resize(levels + 1);
  Rect rect = subsampled(tile.rect, component.format.factors);
  // The levels go from the top down because each rect is the LL part of the one above it.
  for (int level = levels; level >= 0; --level, rect = j2kSubbandRect(rect, kLL)) {
    J2kResolution& resolution = component.resolutions[level];
    // The whole resolution is replaced, which also drops the bands and slots of an earlier layout.
    // With 5 levels, level 5 has depth 1 and level 1 has depth 5; level 0 would get 6 and is held
    // at 5, as its LL comes from the same decomposition.
    resolution = {&component, level, std::min(levels - level + 1, levels), rect,
                  Partition{tile.style.anchor, component.style.precinctSize(level)}};
    resolution.precinctGrid = j2kCellGrid(resolution.precincts, rect);
    // The running total before this resolution is the tile-wide index of its first precinct.
    resolution.firstPrecinct = std::exchange(tile.precincts, tile.precincts + resolution.precinctGrid.area());
    for (const Orientation orientation : {kLL, kHL, kLH, kHH}) {
      if ((orientation == kLL) != (level == 0)) continue;
      const J2kBand& band = resolution.bands.emplace_back(buildBand(resolution, orientation, quantisation, roiShift));
      blocks += j2kCellGrid(band.blocks, band.rect).area();
    }
    // The limits are tested before the slots are allocated, so that a header declaring too many
    // precincts is refused before they take memory.
    if (tile.precincts > precinctLimit || blocks > kMaxCellsInTile) return false;
    resolution.slots.resize(resolution.precinctGrid.area());
  }
  return true;
}

// The limits of T.800 Table A.45.
void trackProfile(const J2kTileComponent& component, int roiShift) {
  constexpr int kLargestBlockSide = 64, kLargestThumbnailSide = 128, kLargestRoiShift = 37, kThumbnailComponents = 4;
  const Pair block = component.style.blockSize, factors = component.format.factors;
  const J2kResolution &lowest = component.resolutions.front(), &top = component.resolutions.back();
  // The lowest resolution is scaled by the component's subsampling, so that its size is measured
  // on the reference grid.
  const Coord thumbnailSide = std::max(lowest.rect.rows.count * factors.v, lowest.rect.columns.count * factors.h);
  const bool breaksBoth = std::max(block.v, block.h) > kLargestBlockSide || component.tile->style.anchor != Pair{} ||
                          (component.index < kThumbnailComponents && thumbnailSide > kLargestThumbnailSide) ||
                          roiShift > kLargestRoiShift;
  const bool small = std::max(top.rect.rows.count, top.rect.columns.count) <= kLargestThumbnailSide;
  // Profile 0 takes square blocks of 32 or 64, so 32 by 64 breaks it but leaves profile 1 intact.
  const bool breaksFirst = block.v != block.h || block.v < kLargestBlockSide / 2 ||
                           (small && lowest.slots.size() > 1) ||
                           (component.style.blockStyle & (kBypass | kResetContexts | kVerticallyCausal));
  if (breaksBoth || breaksFirst) component.tile->codestream->breaks(kProfile0);
  if (breaksBoth) component.tile->codestream->breaks(kProfile1);
}

bool buildComponent(J2kTile& tile, int index, Coord precinctLimit, Coord& blocks) {
  J2kCodestream& codestream = *tile.codestream;
  const J2kParamCluster& cod = j2kParamClusterOf(codestream.params, "COD", tile.index, index);
  const J2kParamCluster& rgn = siblingOf(cod, "RGN");
  const std::optional<ComponentStyle> style = componentStyleOf(cod);
  const std::optional<Quantisation> quantisation = quantisationOf(siblingOf(cod, "QCD"));
  const int roiShift = j2kParamGetInt(rgn, "Srgn_Shift").value_or(0);
  // All parameters are checked before the tile's component is touched.
  if (!style || !quantisation || roiShift < 0 || roiShift > kMaxRoiShift) return false;

  J2kTileComponent& component = tile.components[index];
  component = {&tile,
               index,
               codestream.format.components[index],
               *style,
               j2kCreateFilterBank(style->kernel, style->reversible),
               j2kParamGetInt(rgn, "Srgn_V").value_or(0)};
  // An empty optional compares as less than 0, so a missing weight and a negative one both leave
  // roiWeight unset.
  if (const std::optional<float> weight = j2kParamGetFloat(rgn, "Srgn_H"); weight >= 0) component.roiWeight = weight;
  if (!buildResolutions(component, *quantisation, roiShift, precinctLimit, blocks)) return false;
  codestream.fewestLevels = std::min(codestream.fewestLevels, style->levels);
  trackProfile(component, roiShift);
  return true;
}

bool allowsColourTransform(const std::vector<J2kTileComponent>& components) {
  const auto likeFirst = [&](const J2kTileComponent& other) {
    return other.style.reversible == components[0].style.reversible &&
           other.format.factors == components[0].format.factors;
  };
  // Components after the third stay outside the transform and may differ.
  return components.size() >= 3 && likeFirst(components[1]) && likeFirst(components[2]);
}

// The coefficients of a band that the synthesis of a region reads.
Rect contributingRect(Rect region, Orientation orientation, const J2kFilterBank& bank) {
  // Without this test the widening would turn an empty region into one of twice the support.
  if (region.empty()) return {};
  const auto widen = [&](Range& range, Coord isHigh) {
    const int support = bank.support(isHigh ? kSynthesisHigh : kSynthesisLow);
    // With a support of 2, samples 10 to 13 become 8 to 15. This may pass the edges of the band,
    // so callers intersect the result.
    range = {range.first - support, range.count + 2 * support};
  };
  widen(region.rows, highPassOf(orientation).v);
  widen(region.columns, highPassOf(orientation).h);
  return j2kSubbandRect(region, orientation);
}

void setComponentRegion(J2kTileComponent& component, const Restriction& restriction) {
  component.topLevel = component.style.levels - restriction.discardedLevels;
  const Pair factors = component.format.factors;
  const bool wanted = Range{restriction.firstComponent, restriction.components}.holds(component.index);
  // A component outside the restriction starts from an empty canvas, and the emptiness carries
  // down through its levels.
  const Rect canvas = wanted ? intersection(component.tile->rect, restriction.region) : Rect{};
  Rect region =
      subsampled(canvas, {factors.v << restriction.discardedLevels, factors.h << restriction.discardedLevels});
  // Each turn finds what the synthesis of this level reads, then passes the LL part on as the
  // region of the level below. At level 0 there is no synthesis, so the region is taken as it is.
  for (int level = component.topLevel; level >= 0; --level) {
    J2kResolution& resolution = component.resolutions[level];
    region = intersection(region, resolution.rect);
    for (J2kBand& band : resolution.bands) {
      band.region =
          level == 0 ? region : intersection(contributingRect(region, band.orientation, component.bank), band.rect);
    }
    region = contributingRect(region, kLL, component.bank);
  }
}

}  // namespace

int32_t j2kBuildTile(J2kTile& tile) {
  J2kCodestream& codestream = *tile.codestream;
  j2kParamLinkHeader(codestream.params, tile.index);
  const std::optional<TileStyle> style = tileStyleOf(j2kParamClusterOf(codestream.params, "COD", tile.index));
  if (!style) return ERR_J2K_OPTIONS;
  tile.style = *style;
  const J2kParamCluster& org = j2kParamClusterOf(codestream.params, "ORG", tile.index);
  tile.tilePartBreaks = j2kParamGetInt(org, "Ltwx").value_or(0);
  tile.packetLengths = j2kParamGetFlag(org, "Lzwlt").value_or(false);

  tile.components.resize(codestream.format.components.size());
  // A tile may be laid out again, and buildResolutions adds to this count.
  tile.precincts = 0;
  const Coord precinctLimit = precinctLimitOf(tile);
  Coord blocks = 0;
  for (int c = 0; c < std::ssize(tile.components); ++c) {
    if (!buildComponent(tile, c, precinctLimit, blocks)) return ERR_J2K_OPTIONS;
  }
  if (style->colourTransform && !allowsColourTransform(tile.components)) return ERR_J2K_OPTIONS;
  // The sequencer orders the precincts, so it comes after all components are laid out.
  if (const int32_t code = j2kInitSequencer(tile); code != SUCCESS) return code;

  j2kSetTileRegion(tile);
  codestream.mostLayers = std::max(codestream.mostLayers, style->layers);
  tile.built = true;
  return SUCCESS;
}

// Only layersInUse, the top levels and the band regions change here, so a new restriction needs no
// new layout.
void j2kSetTileRegion(J2kTile& tile) {
  const Restriction& restriction = tile.codestream->restriction;
  tile.layersInUse = std::min(tile.style.layers, restriction.layers);
  for (J2kTileComponent& component : tile.components) setComponentRegion(component, restriction);
}

}  // namespace vexo::j2k
