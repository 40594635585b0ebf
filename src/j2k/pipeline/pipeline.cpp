/*
 * Takes a picture through the codestream tile by tile: rows are read from the caller's bitmap,
 * colour-transformed where the tile asks for it, and pushed into the wavelet analysis of their
 * component, beside the block coders lent to the codestream. j2kCodeImage opens one pipeline for
 * each column of tiles, then either gives the components of a single tile a thread each or lets
 * codeTileRow alternate reading and pushing over the columns. A tile's blocks are finished before
 * the tile is closed, and a null tile marks the end of a column.
 */
#include "j2k/pipeline/pipeline.h"

#include <algorithm>
#include <array>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/guard.h"

namespace vexo::j2k {
namespace {

// The line and the analysis both draw on the feed's store, so the store is allocated after the two
// have been set up.
void setUpFeed(J2kComponentFeed& feed, const J2kTilePipeline& pipeline, int index) {
  J2kTileComponent& component = j2kGetTileComponent(*pipeline.tile, index);
  J2kResolution& top = *j2kTopResolution(component);
  const Rect rect = j2kResolutionRegion(top);
  const Pair factors = j2kTileComponentSubsampling(component);
  const Pair origin = j2kGetComponentRegion(*pipeline.codestream, index).origin();

  j2kLineStoreReset(feed.store);
  feed.line = j2kLineReserve(feed.store, static_cast<int>(rect.columns.count), component.style.reversible);
  MaskHandle mask = pipeline.regions.empty() ? nullptr : j2kCreateRegionWindow(rect, pipeline.regions[index]);
  feed.stage = j2kCreateAnalysis(top, feed.store, 1, std::move(mask));
  j2kLineStoreAllocate(feed.store);
  // Tile rectangles lie on the component's grid, while the reader counts from the picture's top
  // left. With an origin at row 8, a tile whose first row is 136 starts at picture row 128.
  feed.next = {rect.rows.first - origin.v, rect.columns.first - origin.h};
  // A tile without columns may still have rows. They must not count, or lines of no samples would
  // be read and pushed.
  feed.rowsLeft = rect.empty() ? 0 : rect.rows.count;
  feed.step = factors.v;
  feed.counter = 0;
}

int32_t openTile(J2kTilePipeline& pipeline) {
  if (pipeline.codestream->input || j2kOpenTile(*pipeline.codestream, pipeline.tileIndex, pipeline.tile) != SUCCESS) {
    return ERR_J2K_INTERNAL;
  }
  const size_t had = pipeline.feeds.size();
  pipeline.feeds.resize(j2kTileComponentCount(*pipeline.tile));
  // Feeds used for the tile above still have their stores, so kept blocks go to new feeds, from
  // `had` on, for as long as there are some.
  for (size_t c = had; c < pipeline.feeds.size() && pipeline.kept && !pipeline.kept->empty(); ++c) {
    pipeline.feeds[c].store.block = std::move(pipeline.kept->back());
    pipeline.kept->pop_back();
  }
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
  // A round takes each column with rows left through one read and one push. The loop ends after a
  // round in which no column had a row.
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

// Whether the components can go through their analyses at once: one tile, whose components all have a line for every
// row of it, on enough threads, and no threshold that depends on the blocks coded so far.
bool componentsAtOnce(const std::vector<J2kTilePipeline>& pipelines, int threads) {
  if (pipelines.size() != 1 || !pipelines[0].tile) return false;
  const J2kTilePipeline& pipeline = pipelines[0];
  const std::vector<J2kComponentFeed>& feeds = pipeline.feeds;
  if (pipeline.codestream->histogram || j2kGetTileGrid(*pipeline.codestream).rows.count != 1) return false;
  if (feeds.size() < 2 || threads < std::ssize(feeds)) return false;
  // The threads count rows from a common start, so the feeds must agree in step, rows and line
  // length. A 4:2:0 picture has components with a step of 2 and is turned down here.
  return std::all_of(feeds.begin(), feeds.end(), [&](const J2kComponentFeed& feed) {
    return feed.step == 1 && feed.rowsLeft == feeds[0].rowsLeft && feed.line.count == feeds[0].line.count;
  });
}

// Pushes every row of one component, and reads the rows of the others too where the colour transform needs them, so
// that the component's thread shares no line with another.
int32_t codeComponent(J2kTilePipeline& pipeline, int component, std::span<const Pair> starts) {
  J2kBlockCoders& coders = *pipeline.codestream->coders;
  J2kComponentFeed& feed = pipeline.feeds[component];
  const bool transformed = component < 3 && j2kTileUsesColourTransform(*pipeline.tile);
  J2kLineStore store;
  std::array<J2kLine, 3> lines;
  // The transform needs three lines, but the feeds' lines belong to other threads. Two scratch
  // lines in a local store take their place, and of the three results just the component's own is
  // pushed.
  for (int c = 0; c < 3 && transformed; ++c) {
    const J2kLine& own = pipeline.feeds[c].line;
    lines[c] = c == component ? own : j2kLineReserve(store, own.count, own.reversible);
  }
  j2kLineStoreAllocate(store);

  for (Coord row = 0; feed.rowsLeft > 0; ++row) {
    // Another component has failed and its thread holds the code, so this one stops without an
    // error of its own.
    if (coders.abandoned()) return SUCCESS;
    if (transformed) {
      // The first feed's position is moved by its own thread, so the row is worked out from the
      // copy in `starts`.
      if (!j2kReadColourLines(*pipeline.reader, {starts[0].v + row, starts[0].h}, lines[0], lines[1], lines[2])) {
        return ERR_J2K_INTERNAL;
      }
    } else if (!j2kReadComponentLine(*pipeline.reader, component, feed.next, feed.line)) {
      return ERR_J2K_INTERNAL;
    }
    --feed.rowsLeft;
    ++feed.next.v;
    if (const int32_t code = feed.stage->j2kPushLine(feed.line.samples()); code != SUCCESS) return code;
    coders.j2kEndRow(component);
  }
  coders.j2kEndProducer(component);
  return SUCCESS;
}

// Holds the components' threads until all have started, or lets them go without work when one could not start.
class StartGate {
 public:
  // A decision made before the wait begins is not missed, because it stays in decided_. The loop
  // also goes back to sleep after a wake-up without a decision.
  bool wait() {
    const std::lock_guard held(lock_);
    while (!decided_) opened_.wait(lock_);
    return open_;
  }
  void decide(bool open) {
    {
      const std::lock_guard held(lock_);
      decided_ = true;
      open_ = open;
    }
    opened_.wakeAll();
  }

 private:
  platform::WorkLock lock_;
  platform::WorkSignal opened_;
  bool decided_ = false, open_ = false;
};

// Each component on a thread of its own, the first on the caller's. False when the threads could not be had, and then
// nothing has been pushed.
bool codeComponentsAtOnce(J2kTilePipeline& pipeline, platform::WorkerPool* pool, int32_t& code) {
  J2kBlockCoders& coders = *pipeline.codestream->coders;
  const auto count = static_cast<int>(pipeline.feeds.size());
  // The feeds move on as soon as the threads run, so their first positions are copied beforehand.
  std::vector<Pair> starts;
  starts.reserve(pipeline.feeds.size());
  for (const J2kComponentFeed& feed : pipeline.feeds) starts.push_back(feed.next);
  std::vector<int32_t> codes(count, SUCCESS);
  std::vector<std::exception_ptr> failures(count);
  // Runs on the component's thread and writes just that component's slots, so the two vectors need
  // no lock. An exception must not escape from a thread, so it is stored and rethrown on the
  // caller's. Abandoning the coders lets the other components stop at their next row.
  const auto run = [&](int component) {
    try {
      codes[component] = codeComponent(pipeline, component, starts);
      if (codes[component] == SUCCESS) coders.j2kCodeForOthers(component);
    } catch (...) {
      failures[component] = std::current_exception();
    }
    if (codes[component] != SUCCESS || failures[component]) coders.j2kAbandon();
  };

  StartGate gate;
  {
    // Workers count from 0, but component 0 is the caller's, hence the 1 added. Three components
    // need two workers, for components 1 and 2.
    platform::WorkerThreads others(
        count - 1,
        [&](int index) {
          if (gate.wait()) run(index + 1);
        },
        pool);
    const bool started = others.count() == count - 1;
    // The gate is decided on both outcomes, or workers that did start would wait for good.
    gate.decide(started);
    if (!started) return false;
    run(0);
  }
  // If several components failed, the lowest one's failure is reported.
  for (int c = 0; c < count; ++c) {
    if (failures[c]) std::rethrow_exception(failures[c]);
    if (codes[c] != SUCCESS) {
      code = codes[c];
      return true;
    }
  }
  coders.j2kFinishBlocks();
  // componentsAtOnce has made sure of a single row of tiles, so this closes the tile and leaves
  // the pointer null.
  code = j2kReopenTilePipeline(pipeline);
  return true;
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
                              int column, std::optional<Rect> region, J2kKeptLineBlocks* kept) {
  const Pair first = j2kGetTileGrid(codestream).origin();
  // The assignment puts the members not listed back to their defaults, so `kept` has to be set
  // after it.
  pipeline = {&codestream,
              &reader,
              region ? j2kCreateComponentRegions(codestream, *region) : std::vector<Rect>(),
              {first.v, first.h + column}};
  pipeline.kept = kept;
  return openTile(pipeline);
}

// Does nothing for a column that has ended. The stages were built on the tile's resolutions, so
// they go before the tile is closed. The exchange leaves a null pointer unless openTile sets a new
// one, and that null ends the loop in j2kCodeImage.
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

// The counters choose the components that have a line now. With steps 1 and 2 and a lineStep of 1,
// both counters fall from 0 to -1 and both lines are read. The push lifts them to 0 and 1, so the
// next call reads the first alone, and the one after that reads both. A read must be followed by a
// push, which brings the counters back up.
int32_t j2kReadPipelineLines(J2kTilePipeline& pipeline) {
  // Goes round again when no feed was due, as can happen once the component with the smallest step
  // has run out of rows.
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
  // The transform mixes the three lines in place, so it comes before the first of them is pushed.
  if (j2kGetPipelineLine(pipeline, 0) && j2kTileUsesColourTransform(*pipeline.tile)) {
    j2kForwardColourTransform(feeds[0].line, feeds[1].line, feeds[2].line, pipeline.reader->simd);
  }
  for (J2kComponentFeed& feed : feeds) {
    if (feed.counter >= 0) continue;
    // This brings the counter to zero or above, so a feed that has run out of rows is not pushed
    // again.
    feed.counter += feed.step;
    --feed.rowsLeft;
    ++feed.next.v;
    if (const int32_t code = feed.stage->j2kPushLine(feed.line.samples()); code != SUCCESS) return code;
    if (pipeline.codestream->coders) pipeline.codestream->coders->j2kEndRow(static_cast<int>(&feed - feeds.data()));
  }
  return SUCCESS;
}

int32_t j2kCodeImage(J2kCodestream& codestream, const J2kImageReader& reader, std::optional<Rect> region, int threads,
                     platform::WorkerPool* pool, J2kKeptLineBlocks* kept) {
  if (threads < 1) threads = j2kCodingThreadsFor(samplesOf(codestream), platform::usableProcessors());
  std::vector<J2kTilePipeline> pipelines(j2kGetTileGrid(codestream).columns.count);
  // So that giving the blocks back allocates nothing.
  if (kept) kept->reserve(kept->size() + pipelines.size() * j2kGetComponentCount(codestream));
  // Runs on each way out, so the blocks return to `kept` after a failure too.
  const ScopeExit giveBack([&] {
    for (J2kTilePipeline& pipeline : pipelines) {
      for (J2kComponentFeed& feed : pipeline.feeds) {
        if (kept && !feed.store.block.empty()) kept->push_back(std::move(feed.store.block));
      }
    }
  });
  int32_t code = SUCCESS;
  for (int column = 0; column < std::ssize(pipelines) && code == SUCCESS; ++column) {
    code = j2kCreateTilePipeline(pipelines[column], reader, codestream, column, region, kept);
  }
  if (code != SUCCESS) return code;

  const bool atOnce = componentsAtOnce(pipelines, threads);
  J2kBlockCoders coders(threads, codestream.workspace, atOnce ? static_cast<int>(pipelines[0].feeds.size()) : 1, pool);
  // Declared after the coders and so destroyed before them, which keeps the codestream from
  // holding a pointer to coders that are gone.
  const LentCoders lent(codestream, coders);
  // False means that no row was pushed, so the loop below can start from the top. There the
  // columns move down together, and the front one's tile speaks for them.
  if (atOnce && codeComponentsAtOnce(pipelines[0], pool, code)) return code;
  while (code == SUCCESS && pipelines.front().tile) code = codeTileRow(pipelines);
  return code;
}

}  // namespace vexo::j2k
