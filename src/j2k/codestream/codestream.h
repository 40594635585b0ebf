// The codestream object: the parameters, the tiles and the stores of coded data, over an output buffer or an input.
//
// It is the encoder's own interface: failures are results, but std::bad_alloc passes through to the entry point.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "j2k/blocks/block_encoder.h"
#include "j2k/codestream/comment.h"
#include "j2k/codestream/pass_bound.h"
#include "j2k/codestream/slope_histogram.h"
#include "j2k/codestream/tile.h"
#include "j2k/codestream/tile_part_index.h"
#include "platform/bytes.h"

namespace vexo::j2k {

// A tile is made when it is first needed, and freed once it is closed and has no packet left to write.
struct TileSlot {
  std::unique_ptr<J2kTile> tile;
  bool finished = false;
};

// What a reading is to deliver.
struct Restriction {
  int firstComponent = 0;
  int components = 0;
  int discardedLevels = 0;
  int layers = kMaxLayers;
  Rect region;
};

struct CodestreamInput {
  std::span<const uint8_t> source;
  ByteReader rest;           // beyond the furthest byte that has been read
  bool ended = false;        // no further tile-part can be read
  int32_t status = SUCCESS;  // why, if that is not simply the end

  bool indexed = false;  // the tile-parts are read where TLM puts them, and not one after the other
  TilePartIndex tilePartIndex;

  PackedHeaders packed;  // of the main header's PPM segments

  bool resilient = false;  // after a damaged packet, go on at the next SOP marker
  bool expectSop = false;  // a tile that may have SOP markers has one before every packet
  bool fussy = false;      // refuse a wrong SOP number even where none is expected
  bool keepsTiles = false;
};

struct Layer {
  int64_t target = 0;  // for the whole codestream up to this layer; 0 for none
  uint16_t threshold = 0;
  int64_t written = 0;  // in this layer alone; the first counts the headers too
};

class J2kBlockCoders;

struct J2kCodestream {
  J2kParamTree params;
  ImageFormat format;  // its profile tracks whether the tiles keep to it
  Pair tileGrid;
  View view;  // set it before the first tile is opened
  Restriction restriction;
  std::vector<TileSlot> tiles;  // in raster order
  std::deque<J2kComment> comments;
  int activeTiles = 0;
  int tileParts = 0;
  int fewestLevels = kMaxLevels + 1;  // of the tiles built so far
  int mostLayers = 1;

  J2kCodeBufferPool buffers;
  J2kPrecinctPools sparePrecincts;
  J2kCodeBlock block;
  BlockWorkspace workspace;
  J2kBlockCoders* coders = nullptr;  // lent while an image is coded; without them, each block is coded when it comes

  std::optional<CodestreamInput> input;

  J2kOutput output;
  std::vector<J2kSlotStats> statistics;  // for each number of levels below the top, for each component
  std::vector<Layer> layers;             // from the first flush on
  bool headerSized = false;              // counted apart from the byte targets
  bool headerWritten = false;
  bool endWritten = false;
  std::unique_ptr<J2kSlopeHistogram> histogram;
  uint16_t lowestThreshold = 0;

  // Set when the one flush will take every pass of reversible blocks: no distortion needs to be estimated then.
  bool keepsAllPasses = false;
  // Set while the blocks are coded for one flush to a byte target.
  std::unique_ptr<J2kPassBound> passBound;

  J2kSlotStats& statisticsOf(int levelsBelowTop, int component) {
    return statistics[levelsBelowTop * format.components.size() + component];
  }

  void breaks(Profile profile) {
    if (format.profile == profile) format.profile = kProfileBroken;
  }
};

using CodestreamHandle = std::unique_ptr<J2kCodestream>;

// Works on a copy of the parameters, which the caller completes and finalises before it opens a tile. ERR_J2K_OPTIONS
// for "SIZ" values that are incomplete, out of range or inconsistent.
int32_t j2kCreateCodestreamOutput(CodestreamHandle& handle, const J2kParamTree& params, std::span<uint8_t> buffer);

// Reads the main header. The source must outlive the codestream. ERR_J2K_NO_SOC, ERR_J2K_MARKER for a segment that is
// refused, ERR_J2K_INTERNAL when something other than a tile-part follows, or as for output.
int32_t j2kCreateCodestreamInput(CodestreamHandle& handle, std::span<const uint8_t> source);

// The part of both that follows the "SIZ" values.
int32_t j2kSetupCodestream(J2kCodestream& codestream);

// Makes the record of a tile, which is built when it is opened.
J2kTile& j2kInitTile(J2kCodestream& codestream, int index);
void j2kDestroyTile(J2kTile& tile);

// ERR_J2K_INTERNAL for a tile outside the grid or one that has been closed and not kept.
int32_t j2kOpenTile(J2kCodestream& codestream, Pair index, J2kTile*& tile);

// The tile may be gone afterwards.
void j2kCloseTile(J2kTile& tile);

// Holds for the tiles that are opened afterwards. Counts below 1 mean all, and the region is in the view.
int32_t j2kRestrictInput(J2kCodestream& codestream, int firstComponent, int components, int discardedLevels, int layers,
                         std::optional<Rect> region);

// How an input is read. An output ignores them.
void j2kSetResilient(J2kCodestream& codestream, bool expectSop);
void j2kSetFussy(J2kCodestream& codestream);
void j2kSetFast(J2kCodestream& codestream);

// From now on a closed tile of an input keeps its parameters. It can be opened again, and is then read afresh under the
// restriction of that time.
void j2kSetPersistent(J2kCodestream& codestream);

// The geometry as the view and the restriction show it. kAllComponents stands for the reference grid.
Rect j2kGetTileGrid(const J2kCodestream& codestream);
Rect j2kGetComponentRegion(const J2kCodestream& codestream, int component);
Rect j2kGetTileRegion(const J2kCodestream& codestream, Pair tile, int component);
Pair j2kGetSubsampling(const J2kCodestream& codestream, int component);

// A rectangle of the reference grid in the samples of each component, as the analysis windows of a region take it.
std::vector<Rect> j2kCreateComponentRegions(const J2kCodestream& codestream, const Rect& canvas);
Rect j2kMapCanvasRect(const J2kCodestream& codestream, int component, const Rect& rect);
std::optional<Pair> j2kFindTileAtPoint(const J2kCodestream& codestream, int component, Pair point);
Pair j2kGetRegistrationOffset(J2kCodestream& codestream, int component, Pair scale);

inline int j2kGetComponentCount(const J2kCodestream& codestream) { return codestream.restriction.components; }
int j2kGetComponentPrecision(const J2kCodestream& codestream, int component);
bool j2kGetComponentSigned(const J2kCodestream& codestream, int component);
int j2kGetDecompLevels(J2kCodestream& codestream);
inline int j2kGetLayerCount(const J2kCodestream& codestream) { return codestream.mostLayers; }
inline int j2kGetTilePartCount(const J2kCodestream& codestream) { return codestream.tileParts; }

// Consumed or written.
int64_t j2kGetTotalBytes(const J2kCodestream& codestream);

enum class PoolStatistic {
  bufferBytes,      // of coded data waiting for their packets
  peakBufferBytes,  // the most there have been at once
  precinctRecords,  // made so far; released ones are used again
};

int64_t j2kPoolStatistic(const J2kCodestream& codestream, PoolStatistic statistic);

// The caller counts the main header apart: the flushes' byte targets, and the bytes they report, leave it out. Holds
// from the next flush that writes the main header on.
inline void j2kMarkHeaderSized(J2kCodestream& codestream) { codestream.headerSized = true; }

inline J2kComment& j2kAppendComment(J2kCodestream& codestream) { return codestream.comments.emplace_back(); }

// Null when there is none. The comments follow it in the order they were appended or read.
inline const J2kComment* j2kGetFirstComment(const J2kCodestream& codestream) {
  return codestream.comments.empty() ? nullptr : &codestream.comments.front();
}

// Appends those that are not empty, the bytes first.
void j2kAddComments(J2kCodestream& codestream, std::span<const uint8_t> bytes, std::span<const uint8_t> text);

}  // namespace vexo::j2k
