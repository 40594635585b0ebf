/*
 * Presents a tile's components, resolutions and bands through the codestream's view and
 * restriction, and lends out code-blocks. Callers speak in the view's orientation while the stored
 * rectangles keep the codestream's, so the accessors translate between the two. Opening a block
 * finds its precinct and its leaf; closing it marks the place as closed, which bars a second
 * opening, and counts down the precinct's blocks to come. On input the precinct's packets are read
 * at opening; on output the passes go to the leaf at closing, where the slope histogram may also
 * call for a trim.
 */
#include "j2k/codestream/tile.h"

#include <cmath>
#include <utility>

#include "j2k/codestream/codestream.h"

namespace vexo::j2k {
namespace {

J2kCodestream& codestreamOf(const J2kResolution& resolution) { return *resolution.component->tile->codestream; }

// LL is the one band of level 0, so it can share index 0 with the HL of the levels above.
size_t bandIndexOf(Orientation orientation) { return orientation == kLL ? 0 : orientation - kHL; }

Rect blockRect(const J2kBand& band, Pair cell) { return intersection(band.blocks.cell(cell), band.rect); }

}  // namespace

const View& viewOf(const J2kResolution& resolution) { return codestreamOf(resolution).view; }

int j2kTileComponentCount(const J2kTile& tile) { return tile.codestream->restriction.components; }

J2kTileComponent& j2kGetTileComponent(J2kTile& tile, int component) {
  // Components count from the restriction's first: if that is 1, component 0 here is the tile's
  // second.
  return tile.components[tile.codestream->restriction.firstComponent + component];
}

bool j2kTileUsesColourTransform(const J2kTile& tile) {
  const Restriction& restriction = tile.codestream->restriction;
  // The transform mixes the first three components, so it does not apply to a reading that leaves
  // one of them out.
  return tile.style.colourTransform && restriction.firstComponent == 0 && restriction.components >= 3;
}

Pair j2kTileComponentSubsampling(const J2kTileComponent& component) {
  const int discarded = component.style.levels - component.topLevel;
  const Pair factors = component.format.factors;
  return component.tile->codestream->view.exchanged(Pair{factors.v << discarded, factors.h << discarded});
}

J2kResolution* j2kTopResolution(J2kTileComponent& component) {
  return component.topLevel < 0 ? nullptr : &component.resolutions[component.topLevel];
}

J2kResolution* j2kLowerResolution(J2kResolution& resolution) {
  return resolution.level == 0 ? nullptr : &resolution.component->resolutions[resolution.level - 1];
}

Rect j2kResolutionRegion(const J2kResolution& resolution) { return viewOf(resolution).toView(resolution.rect); }

Rect j2kPrecinctGrid(const J2kResolution& resolution) { return viewOf(resolution).toView(resolution.precinctGrid); }

bool j2kResolutionRoiFlag(const J2kResolution& resolution) {
  return resolution.depth <= resolution.component->maskedLevels;
}

J2kBand& j2kResolutionBand(J2kResolution& resolution, Orientation orientation) {
  return resolution.bands[bandIndexOf(viewOf(resolution).exchanged(orientation))];
}

Orientation j2kBandOrientation(const J2kBand& band) { return viewOf(*band.resolution).exchanged(band.orientation); }

Rect j2kBandRegion(const J2kBand& band) {
  // High-pass sample n lies at 2n + 1, whose mirror image is that of sample -n - 1.
  const View& view = viewOf(*band.resolution);
  // The orientation is taken after the view's exchange, because the region that is corrected below
  // is already in the view's rows and columns.
  const Pair high = highPassOf(j2kBandOrientation(band));
  Rect region = view.toView(band.region);
  if (view.flipVertical) region.rows.first -= high.v;
  if (view.flipHorizontal) region.columns.first -= high.h;
  return region;
}

Rect j2kBandBlockGrid(const J2kBand& band) {
  return viewOf(*band.resolution).toView(j2kCellGrid(band.blocks, band.region));
}

Pair j2kBandBlockSize(const J2kBand& band, Pair block) {
  const View& view = viewOf(*band.resolution);
  return view.exchanged(blockRect(band, view.fromView(block)).size());
}

double j2kBandDistortionScale(const J2kBand& band) {
  // With 8 planes the most significant bit is worth 128 steps, and the range is 256 steps.
  const double range = std::ldexp(double{band.step}, band.planes);
  return range * range * band.energy;
}

int32_t j2kOpenBlock(J2kBand& band, Pair index, J2kCodeBlock*& block) {
  J2kCodestream& codestream = codestreamOf(*band.resolution);
  block = nullptr;
  // A precinct in the record marks it as lent out. The other overload sets it after its last
  // check, so a failed opening leaves the record free.
  if (codestream.block.precinct) return ERR_J2K_INTERNAL;
  const int32_t code = j2kOpenBlock(band, index, codestream.block);
  if (code == SUCCESS) block = &codestream.block;
  return code;
}

int32_t j2kOpenBlock(J2kBand& band, Pair index, J2kCodeBlock& record) {
  J2kResolution& resolution = *band.resolution;
  J2kCodestream& codestream = codestreamOf(resolution);
  // The grid covers the band's region, not its whole rect, so a block that a restricted reading
  // does not need is refused.
  if (!j2kBandBlockGrid(band).holds(index)) return ERR_J2K_INTERNAL;

  const Pair cell = codestream.view.fromView(index);
  // With 4 blocks to a precinct, cell 5 belongs to precinct 1.
  const Pair owner{floorDivide(cell.v, band.blocksPerPrecinct.v), floorDivide(cell.h, band.blocksPerPrecinct.h)};
  J2kPrecinct* precinct = j2kGetPrecinct(resolution, resolution.precinctGrid.indexOf(owner));
  if (!precinct) return ERR_J2K_INTERNAL;
  PrecinctBand& share = precinct->bands[bandIndexOf(band.orientation)];
  const Coord place = share.blockGrid.indexOf(cell);
  if (share.closed.holds(place)) return ERR_J2K_INTERNAL;

  J2kTagLeaf* leaf = nullptr;
  if (codestream.input) {
    if (const int32_t code = j2kReadPacketsOf(*precinct); code != SUCCESS) return code;
    leaf = j2kSparseTagTreeFind(share.told, place);
    j2kTagNodeToCodeBlock(leaf, record);
  } else {
    leaf = &share.tree.leaves[place];
  }
  record.region = blockRect(band, cell);
  record.view = codestream.view;
  record.style = resolution.component->style.blockStyle;
  record.orientation = band.orientation;
  record.planes = band.planes;
  record.precinct = precinct;
  record.leaf = leaf;
  return SUCCESS;
}

void j2kCloseBlock(J2kBand& band, J2kCodeBlock& block) {
  J2kCodestream& codestream = codestreamOf(*band.resolution);
  J2kTagLeaf* leaf = std::exchange(block.leaf, nullptr);
  J2kPrecinct& precinct = *std::exchange(block.precinct, nullptr);
  PrecinctBand& share = precinct.bands[bandIndexOf(band.orientation)];
  // The place is worked out again from the region, so the caller must leave block.region as
  // j2kOpenBlock set it.
  share.closed.add(share.blockGrid.indexOf(j2kCellGrid(band.blocks, block.region).origin()));
  --precinct.blocksToCome;
  if (codestream.input) {
    if (leaf) j2kTagNodeDiscard(*leaf, codestream.buffers);
    j2kPrecinctReady(precinct);
    return;
  }
  j2kTagNodeFromCodeBlock(*leaf, block, codestream.buffers, j2kPassesWorthHolding(codestream, block));
  j2kHoldPasses(codestream, block, *leaf);
  // Blocks still count after the header is written, since j2kMinSlopeThreshold goes on predicting
  // from the histogram; the trim alone stops then.
  const bool trimDue = codestream.histogram && j2kAddToHistogram(*codestream.histogram, block);
  if (trimDue && !codestream.headerWritten) j2kTrimToHistogram(codestream);
  if (precinct.blocksToCome == 0) j2kListCompletePrecinct(precinct);
}

}  // namespace vexo::j2k
