/*
 * Sets up a codestream, opens and closes its tiles, and answers questions about its geometry.
 * Setup comes first, since it fixes the format, the tile grid and the slots that the rest reads.
 * Opening a tile makes its record, reads its tile-parts on input, lays it out and counts it as
 * active; closing strips it for another opening, destroys it, or leaves it until its packets are
 * out. Callers speak in coordinates of the view and count components from the first unrestricted
 * one, and the queries translate both.
 */
#include "j2k/codestream/codestream.h"

#include <cmath>

#include "j2k/params/copy.h"
#include "j2k/params/finalize.h"

namespace vexo::j2k {
namespace {

// Each level doubles the factors: 1 and 2 at 3 levels become 8 and 16.
Rect reduced(const Rect& rect, Pair factors, int levels) {
  return subsampled(rect, {factors.v << levels, factors.h << levels});
}

// Entries go slot by slot, with the components of a slot side by side. There is one for each
// possible level, however few a component uses, and the whole image starts out as outstanding.
void j2kInitSlotStats(J2kCodestream& codestream) {
  for (int slot = 0; slot <= kMaxLevels; ++slot) {
    for (const ComponentFormat& component : codestream.format.components) {
      const Coord area = reduced(codestream.format.image, component.factors, slot).area();
      codestream.statistics.push_back({.imageArea = area, .outstandingArea = area});
    }
  }
}

// A lone sample at an even row and column belongs to the next lower resolution, so no block will ever complete its
// precinct. Only a corner can be so small.
void completeBlocklessCorners(J2kResolution& resolution) {
  const Rect& grid = resolution.precinctGrid;
  // Level 0 has no lower resolution to which a sample could belong.
  if (resolution.level == 0 || grid.empty()) return;
  for (const Coord row : {grid.rows.first, grid.rows.end() - 1}) {
    for (const Coord column : {grid.columns.first, grid.columns.end() - 1}) {
      const Rect rect = intersection(resolution.precincts.cell({row, column}), resolution.rect);
      const Coord index = grid.indexOf({row, column});
      // The LL share equals the whole for one sample at row 4, column 6, but is 1 of 2 when the
      // rectangle also takes in row 5. A grid with a single row or column meets the same corner
      // more than once, and the test of the slot passes over a precinct that is already there.
      if (j2kSubbandRect(rect, kLL).area() == rect.area() && !resolution.slots[index].precinct) {
        j2kListCompletePrecinct(*j2kGetPrecinct(resolution, index));
      }
    }
  }
}

void j2kActivateTile(J2kTile& tile) {
  J2kCodestream& codestream = *tile.codestream;
  tile.active = true;
  ++codestream.activeTiles;
  // Statistics are filled for output alone, so an input tile has no entries to add to.
  if (codestream.input) return;
  for (J2kTileComponent& component : tile.components) {
    for (int slot = 0; slot <= kMaxLevels; ++slot) {
      // Slots past the component's own levels are reported too, with false as the last argument.
      j2kAddSlotArea(codestream.statisticsOf(slot, component.index),
                     reduced(tile.rect, component.format.factors, slot).area(), slot <= component.style.levels);
    }
    for (J2kResolution& resolution : component.resolutions) completeBlocklessCorners(resolution);
  }
}

void releasePrecincts(J2kTile& tile) {
  for (J2kTileComponent& component : tile.components) {
    for (J2kResolution& resolution : component.resolutions) {
      for (Coord index = 0; index < std::ssize(resolution.slots); ++index) j2kReleaseSlot(resolution, index);
    }
  }
}

// The component counts from the restriction's first: with 1 as the first, component 0 is the
// format's component 1.
const ComponentFormat& formatOf(const J2kCodestream& codestream, int component) {
  return codestream.format.components[codestream.restriction.firstComponent + component];
}

// The rectangle is turned into the view before the division, because j2kGetSubsampling gives its
// factors in the view's orientation.
Rect inComponent(const J2kCodestream& codestream, const Rect& canvasRect, int component) {
  return subsampled(codestream.view.toView(canvasRect), j2kGetSubsampling(codestream, component));
}

// Sets all three flags at once, so the last of j2kSetResilient, j2kSetFussy and j2kSetFast
// decides. On output it does nothing.
void setReadingMode(J2kCodestream& codestream, bool resilient, bool expectSop, bool fussy) {
  if (!codestream.input) return;
  codestream.input->resilient = resilient;
  codestream.input->expectSop = expectSop;
  codestream.input->fussy = fussy;
}

}  // namespace

// The handle is replaced before anything can fail, so after an error it holds a codestream that is
// not set up.
int32_t j2kCreateCodestreamOutput(CodestreamHandle& handle, const J2kParamTree& params, std::span<uint8_t> buffer) {
  handle = std::make_unique<J2kCodestream>();
  handle->output = J2kOutput(buffer);
  j2kParamCopyAll(handle->params, params);
  return j2kSetupCodestream(*handle);
}

int32_t j2kSetupCodestream(J2kCodestream& codestream) {
  if (const int32_t code = j2kParamFinalizeSiz(codestream.params.root()); code != SUCCESS) return code;
  std::optional<ImageFormat> format = imageFormatOf(codestream.params.root());
  if (!format) return ERR_J2K_OPTIONS;
  const Rect grid = j2kCellGrid(format->tiles, format->image);
  // Checked before the slots are allocated, since the header's sizes alone decide how many there
  // would be.
  if (grid.area() > kMaxTiles) return ERR_J2K_OPTIONS;

  // Reads the format, so it has to come before the move below empties it.
  codestream.restriction = {.components = static_cast<int>(format->components.size()), .region = format->image};
  codestream.format = std::move(*format);
  codestream.tileGrid = grid.size();
  codestream.tiles.resize(grid.area());
  j2kParamLinkHeader(codestream.params, kMainHeader);
  if (!codestream.input) j2kInitSlotStats(codestream);
  return SUCCESS;
}

// Gives the existing record if there is one, so that repeated calls agree on the tile.
J2kTile& j2kInitTile(J2kCodestream& codestream, int index) {
  std::unique_ptr<J2kTile>& tile = codestream.tiles[index].tile;
  if (tile) return *tile;
  tile = std::make_unique<J2kTile>();
  tile->codestream = &codestream;
  tile->index = index;
  // Tiles are numbered in raster order: in a grid 4 wide, index 6 is row 1, column 2. Tiles at the
  // border are then cut to the image.
  const Pair cell{index / codestream.tileGrid.h, index % codestream.tileGrid.h};
  tile->rect = intersection(codestream.format.tiles.cell(cell), codestream.format.image);
  if (codestream.input) tile->input.positions = j2kTakeTileParts(codestream.input->tilePartIndex, index);
  return *tile;
}

// The reference is dead on return. The index is read from the tile before the slot lets it go, and
// `finished` keeps j2kOpenTile from making the tile anew.
void j2kDestroyTile(J2kTile& tile) {
  J2kCodestream& codestream = *tile.codestream;
  releasePrecincts(tile);
  j2kParamDestroy(codestream.params, tile.index);
  TileSlot& slot = codestream.tiles[tile.index];
  slot.finished = true;
  slot.tile.reset();
}

int32_t j2kOpenTile(J2kCodestream& codestream, Pair index, J2kTile*& tile) {
  // Any failure below leaves the caller with null.
  tile = nullptr;
  const Rect grid{{0, codestream.tileGrid.v}, {0, codestream.tileGrid.h}};
  const Pair cell = codestream.view.fromView(index);
  if (!grid.holds(cell) || codestream.tiles[grid.indexOf(cell)].finished) return ERR_J2K_INTERNAL;

  J2kTile& opened = j2kInitTile(codestream, static_cast<int>(grid.indexOf(cell)));
  if (opened.closed) return ERR_J2K_INTERNAL;
  // A stale tile takes the same road as a new one. The flag is cleared only after a successful
  // build, so a failed attempt is repeated at the next opening.
  if (!opened.built || opened.stale) {
    if (codestream.input) {
      j2kReadTileParts(opened);
      j2kRewindTileInput(opened.input);
    }
    if (const int32_t code = j2kBuildTile(opened); code != SUCCESS) return code;
    opened.stale = false;
  }
  // Opening a tile that is already open gives the same tile again without counting it twice.
  if (!opened.active) j2kActivateTile(opened);
  tile = &opened;
  return SUCCESS;
}

// The tile must be open, since the count of active tiles falls with each call. Unless the input
// keeps its tiles, the reference may be dead afterwards.
void j2kCloseTile(J2kTile& tile) {
  J2kCodestream& codestream = *tile.codestream;
  tile.active = false;
  --codestream.activeTiles;
  if (codestream.input && codestream.input->keepsTiles) {
    // Only its parameters and tile-parts stay: it is laid out afresh when next opened, and there may be thousands.
    releasePrecincts(tile);
    // Assigning a new vector gives the memory back, where clear() would hold on to the capacity.
    // The precincts are released first, as that walks these components.
    tile.components = std::vector<J2kTileComponent>();
    tile.sequencer = {};
    tile.stale = true;
    return;
  }
  tile.closed = true;
  // An output tile that has no tile-part yet, or has packets left, stays in its slot, closed to
  // further opening.
  if (codestream.input || (tile.tileParts > 0 && !tile.packetsLeft())) j2kDestroyTile(tile);
}

int32_t j2kRestrictInput(J2kCodestream& codestream, int firstComponent, int components, int discardedLevels, int layers,
                         std::optional<Rect> region) {
  // A first component past the end leaves less than 1 and is refused. Any error returns before the
  // old restriction is touched.
  const int left = static_cast<int>(codestream.format.components.size()) - firstComponent;
  if (!codestream.input || firstComponent < 0 || left < 1 || discardedLevels < 0 || discardedLevels > kMaxLevels) {
    return ERR_J2K_OPTIONS;
  }
  const Rect& image = codestream.format.image;
  // Counts below 1 mean all there are. With 4 components and a first of 1, asking for 5 gives 3.
  // The region comes in view coordinates, is turned back and is clipped to the image.
  codestream.restriction = {firstComponent, components < 1 ? left : std::min(components, left), discardedLevels,
                            layers < 1 ? kMaxLayers : layers,
                            region ? intersection(codestream.view.fromView(*region), image) : image};
  return SUCCESS;
}

void j2kSetResilient(J2kCodestream& codestream, bool expectSop) { setReadingMode(codestream, true, expectSop, false); }
void j2kSetFussy(J2kCodestream& codestream) { setReadingMode(codestream, false, false, true); }
void j2kSetFast(J2kCodestream& codestream) { setReadingMode(codestream, false, false, false); }

void j2kSetPersistent(J2kCodestream& codestream) {
  // j2kCloseTile looks at this at each closing, so tiles closed earlier are gone and cannot be
  // opened again.
  if (codestream.input) codestream.input->keepsTiles = true;
}

// Holds just the tiles that the restricted region touches, not the whole grid.
Rect j2kGetTileGrid(const J2kCodestream& codestream) {
  return codestream.view.toView(j2kCellGrid(codestream.format.tiles, codestream.restriction.region));
}

Rect j2kGetComponentRegion(const J2kCodestream& codestream, int component) {
  return inComponent(codestream, codestream.restriction.region, component);
}

Rect j2kGetTileRegion(const J2kCodestream& codestream, Pair tile, int component) {
  const Rect cell = codestream.format.tiles.cell(codestream.view.fromView(tile));
  return inComponent(codestream, intersection(cell, codestream.restriction.region), component);
}

Pair j2kGetSubsampling(const J2kCodestream& codestream, int component) {
  // A negative component stands for the canvas itself, which discarded levels do not shrink. For a
  // real one, a factor of 2 with 2 discarded levels gives 8.
  if (component < 0) return {1, 1};
  const Pair factors = formatOf(codestream, component).factors;
  const int levels = codestream.restriction.discardedLevels;
  return codestream.view.exchanged(Pair{factors.v << levels, factors.h << levels});
}

// The canvas rectangle must already be in view coordinates, because it is divided by the view's
// factors without being turned.
std::vector<Rect> j2kCreateComponentRegions(const J2kCodestream& codestream, const Rect& canvas) {
  std::vector<Rect> regions;
  regions.reserve(j2kGetComponentCount(codestream));
  for (int c = 0; c < j2kGetComponentCount(codestream); ++c) {
    regions.push_back(subsampled(canvas, j2kGetSubsampling(codestream, c)));
  }
  return regions;
}

Rect j2kMapCanvasRect(const J2kCodestream& codestream, int component, const Rect& rect) {
  const Pair factors = j2kGetSubsampling(codestream, component);
  // Scales both start and length: rows 3 and 4 with a factor of 4 become 8 rows from row 12. The
  // result is clipped to the restricted region on the canvas.
  const Rect scaled{{rect.rows.first * factors.v, rect.rows.count * factors.v},
                    {rect.columns.first * factors.h, rect.columns.count * factors.h}};
  return intersection(scaled, j2kGetComponentRegion(codestream, kAllComponents));
}

std::optional<Pair> j2kFindTileAtPoint(const J2kCodestream& codestream, int component, Pair point) {
  const Pair factors = j2kGetSubsampling(codestream, component);
  const Pair at = codestream.view.fromView(Pair{point.v * factors.v, point.h * factors.h});
  if (!codestream.restriction.region.holds(at)) return std::nullopt;
  // The grid of a rectangle of one sample is the one tile that holds it, so its origin is the
  // answer.
  return codestream.view.toView(j2kCellGrid(codestream.format.tiles, {{at.v, 1}, {at.h, 1}}).origin());
}

// The scale comes in the view's orientation, is exchanged to match the stored fields, and the
// result is turned back. An offset that is not given counts as 0.
Pair j2kGetRegistrationOffset(J2kCodestream& codestream, int component, Pair scale) {
  const J2kParamCluster& crg = j2kParamClusterOf(codestream.params, "CRG");
  const auto scaled = [&](int field, Coord factor) {
    const double offset =
        j2kParamGetFloat(crg, "SRG_O", codestream.restriction.firstComponent + component, field).value_or(0);
    // Rounds to the nearest whole number with halves going up: 0.25 at a scale of 10 is 2.5 and
    // gives 3.
    return static_cast<Coord>(std::floor(offset * static_cast<double>(factor) + 0.5));
  };
  scale = codestream.view.exchanged(scale);
  return codestream.view.toView(Pair{scaled(0, scale.v), scaled(1, scale.h)});
}

int j2kGetComponentPrecision(const J2kCodestream& codestream, int component) {
  return formatOf(codestream, component).precision;
}

bool j2kGetComponentSigned(const J2kCodestream& codestream, int component) {
  return formatOf(codestream, component).isSigned;
}

int j2kGetDecompLevels(J2kCodestream& codestream) {
  // A number above kMaxLevels is no real count; the COD parameters then decide, and kMaxLevels if
  // they are silent.
  if (codestream.fewestLevels <= kMaxLevels) return codestream.fewestLevels;
  return j2kParamGetInt(j2kParamClusterOf(codestream.params, "COD"), "SPcod_DecompLevels").value_or(kMaxLevels);
}

int64_t j2kGetTotalBytes(const J2kCodestream& codestream) {
  if (!codestream.input) return codestream.output.size();
  // What has been read so far: a source of 1000 bytes with 300 remaining gives 700.
  return static_cast<int64_t>(codestream.input->source.size() - codestream.input->rest.remaining());
}

int64_t j2kPoolStatistic(const J2kCodestream& codestream, PoolStatistic statistic) {
  switch (statistic) {
    case PoolStatistic::bufferBytes: return static_cast<int64_t>(j2kCodeBufferPoolBytesInUse(codestream.buffers));
    case PoolStatistic::peakBufferBytes: return static_cast<int64_t>(j2kCodeBufferPoolPeakBytes(codestream.buffers));
    case PoolStatistic::precinctRecords: return codestream.sparePrecincts.made;
  }
  return 0;
}

// An empty span adds no comment, and the bytes go ahead of the text.
void j2kAddComments(J2kCodestream& codestream, std::span<const uint8_t> bytes, std::span<const uint8_t> text) {
  if (!bytes.empty()) j2kSetCommentData(j2kAppendComment(codestream), bytes, CommentKind::bytes);
  if (!text.empty()) j2kSetCommentData(j2kAppendComment(codestream), text, CommentKind::text);
}

}  // namespace vexo::j2k
