// A pipeline moves down one column of tiles and feeds each tile's lines to the wavelet analysis.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "j2k/analysis/analysis.h"
#include "j2k/analysis/block_coders.h"
#include "j2k/codestream/codestream.h"
#include "j2k/pipeline/image_reader.h"

namespace vexo::j2k {

struct J2kComponentFeed {
  J2kLineStore store;
  J2kLine line;
  std::unique_ptr<LineSink> stage;
  Pair next;  // where the next line begins in the picture
  Coord rowsLeft = 0;
  Coord step = 0;     // rows of the reference grid from one line to the next
  Coord counter = 0;  // negative while a line is due
};

// The line stores' blocks that a caller keeps from one picture to the next.
using J2kKeptLineBlocks = std::vector<std::vector<Sample>>;

struct J2kTilePipeline {
  J2kCodestream* codestream = nullptr;
  const J2kImageReader* reader = nullptr;
  std::vector<Rect> regions;  // of interest, in each component's samples in the view; none for no region
  Pair tileIndex;
  J2kTile* tile = nullptr;  // null below the last row of tiles
  std::vector<J2kComponentFeed> feeds;
  Coord lineStep = 0;                 // the smallest of the feeds' steps
  J2kKeptLineBlocks* kept = nullptr;  // where the feeds' stores take their blocks from, if anywhere
};

// Opens the top tile of a column, counted from the left of the view. ERR_J2K_INTERNAL when a tile cannot be opened.
int32_t j2kCreateTilePipeline(J2kTilePipeline& pipeline, const J2kImageReader& reader, J2kCodestream& codestream,
                              int column, std::optional<Rect> region = std::nullopt, J2kKeptLineBlocks* kept = nullptr);

// Closes the tile and opens the one below it, if there is one.
int32_t j2kReopenTilePipeline(J2kTilePipeline& pipeline);

// The most that any component of the tile has left.
Coord j2kPipelineRowsLeft(const J2kTilePipeline& pipeline);

// Reads the lines that are due next, while the tile has rows left. A caller may change them before they are pushed.
int32_t j2kReadPipelineLines(J2kTilePipeline& pipeline);
const J2kLine* j2kGetPipelineLine(const J2kTilePipeline& pipeline, int component);
int32_t j2kPushPipelineLines(J2kTilePipeline& pipeline);

// Runs the whole picture through a pipeline for each column of tiles, which leaves the codestream ready to be flushed.
// The blocks are coded on so many threads, the caller's among them; below 1, on as many as the process's processors and
// the picture's size make worthwhile. The bytes are the same on any number. The threads beside the caller's come from
// `pool` when there is one. The line stores take their blocks from `kept`, and give them back there.
int32_t j2kCodeImage(J2kCodestream& codestream, const J2kImageReader& reader, std::optional<Rect> region = std::nullopt,
                     int threads = 0, platform::WorkerPool* pool = nullptr, J2kKeptLineBlocks* kept = nullptr);

}  // namespace vexo::j2k
