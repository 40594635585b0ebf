#include "j2k/pipeline/pipeline.h"

#include <algorithm>
#include <utility>

namespace vexo::j2k {
namespace {

void setUpFeed(J2kComponentFeed& feed, const J2kTilePipeline& pipeline, int index) {
  J2kTileComponent& component = j2kGetTileComponent(*pipeline.tile, index);
  J2kResolution& top = *j2kTopResolution(component);
  const Rect rect = j2kResolutionRegion(top);
  const Pair factors = j2kTileComponentSubsampling(component);
  const Pair origin = j2kGetComponentRegion(*pipeline.codestream, index).origin();

  j2kLineStoreReset(feed.store);
  feed.line = j2kLineReserve(feed.store, static_cast<int>(rect.columns.count), component.style.reversible);
  MaskHandle mask = pipeline.region ? j2kCreateRegionWindow(rect, subsampled(*pipeline.region, factors)) : nullptr;
  feed.stage = j2kCreateAnalysis(top, feed.store, 1, std::move(mask));
  j2kLineStoreAllocate(feed.store);
  feed.next = {rect.rows.first - origin.v, rect.columns.first - origin.h};
  feed.rowsLeft = rect.empty() ? 0 : rect.rows.count;
  feed.step = factors.v;
  feed.counter = 0;
}

int32_t openTile(J2kTilePipeline& pipeline) {
  if (pipeline.codestream->input || j2kOpenTile(*pipeline.codestream, pipeline.tileIndex, pipeline.tile) != SUCCESS) {
    return ERR_J2K_INTERNAL;
  }
  pipeline.feeds.resize(j2kTileComponentCount(*pipeline.tile));
  pipeline.lineStep = kMaxSubsampling;
  for (int c = 0; c < std::ssize(pipeline.feeds); ++c) {
    setUpFeed(pipeline.feeds[c], pipeline, c);
    pipeline.lineStep = std::min(pipeline.lineStep, pipeline.feeds[c].step);
  }
  return SUCCESS;
}

// The columns take turns, line by line, so that the picture is read from the top down.
J2kCodestream& codestreamOf(const std::vector<J2kTilePipeline>& pipelines) { return *pipelines.front().codestream; }

int32_t codeTileRow(std::vector<J2kTilePipeline>& pipelines) {
  for (bool pushed = true; std::exchange(pushed, false);) {
    for (J2kTilePipeline& pipeline : pipelines) {
      if (j2kPipelineRowsLeft(pipeline) == 0) continue;
      if (const int32_t code = j2kReadPipelineLines(pipeline); code != SUCCESS) return code;
      if (const int32_t code = j2kPushPipelineLines(pipeline); code != SUCCESS) return code;
      pushed = true;
    }
  }
  // The tiles keep their blocks until they are closed.
  codestreamOf(pipelines).coders->j2kFinishBlocks();
  for (J2kTilePipeline& pipeline : pipelines) {
    if (const int32_t code = j2kReopenTilePipeline(pipeline); code != SUCCESS) return code;
  }
  return SUCCESS;
}

int64_t samplesOf(const J2kCodestream& codestream) {
  int64_t samples = 0;
  for (int c = 0; c < j2kGetComponentCount(codestream); ++c) samples += j2kGetComponentRegion(codestream, c).area();
  return samples;
}

// Lends the block coders to the codestream for as long as it lives.
class LentCoders {
 public:
  LentCoders(J2kCodestream& codestream, J2kBlockCoders& coders) : codestream_(codestream) {
    codestream.coders = &coders;
  }
  LentCoders(const LentCoders&) = delete;
  LentCoders& operator=(const LentCoders&) = delete;
  ~LentCoders() { codestream_.coders = nullptr; }

 private:
  J2kCodestream& codestream_;
};

}  // namespace

int32_t j2kCreateTilePipeline(J2kTilePipeline& pipeline, const J2kImageReader& reader, J2kCodestream& codestream,
                              int column, std::optional<Rect> region) {
  const Pair first = j2kGetTileGrid(codestream).origin();
  pipeline = {&codestream, &reader, region, {first.v, first.h + column}};
  return openTile(pipeline);
}

int32_t j2kReopenTilePipeline(J2kTilePipeline& pipeline) {
  if (!pipeline.tile) return SUCCESS;
  for (J2kComponentFeed& feed : pipeline.feeds) {
    feed.stage.reset();
    feed.rowsLeft = feed.counter = 0;
  }
  j2kCloseTile(*std::exchange(pipeline.tile, nullptr));
  return ++pipeline.tileIndex.v < j2kGetTileGrid(*pipeline.codestream).rows.end() ? openTile(pipeline) : SUCCESS;
}

Coord j2kPipelineRowsLeft(const J2kTilePipeline& pipeline) {
  Coord most = 0;
  for (const J2kComponentFeed& feed : pipeline.feeds) most = std::max(most, feed.rowsLeft);
  return most;
}

int32_t j2kReadPipelineLines(J2kTilePipeline& pipeline) {
  for (bool due = j2kPipelineRowsLeft(pipeline) == 0; !due;) {
    for (int c = 0; c < std::ssize(pipeline.feeds); ++c) {
      J2kComponentFeed& feed = pipeline.feeds[c];
      if (feed.rowsLeft == 0) continue;
      feed.counter -= pipeline.lineStep;
      if (feed.counter >= 0) continue;
      if (!j2kReadComponentLine(*pipeline.reader, c, feed.next, feed.line)) return ERR_J2K_INTERNAL;
      due = true;
    }
  }
  return SUCCESS;
}

const J2kLine* j2kGetPipelineLine(const J2kTilePipeline& pipeline, int component) {
  const J2kComponentFeed& feed = pipeline.feeds[component];
  return feed.counter < 0 ? &feed.line : nullptr;
}

int32_t j2kPushPipelineLines(J2kTilePipeline& pipeline) {
  std::vector<J2kComponentFeed>& feeds = pipeline.feeds;
  if (j2kGetPipelineLine(pipeline, 0) && j2kTileUsesColourTransform(*pipeline.tile)) {
    j2kForwardColourTransform(feeds[0].line, feeds[1].line, feeds[2].line, pipeline.reader->simd);
  }
  for (J2kComponentFeed& feed : feeds) {
    if (feed.counter >= 0) continue;
    feed.counter += feed.step;
    --feed.rowsLeft;
    ++feed.next.v;
    if (const int32_t code = feed.stage->j2kPushLine(feed.line.samples()); code != SUCCESS) return code;
  }
  return SUCCESS;
}

int32_t j2kCodeImage(J2kCodestream& codestream, const J2kImageReader& reader, std::optional<Rect> region, int threads) {
  if (threads < 1) threads = j2kCodingThreadsFor(samplesOf(codestream), platform::usableProcessors());
  J2kBlockCoders coders(threads, codestream.workspace);
  const LentCoders lent(codestream, coders);
  std::vector<J2kTilePipeline> pipelines(j2kGetTileGrid(codestream).columns.count);
  int32_t code = SUCCESS;
  for (int column = 0; column < std::ssize(pipelines) && code == SUCCESS; ++column) {
    code = j2kCreateTilePipeline(pipelines[column], reader, codestream, column, region);
  }
  while (code == SUCCESS && pipelines.front().tile) code = codeTileRow(pipelines);
  return code;
}

}  // namespace vexo::j2k
