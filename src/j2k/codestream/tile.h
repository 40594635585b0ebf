// A tile and its parts: a tile-component for each component, a resolution for each level, and their bands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "j2k/codestream/precinct.h"
#include "j2k/codestream/sequencer.h"
#include "j2k/codestream/tile_input.h"
#include "j2k/filter_bank.h"
#include "j2k/geometry.h"
#include "j2k/params/values.h"

namespace vexo::j2k {

struct J2kCodestream;
struct J2kTile;
struct J2kTileComponent;
struct J2kResolution;

// Rectangles are in the codestream's own orientation. A `region` is what a restricted reading needs of a `rect`.
struct J2kBand {
  J2kResolution* resolution = nullptr;
  Orientation orientation = kLL;
  Rect rect;
  Rect region;
  int magnitudeBits = 0;
  int planes = 0;  // the magnitude bits and the shift of a region of interest
  float step = 0;
  double energy = 0;  // how much a squared error here costs the picture
  Partition blocks;
  Pair blocksPerPrecinct;
};

struct J2kResolution {
  J2kTileComponent* component = nullptr;
  int level = 0;  // 0 is the lowest
  int depth = 0;  // the decomposition that gave its bands
  Rect rect;
  Partition precincts;
  Rect precinctGrid;
  std::vector<PrecinctSlot> slots;  // in raster order
  Coord firstPrecinct = 0;          // among all those of the tile
  std::vector<J2kBand> bands;       // LL at level 0; HL, LH and HH above it
};

struct J2kTileComponent {
  J2kTile* tile = nullptr;
  int index = 0;
  ComponentFormat format;
  ComponentStyle style;
  J2kFilterBank bank;
  int maskedLevels = 0;
  std::optional<float> roiWeight;
  int topLevel = 0;  // of the resolutions that are not discarded; negative when all are
  std::vector<J2kResolution> resolutions;
};

// Its parts point at their owners, so a tile stays where it was built.
struct J2kTile {
  J2kCodestream* codestream = nullptr;
  int index = 0;
  Rect rect;
  TileStyle style;
  int layersInUse = 0;
  int tilePartBreaks = 0;
  bool packetLengths = false;
  std::vector<J2kTileComponent> components;
  Coord precincts = 0;

  J2kSequencer sequencer;
  int tileParts = 0;  // written or read
  bool built = false;
  bool active = false;
  bool closed = false;
  bool stale = false;  // kept after it was closed, and to be laid out again when it is next opened
  TileInput input;

  bool packetsLeft() const { return sequencer.state.packetsDone < precincts * style.layers; }
};

// Lays the tile out by its parameters. ERR_J2K_OPTIONS when they are incomplete, out of range or contradictory, or when
// an input's tile declares far more precincts than its bytes can hold packets for.
int32_t j2kBuildTile(J2kTile& tile);

// Applies the codestream's restriction to a tile that has been built.
void j2kSetTileRegion(J2kTile& tile);

// The parts of a tile as the codestream's view and restriction show them.
const View& viewOf(const J2kResolution& resolution);
int j2kTileComponentCount(const J2kTile& tile);
J2kTileComponent& j2kGetTileComponent(J2kTile& tile, int component);
bool j2kTileUsesColourTransform(const J2kTile& tile);
Pair j2kTileComponentSubsampling(const J2kTileComponent& component);
J2kResolution* j2kTopResolution(J2kTileComponent& component);
J2kResolution* j2kLowerResolution(J2kResolution& resolution);
Rect j2kResolutionRegion(const J2kResolution& resolution);
Rect j2kPrecinctGrid(const J2kResolution& resolution);
bool j2kResolutionRoiFlag(const J2kResolution& resolution);
J2kBand& j2kResolutionBand(J2kResolution& resolution, Orientation orientation);
Orientation j2kBandOrientation(const J2kBand& band);
Rect j2kBandRegion(const J2kBand& band);
Rect j2kBandBlockGrid(const J2kBand& band);
Pair j2kBandBlockSize(const J2kBand& band, Pair block);

// The cost of an error of twice the band's most significant bit.
double j2kBandDistortionScale(const J2kBand& band);

// Lends out the codestream's one block record, set up for this block of j2kBandBlockGrid. On input it holds the block's
// passes, once: closing the block gives its bytes up.
int32_t j2kOpenBlock(J2kBand& band, Pair index, J2kCodeBlock*& block);
// The same for a record of the caller's, so that blocks of an output can be open at once and closed later, in order.
int32_t j2kOpenBlock(J2kBand& band, Pair index, J2kCodeBlock& record);
void j2kCloseBlock(J2kBand& band, J2kCodeBlock& block);

}  // namespace vexo::j2k
