/*
 * Checks a JPEG 2000 encoder end to end, with JPEG 2000 streams as the evidence. Most tests build
 * an `Encoding` from a picture and a recipe of settings, flush layers and an optional region, run
 * it, and then either decode the stream with a separate decoder or look into its marker segments
 * and byte counts. The layers go in as targets and come back as results: after a flush, their
 * `bytes` tell what the codestream took up to each layer. The budget tests therefore code twice,
 * first for the smallest stream and then with targets set above it. Later tests call parts of the
 * library directly, such as tile geometry, precinct slots, the packet sequencer and index runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <set>

#include "j2k/fixtures.h"
#include "j2k/params/copy.h"
#include "j2k/params/tile_geometry.h"
#include "j2k/recipes.h"

namespace vexo::test {
namespace {

using namespace j2k;
using testing::ElementsAre;
using testing::SizeIs;

// The sanitizers slow the search down by an order of magnitude.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSearchRounds = 40;
#else
constexpr int kSearchRounds = 400;
#endif
// Upper limit on the streams that the search hands to the decoder. Cases beyond it are still coded
// and have their layer sizes checked, so raising `kSearchRounds` does not lengthen the decoding.
constexpr size_t kDecodedStreams = 60;

// The name has to be that of a recipe in losslessRecipes(), because the iterator found is
// dereferenced directly.
Bytes streamOf(std::string_view recipeName) {
  const auto named = [&](const Recipe& recipe) { return recipe.name == recipeName; };
  return Encoding(recipePicture(), *std::find_if(losslessRecipes().begin(), losslessRecipes().end(), named)).run();
}

// `place` gives each pixel's source.
template <class Place>
Picture rearranged(const Picture& picture, Pair size, Place place) {
  // `size` holds rows in `v` and columns in `h`, while blankPicture and Picture::at take the
  // horizontal value first, hence the swapped order here and in the copy below.
  Picture result = blankPicture(static_cast<int>(size.h), static_cast<int>(size.v), picture.channels);
  for (int i = 0; i < std::ssize(result.samples); ++i) {
    // Samples are interleaved, so the index splits into pixel and channel, and the pixel into row
    // and column. With 3 channels and 4 columns, sample 17 is channel 2 of pixel 5, which is row
    // 1, column 1.
    const Pair from = place(Pair{i / picture.channels / size.h, i / picture.channels % size.h});
    result.samples[i] = picture.at(static_cast<int>(from.h), static_cast<int>(from.v), i % picture.channels);
  }
  return result;
}

// Each side of a Rect is a first index and a length, not a first and a last: {{41, 14}, {22, 17}}
// takes 14 rows from row 41 and 17 columns from column 22. The rectangle must lie inside the
// picture, since its positions are read as they are.
Picture cropped(const Picture& picture, const Rect& rect) {
  return rearranged(picture, rect.size(), [&](Pair at) {
    return Pair{at.v + rect.rows.first, at.h + rect.columns.first};
  });
}

TEST(J2kCodestream, EveryOptionDecodesExactly) {
  const Picture picture = recipePicture();
  std::vector<Bytes> streams;
  // streams[i] belongs to losslessRecipes()[i]. The loop below relies on that order to name the
  // recipe that failed.
  for (const Recipe& recipe : losslessRecipes()) streams.push_back(Encoding(picture, recipe).run());
  const std::vector<Picture> decoded = decodeIndependently(streams);
  for (size_t i = 0; i < streams.size(); ++i) {
    EXPECT_TRUE(decoded[i] == picture) << i << " " << losslessRecipes()[i].name;
  }
}

TEST(J2kCodestream, IrreversibleOptionsDecodeClosely) {
  const Picture picture = recipePicture();
  std::vector<Bytes> streams;
  // A copy of the recipe, since the settings are changed below and the shared list must stay
  // lossless for the other tests.
  for (Recipe recipe : losslessRecipes()) {
    // The number of streams so far serves as the recipe's index, so Sqcd_D alternates: 0 for the
    // first recipe, 1 for the second, 0 for the third. Both settings go in front of the recipe's
    // own.
    recipe.settings.insert(recipe.settings.begin(), {{"Srev", {0}}, {"Sqcd_D", {streams.size() % 2 * 1.0}}});
    // These recipes get a step of 1/256 at the very front and three levels at the very end, after
    // any level count that the recipe itself lists. The others keep their own levels and the
    // default step.
    if (recipe.name == "many levels" || recipe.region || recipe.name == "shift without a region") {
      recipe.settings.insert(recipe.settings.begin(), {"Sqcd_SS", {1.0 / 256}});
      recipe.settings.push_back({"SPcod_DecompLevels", {3}});
    }
    streams.push_back(Encoding(picture, recipe).run());
  }
  const std::vector<Picture> decoded = decodeIndependently(streams);
  for (size_t i = 0; i < streams.size(); ++i) {
    // Irreversible coding does not give the samples back exactly, so the comparison is a
    // signal-to-noise ratio in decibels instead of equality.
    EXPECT_GT(psnr(decoded[i], picture), 46) << i << " " << losslessRecipes()[i].name;
  }
}

TEST(J2kCodestream, SubsampledComponentsKeepTheirSamples) {
  // The picture has 61 rows and 83 columns. Component 1 is declared with half of both, rounded up
  // to 31 by 42, and component 2 with half the rows and a quarter of the columns, 31 by 21.
  const Picture picture = recipePicture();
  const Recipe recipe{"4:2:0",
                      {{"Canvas", {31, 42}, 1},
                       {"Canvas", {31, 21}, 2},
                       {"XYTsiz", {60, 41}},
                       {"SGcod_Porder", {kPCRL}},
                       {"SPcod_Precincts", {16, 16}}}};
  const ScratchDir dir;
  dir.write("in.j2k", Encoding(picture, recipe).run());
  // The decoder is run by hand here because the components differ in size: the PGX output puts
  // each component in a file of its own, out_0 to out_2.
  dir.run("opj_decompress -i in.j2k -o out.pgx");
  for (const auto& [c, size] : {std::pair(0, Pair{61, 83}), {1, {31, 42}}, {2, {31, 21}}}) {
    const Bytes file = dir.read("out_" + std::to_string(c) + ".pgx");
    // A smaller component is expected to hold the upper left corner of its channel at full
    // resolution, not a scaled-down version, so the expected samples are cut from the picture
    // without filtering.
    const Picture part = cropped(picture, {{0, size.v}, {0, size.h}});
    // A PGX file starts with a text header, so the samples are counted back from the end of the
    // file. Component 2 has 31 * 21 = 651 samples of one byte; sample 0 is then the byte 651
    // before the end, and its counterpart in the interleaved picture is at 3 * 0 + 2.
    for (Coord i = 0; i < size.v * size.h; ++i) ASSERT_EQ(file.end()[i - size.v * size.h], part.samples[3 * i + c]);
  }
}

TEST(J2kCodestream, APictureFedThroughAViewDecodesUpright) {
  const Picture picture = recipePicture();
  const Recipe recipe{"view",
                      {{"XYOsiz", {7, 12}},
                       {"XYTOsiz", {2, 5}},
                       {"XYTsiz", {40, 45}},
                       {"SPcod_XYBlock", {4, 16}},
                       {"Srgn_Shift", {13}}}};
  std::vector<Bytes> streams;
  // The three low bits of `flags` set the three switches of the view, so the loop covers all eight
  // combinations, and 0 is the plain view that the others are compared with.
  for (int flags = 0; flags < 8; ++flags) {
    const View view{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
    const Rect seen = view.toView(Rect{{0, picture.height}, {0, picture.width}});
    // A flipped axis maps x to -x, so the rectangle seen can begin below zero: 61 rows from 0
    // become rows -60 to 0. Adding `first` turns the indices of the new picture, which start at 0,
    // into view coordinates before they are mapped back to the upright picture.
    const Picture fed = rearranged(picture, seen.size(), [&](Pair at) {
      return view.fromView(Pair{at.v + seen.rows.first, at.h + seen.columns.first});
    });
    // `encoding` takes its dimensions and settings from the upright picture, and `source` only
    // lends its reader over the rearranged one. The view has to be on the codestream before
    // j2kCodeImage runs, and the rectangle handed over is turned into view coordinates as well.
    Encoding encoding(picture, recipe), source(fed, {});
    encoding.codestream->view = view;
    ASSERT_EQ(j2kCodeImage(*encoding.codestream, source.reader, view.toView(Rect{{20, 9}, {30, 14}})), SUCCESS);
    ASSERT_EQ(encoding.flush(), SUCCESS);
    streams.push_back(encoding.bytes());
    // Feeding through a view must not change a single byte compared with the plain view, which is
    // why decoding one of the eight streams at the end speaks for all of them.
    EXPECT_TRUE(streams.back() == streams.front()) << flags;
  }
  EXPECT_TRUE(decodeIndependently({streams.back()})[0] == picture);
}

// No independent decoder takes the anchor bits, but without levels they only move the partitions.
TEST(J2kCodestream, AnAnchorMovesThePartitionsByOneSample) {
  // Gives the data after the first SOD marker, so headers, which do differ with the anchor, stay
  // out of the comparison. The image origin moves along with the anchor: anchor 1 puts it at {7,
  // 1}, anchor 0 at {6, 0}, and the picture lies the same way across blocks and precincts.
  const auto packetsOf = [](double anchor, double levels) {
    const Recipe recipe{"anchor",
                        {{"XYOsiz", {anchor + 6, anchor}},
                         {"Scod_ALB", {anchor, anchor}},
                         {"SPcod_DecompLevels", {levels}},
                         {"SPcod_XYBlock", {8, 8}},
                         {"SPcod_Precincts", {16, 32}},
                         {"SGcod_Porder", {kPCRL}}}};
    return segmentsOf(Encoding(recipePicture(), recipe).run(), kSod).at(0);
  };
  // With no levels, the picture's position relative to the partitions is all that counts, so the
  // packets are equal byte for byte. With three levels the wavelet also depends on whether a
  // coordinate is even or odd, which a shift by one sample swaps; the coefficients then differ and
  // only the sizes can be close.
  EXPECT_TRUE(packetsOf(1, 0) == packetsOf(0, 0));
  EXPECT_NEAR(packetsOf(1, 3).size(), packetsOf(0, 3).size(), 300);
}

TEST(J2kCodestream, LayersMeetTheirTargetsAndEachImprovesThePicture) {
  const Picture picture = recipePicture();
  // Five layers, of which the second and fourth have byte targets. The encoder has to choose sizes
  // for the first and third itself, and the last, with no limit, takes all that remains.
  Encoding encoding(picture,
                    {"layers", {{"SGcod_Layers", {5}}, {"SPcod_XYBlock", {16, 16}}}, {{}, {2000}, {}, {8000}, {}}});
  const Bytes stream = encoding.run();
  // Upper limits for the first four layers. The two without a target are expected just below 1060,
  // near half of the 2000 that follows, and just below 3990, near the geometric mean of 2000 and
  // 8000, which is 4000.
  const std::vector<int> targets{1060, 2000, 3990, 8000};
  constexpr int kShortfall = 120;  // the most that a layer may fall below its target
  for (size_t i = 0; i < targets.size(); ++i) {
    EXPECT_THAT(encoding.layers[i].bytes, testing::AllOf(testing::Le(targets[i]), testing::Ge(targets[i] - kShortfall)))
        << i;
  }
  // Layer sizes are cumulative and include headers and the end marker, so the last one equals the
  // length of the whole stream.
  EXPECT_EQ(encoding.layers.back().bytes, std::ssize(stream));

  double before = 0;
  // The option limits how many layers the decoder uses. Each added layer has to gain more than 1
  // dB, so a layer that holds bytes but hardly improves the picture fails.
  for (const char* option : {"-l 1", "-l 2", "-l 3", "-l 4"}) {
    const double quality = psnr(decodeIndependently({stream}, option)[0], picture);
    EXPECT_GT(quality, before + 1) << option;
    before = quality;
  }

  // After the run, `encoding.layers` also holds the slope thresholds that were chosen. Fed back
  // in, they must reproduce the stream. The byte counts are set to 1, which no stream could meet,
  // so equality shows that a threshold takes precedence over a byte target.
  Encoding replay(picture, {"thresholds", {{"SGcod_Layers", {5}}, {"SPcod_XYBlock", {16, 16}}}, encoding.layers});
  for (FlushLayer& layer : replay.layers) layer.bytes = 1;
  EXPECT_TRUE(replay.run() == stream);
  // A further flush that names only two of the five layers is refused with an error instead of
  // being written.
  EXPECT_EQ(j2kFlush(*replay.codestream, std::span(replay.layers).first(2), true), ERR_J2K_OPTIONS);
}

// Packet lengths, tile-parts and the empty packets of the layers to come all take bytes that the targets must hold.
// Each target lies some bytes above the smallest stream that can meet it, the one whose layers take no pass.
TEST(J2kCodestream, EveryFlushMeetsItsTargets) {
  const std::vector<Setting> small{{"SPcod_Precincts", {16, 16}}, {"SPcod_XYBlock", {16, 16}}};
  const std::vector<Setting> tiled{{"XYTsiz", {32, 40}}, {"XYTOsiz", {0, 0}}};
  struct Case {
    std::string_view name;
    std::vector<Setting> settings;
    std::vector<int64_t> room;  // above the smallest stream, up to each layer
  };
  // Each fixed case stresses one source of overhead. Room is cumulative like the targets: {1500,
  // 1501, 1502, 1520} leaves the second and third layers a single byte more than the one before,
  // so they have to manage with next to nothing of their own.
  std::vector<Case> cases{
      {"PLT", {{"Lzwlt", {1}}, {"SPcod_Precincts", {32, 32}}}, {1500}},
      {"PLT and a tile-part for each resolution",
       small + std::vector<Setting>{{"SGcod_Porder", {kRPCL}}, {"Lzwlt", {1}}, {"Ltwx", {kBreakAtResolution}}},
       {1200}},
      {"tile-parts for each layer and component",
       small + tiled + std::vector<Setting>{{"SGcod_Layers", {3}}, {"Ltwx", {kBreakAtLayer | kBreakAtComponent}}},
       {600, 1500, 3000}},
      {"layers close together",
       small + std::vector<Setting>{{"SGcod_Layers", {4}}, {"Scod_SOP", {1}}, {"Scod_EPH", {1}}, {"Lzwlt", {1}}},
       {1500, 1501, 1502, 1520}},
      {"more layers in the tiles than in the flush", small + std::vector<Setting>{{"SGcod_Layers", {6}}}, {1000}},
      {"POC",
       small + std::vector<Setting>{{"SGcod_Layers", {2}},
                                    {"Lzwlt", {1}},
                                    {"LPOC_O", {0, 0, 2, 3, 3, kRLCP}},
                                    {"LPOC_O", {3, 0, 2, 6, 3, kCPRL}, 1}},
       {2000, 2600}},
  };
  // The seed is fixed and mt19937 yields the same sequence on every platform. The draws sit in
  // separate declarators and braced lists, which are evaluated from left to right, so a failing
  // case comes back under the same index. Adding or moving a draw changes the cases after it.
  std::mt19937 random(11);
  for (int round = 0; round < 12; ++round) {
    const auto pick = [&](int n) { return static_cast<double>(random() % n); };
    // The side is 8, 16 or 32, the flush has one to three layers, and the order is one of the five
    // progressions, numbered 0 to 4.
    const double side = 8 << static_cast<int>(pick(3)), layers = 1 + pick(3), order = pick(5);
    std::vector<int64_t> room(static_cast<size_t>(layers));
    for (int64_t& bytes : room) bytes = static_cast<int64_t>(pick(4000));
    // Targets count from the start of the stream, so they must not decrease from one layer to the
    // next.
    std::sort(room.begin(), room.end());
    cases.push_back({"random",
                     {{"SPcod_Precincts", {side, side}},
                      {"SPcod_XYBlock", {side, side}},
                      {"SGcod_Porder", {order}},
                      {"SGcod_Layers", {layers + pick(2)}},
                      {"Lzwlt", {pick(2)}},
                      // The orders by position would change resolution, component and layer with nearly every packet.
                      {"Ltwx", {order <= 1 ? pick(8) : 0}},
                      {"Scod_SOP", {pick(2)}},
                      {"Scod_EPH", {pick(2)}},
                      {"XYTsiz", {31 + pick(40), 41 + pick(50)}},
                      {"XYTOsiz", {0, 0}}},
                     room});
  }
  std::vector<Bytes> streams;
  for (const Case& known : cases) {
    for (const double reversible : {0, 1}) {
      const std::vector<Setting> settings = std::vector<Setting>{{"Srev", {reversible}}} + known.settings;
      // The highest threshold lets no coding pass into a layer, which leaves headers and empty
      // packets only. Its layer sizes are the least that these settings can take, and the targets
      // below are built on them: a smallest size of 900 and room of 1500 give a target of 2400.
      Encoding smallest(recipePicture(), {known.name, settings, {known.room.size(), {0, UINT16_MAX}}});
      // The failure message carries the index of the case, because the random ones all share one
      // name.
      ASSERT_EQ(smallest.code(), SUCCESS) << &known - cases.data();
      ASSERT_EQ(smallest.flush(), SUCCESS) << &known - cases.data();
      std::vector<FlushLayer> targets;
      targets.reserve(known.room.size());
      for (size_t i = 0; i < known.room.size(); ++i) targets.push_back({smallest.layers[i].bytes + known.room[i]});
      Encoding encoding(recipePicture(), {known.name, settings, targets});
      streams.push_back(encoding.run());
      for (size_t i = 0; i < targets.size(); ++i) {
        EXPECT_LE(encoding.layers[i].bytes, targets[i].bytes) << &known - cases.data() << " layer " << i;
      }
      // The lower limit keeps the test honest in the other direction: the last layer may leave
      // fewer than 200 bytes unused, so wasting the budget fails just as exceeding it does.
      EXPECT_GT(encoding.layers.back().bytes, targets.back().bytes - 200) << &known - cases.data();
      EXPECT_EQ(encoding.layers.back().bytes, std::ssize(streams.back())) << &known - cases.data();
    }
  }
  // The targets cut the pictures short, so the decoded samples are not compared; what matters here
  // is that the decoder gets through streams with all these markers and tile-parts.
  decodeIndependently(streams);
}

TEST(J2kCodestream, AMainHeaderCountedApartLeavesTheTargetToTheRest) {
  Encoding encoding(recipePicture(), {"apart", {{"Srev", {0}}}, {{3000}}});
  // Has to come before the run, since it changes what the byte target of 3000 covers: the bytes
  // from the first tile-part on, without the main header.
  j2kMarkHeaderSized(*encoding.codestream);
  const Bytes stream = encoding.run();
  // The SOT marker followed by its fixed segment length of 10. Where it first appears is where the
  // main header ends, so `header` is the header's length in bytes.
  const Bytes sot = fromHex("FF90 000A");
  const auto header = std::search(stream.begin(), stream.end(), sot.begin(), sot.end()) - stream.begin();
  EXPECT_GT(header, 100);
  EXPECT_EQ(encoding.layers[0].bytes, std::ssize(stream) - header);
  EXPECT_THAT(encoding.layers[0].bytes, testing::AllOf(testing::Le(3000), testing::Ge(2900)));
}

TEST(J2kCodestream, ATolerancePermitsAShorterStream) {
  Encoding encoding(recipePicture(), {"tolerance", {}, {{6000}}});
  ASSERT_EQ(encoding.code(), SUCCESS);
  // The tolerance is a share of the target: 0.4 allows the stream to end as low as 6000 * (1 -
  // 0.4) = 3600 bytes. The upper limit of 5800 makes sure that the allowance is used, as an
  // ordinary flush would come closer to 6000.
  ASSERT_EQ(j2kFlush(*encoding.codestream, encoding.layers, false, 0.4f), SUCCESS);
  EXPECT_THAT(encoding.layers[0].bytes, testing::AllOf(testing::Gt(3600), testing::Lt(5800)));
}

TEST(J2kCodestream, ARegionOfInterestComesFirst) {
  const Picture picture = noisePicture(96, 96, 1);
  const Rect region{{41, 14}, {22, 17}};
  const auto streamWith = [&](const Setting& setting) {
    // The budget is 2500 bytes for 96 * 96 = 9216 samples of noise, a little over 2 bits a sample,
    // so the picture cannot be kept whole and the setting decides what the region gets.
    return Encoding(picture, {"region", {setting, {"SPcod_XYBlock", {8, 8}}}, {{2500}}, region}).run();
  };
  const Bytes shifted = streamWith({"Srgn_Shift", {2}});
  // The setting asks for a shift of 2, but the RGN segment carries 0x0C, which is 12. The implicit
  // method tells region from background by magnitude alone, so the shift has to lift the region
  // above every background bit plane, whatever smaller value was asked for.
  EXPECT_THAT(segmentsOf(shifted, kRgn), ElementsAre(fromHex("FF5E 0005 00 00 0C")));
  const std::vector<Picture> decoded =
      decodeIndependently({shifted, streamWith({"Srgn_H", {64}}), streamWith({"Srgn_V", {4}})});
  const auto errorIn = [&](int i) { return maxDifference(cropped(decoded[i], region), cropped(picture, region)); };
  // The shift keeps the region almost exact, and Srgn_H keeps it close. The last limit is a lower
  // one: with Srgn_V the region is off by more than 40 somewhere, which proves that the budget is
  // tight enough for the first two results to be owed to their settings.
  EXPECT_LE(errorIn(0), 1);
  EXPECT_LT(errorIn(1), 20);
  EXPECT_GT(errorIn(2), 40);
}

// Codes tile by tile, a column of tiles after the other, and flushes whenever some packet is ready. Every flush is to
// keep to the targets, and the last gives what the codestream took up to each layer.
void flushWhileCoding(Encoding& encoding, std::string_view what) {
  // The encoding must be fresh, with nothing coded yet. On return its `layers` no longer hold the
  // targets but the outcome of the last flush, which the callers then compare with targets of
  // their own.
  EXPECT_FALSE(j2kHasPendingPackets(*encoding.codestream));
  int flushes = 0;
  const Coord columns = encoding.codestream->tileGrid.h;
  for (Coord column = 0; column < columns; ++column) {
    J2kTilePipeline pipeline;
    ASSERT_EQ(j2kCreateTilePipeline(pipeline, encoding.reader, *encoding.codestream, static_cast<int>(column)), SUCCESS)
        << what;
    while (pipeline.tile) {
      ASSERT_EQ(j2kReadPipelineLines(pipeline), SUCCESS) << what;
      ASSERT_EQ(j2kPushPipelineLines(pipeline), SUCCESS) << what;
      // When a tile has had its last line, the pipeline moves on to the next tile of the column,
      // or is left without a tile at the end. This has to precede the flush: the `continue` below
      // would skip it, and the last flush is recognised by the tile being gone.
      if (j2kPipelineRowsLeft(pipeline) == 0) j2kReopenTilePipeline(pipeline);
      if (!j2kHasPendingPackets(*encoding.codestream)) continue;
      // j2kFlush overwrites the layers with what it wrote, so each flush works on a copy and the
      // targets stay intact for the next one.
      std::vector<FlushLayer> layers = encoding.layers;
      ASSERT_EQ(j2kFlush(*encoding.codestream, layers, true), SUCCESS) << what << " flush " << flushes;
      for (size_t i = 0; i < layers.size(); ++i) {
        // Only layers steered by bytes are checked. One with a threshold takes what the threshold
        // admits, and one with zero bytes has no limit.
        if (encoding.layers[i].threshold == 0 && encoding.layers[i].bytes > 0) {
          EXPECT_LE(layers[i].bytes, encoding.layers[i].bytes) << what << " flush " << flushes << " layer " << i;
        }
      }
      ++flushes;
      if (!pipeline.tile && column == columns - 1) encoding.layers = layers;
    }
  }
  // The end marker must have been written by the last flush itself, without a closing call. More
  // than one flush is required too, since a single one at the end would not exercise flushing
  // during coding.
  EXPECT_TRUE(encoding.codestream->endWritten) << what;
  EXPECT_GT(flushes, 1) << what;
}

TEST(J2kCodestream, FlushesDuringCodingWriteWhatIsReady) {
  const Picture picture = photoPicture(96, 200, 3);
  std::vector<Bytes> streams;
  // A target of 0 leaves the last layer without a limit, so the first two streams are lossless and
  // must decode exactly. The third stops at 12000 bytes and is judged by size and quality.
  for (const auto& [order, target] : {std::pair(kPCRL, 0), {kLRCP, 0}, {kPCRL, 12000}}) {
    // Tiles are 128 rows by 96 columns, so the picture of 96 columns and 200 rows makes two tiles
    // in one column. Precincts halve in size with each lower resolution, so the precincts of all
    // resolutions cover like areas and complete at about the same lines.
    Encoding encoding(picture, {"flushes",
                                {{"XYTsiz", {128, 96}},
                                 {"SPcod_DecompLevels", {2}},
                                 {"SPcod_Precincts", {32, 128}},
                                 {"SPcod_Precincts", {16, 64}, 1},
                                 {"SPcod_Precincts", {8, 32}, 2},
                                 {"SGcod_Layers", {2}},
                                 {"SGcod_Porder", {static_cast<double>(order)}}},
                                {{4000}, {target}}});
    flushWhileCoding(encoding, "flushes");
    EXPECT_GT(j2kGetTilePartCount(*encoding.codestream), 4);
    // Once everything is written, no coded data may be left in the pool: each flush has to give
    // back the buffers of the packets it wrote.
    EXPECT_EQ(j2kPoolStatistic(*encoding.codestream, PoolStatistic::bufferBytes), 0);
    // The precincts whose packets have been written give their records to those that come after them.
    Encoding once(picture, encoding.recipe());
    once.run();
    EXPECT_LT(j2kPoolStatistic(*encoding.codestream, PoolStatistic::precinctRecords),
              j2kPoolStatistic(*once.codestream, PoolStatistic::precinctRecords));
    EXPECT_TRUE(encoding.codestream->tiles[0].finished && encoding.codestream->tiles[1].finished);
    streams.push_back(encoding.bytes());
  }
  const std::vector<Picture> decoded = decodeIndependently(streams);
  EXPECT_TRUE(decoded[0] == picture && decoded[1] == picture);
  // The lower limit is 95 percent of the target: 12000 * 0.95 = 11400.
  EXPECT_THAT(streams[2].size(), testing::AllOf(testing::Le(12000), testing::Ge(11400)));
  EXPECT_GT(psnr(decoded[2], picture), 39);
}

// An early flush keeps room for the least that the rest can take: the tile-parts and empty packets of the tiles that
// are not yet written, opened or not. Each target lies some bytes above the smallest stream that the same flushes
// write, the one whose layers take no pass.
TEST(J2kCodestream, FlushesDuringCodingMeetTheirTargets) {
  const std::vector<Setting> small{{"SPcod_Precincts", {16, 16}}, {"SPcod_XYBlock", {16, 16}}};
  struct Case {
    std::string name;
    std::vector<Setting> settings;
    std::vector<int64_t> room;  // above the smallest stream, up to each layer
  };
  std::vector<Case> cases{
      {"one layer", {{"XYTsiz", {40, 72}}}, {300}},
      {"layers", small + std::vector<Setting>{{"XYTsiz", {48, 64}}, {"SGcod_Layers", {3}}}, {400, 900, 2500}},
      {"PLT", small + std::vector<Setting>{{"XYTsiz", {32, 96}}, {"Lzwlt", {1}}}, {500}},
      {"tile-parts",
       small + std::vector<Setting>{{"XYTsiz", {48, 80}},
                                    {"SGcod_Layers", {2}},
                                    {"SGcod_Porder", {kRLCP}},
                                    {"Ltwx", {kBreakAtResolution | kBreakAtComponent}}},
       {800, 2000}},
      {"POC",
       small + std::vector<Setting>{{"XYTsiz", {64, 64}},
                                    {"SGcod_Layers", {2}},
                                    {"LPOC_O", {0, 0, 2, 3, 3, kRLCP}},
                                    {"LPOC_O", {3, 0, 2, 6, 3, kCPRL}, 1}},
       {700, 1500}},
      {"SOP and EPH",
       small + std::vector<Setting>{{"XYTsiz", {40, 56}}, {"Scod_SOP", {1}}, {"Scod_EPH", {1}}, {"SGcod_Layers", {4}}},
       {200, 201, 1500, 1600}},
  };
  std::mt19937 random(23);
  for (int round = 0; round < 16; ++round) {
    const auto pick = [&](int n) { return static_cast<double>(random() % n); };
    const double side = 8 << static_cast<int>(pick(3)), layers = 1 + pick(3), order = pick(5);
    std::vector<int64_t> room(static_cast<size_t>(layers));
    // Unlike in the test with a single flush, each layer gets at least 100 bytes of room.
    for (int64_t& bytes : room) bytes = 100 + static_cast<int64_t>(pick(3000));
    std::sort(room.begin(), room.end());
    cases.push_back({"random " + std::to_string(round),
                     {{"SPcod_Precincts", {side, side}},
                      {"SPcod_XYBlock", {side, side}},
                      {"SGcod_Porder", {order}},
                      {"SGcod_Layers", {layers + pick(2)}},
                      {"Lzwlt", {pick(2)}},
                      {"Ltwx", {order <= 1 ? pick(8) : 0}},
                      {"Scod_SOP", {pick(2)}},
                      {"Scod_EPH", {pick(2)}},
                      {"XYTsiz", {32 + pick(40), 32 + pick(60)}}},
                     room});
  }
  const Picture picture = photoPicture(96, 120, 3);
  std::vector<Bytes> streams;
  for (const Case& known : cases) {
    const std::vector<Setting> settings =
        std::vector<Setting>{{"SPcod_DecompLevels", {2}}, {"XYTOsiz", {0, 0}}} + known.settings;
    // The smallest stream is flushed during coding as well, not in one go at the end. Each early
    // flush adds tile-parts of its own, so a minimum taken from a single flush would be too low to
    // build targets on.
    Encoding smallest(picture, {known.name, settings, {known.room.size(), {0, UINT16_MAX}}});
    flushWhileCoding(smallest, known.name);
    std::vector<FlushLayer> targets;
    targets.reserve(known.room.size());
    for (size_t i = 0; i < known.room.size(); ++i) targets.push_back({smallest.layers[i].bytes + known.room[i]});
    Encoding encoding(picture, {known.name, settings, targets});
    flushWhileCoding(encoding, known.name);
    streams.push_back(encoding.bytes());
    for (size_t i = 0; i < targets.size(); ++i) {
      EXPECT_LE(encoding.layers[i].bytes, targets[i].bytes) << known.name << " layer " << i;
    }
    // Keeping room for what is to come costs little.
    EXPECT_GE(encoding.layers.back().bytes, targets.back().bytes * 0.97) << known.name;
    EXPECT_EQ(encoding.layers.back().bytes, std::ssize(streams.back())) << known.name;
  }
  decodeIndependently(streams);
}

// Many flushes, each writing a tile-part for every tile with packets ready, and several layers: every layer of every
// flush keeps its target, each some bytes above the smallest stream that the same flushes write.
TEST(J2kCodestream, EveryLayerOfEveryFlushKeepsItsTarget) {
  // A case gives either `room` or `targets`, and the empty one of the two decides how the targets
  // are formed. Absolute targets hold a known case to exact byte counts, while room follows the
  // smallest stream wherever it lies.
  struct Case {
    Picture picture;
    std::vector<Setting> settings;
    std::vector<int64_t> room;  // above the smallest stream, up to each layer; none for the room given by `targets`
    std::vector<int64_t> targets;
  };
  // 456 flushes of 16 tiles, 8 layers and PLT.
  std::vector<Case> cases{{photoPicture(329, 220, 3),
                           {{"Srev", {0}},
                            {"XYOsiz", {2, 4}},
                            {"XYTsiz", {116, 45}},
                            {"SPcod_DecompLevels", {0}},
                            {"SPcod_XYBlock", {16, 128}},
                            {"SPcod_Precincts", {4, 32}},
                            {"SGcod_Layers", {8}},
                            {"SGcod_Porder", {kLRCP}},
                            {"Lzwlt", {1}},
                            {"SGcod_ColorTrans", {1}}},
                           {},
                           {89793, 112155, 119914, 210623, 286583, 311907, 320501, 404403}},
                          // A tile's last precincts: the first of them completes before the tile's last line.
                          {photoPicture(79, 131, 1, 8, 605726796),
                           {{"Srev", {0}},
                            {"XYOsiz", {1, 3}},
                            {"XYTOsiz", {0, 3}},
                            {"XYTsiz", {110, 23}},
                            {"SPcod_DecompLevels", {1}},
                            {"SPcod_XYBlock", {64, 8}},
                            {"SPcod_Precincts", {64, 32}},
                            {"SGcod_Layers", {8}},
                            {"SGcod_Porder", {kRPCL}}},
                           {31, 298, 308, 332, 680, 745, 805, 1765}},
                          // Three levels in layer order, a tile-part for each layer.
                          {photoPicture(159, 133, 1, 8, 2094606030),
                           {{"XYOsiz", {5, 2}},
                            {"XYTOsiz", {0, 0}},
                            {"XYTsiz", {110, 51}},
                            {"SPcod_DecompLevels", {3}},
                            {"SPcod_XYBlock", {32, 4}},
                            {"SPcod_Precincts", {16, 32}},
                            {"SGcod_Layers", {7}},
                            {"SGcod_Porder", {kLRCP}},
                            {"Lzwlt", {1}},
                            {"Ltwx", {kBreakAtLayer | kBreakAtComponent}}},
                           {39, 136, 242, 276, 427, 489, 1536}},
                          // A component of half the rows completes its precincts on other lines than the others.
                          {photoPicture(56, 62, 3, 8, 2310126233),
                           {{"XYOsiz", {0, 0}},
                            {"XYTOsiz", {0, 0}},
                            {"XYTsiz", {52, 50}},
                            {"SPcod_DecompLevels", {0}},
                            {"SPcod_XYBlock", {32, 64}},
                            {"SPcod_Precincts", {8, 32}},
                            {"SGcod_Layers", {5}},
                            {"SGcod_Porder", {kRPCL}},
                            {"Lzwlt", {1}},
                            {"Scod_EPH", {1}},
                            {"SGcod_ColorTrans", {0}},
                            {"XYRsiz", {2, 1}, 1},
                            {"Canvas", {31, 56}, 1}},
                           {26, 154, 328, 625, 715}}};
  std::mt19937 random(25);
  // Both ends of the range are included, so real(0, 1) is a switch that yields exactly 0 or 1, not
  // a fraction between them.
  const auto pick = [&](int from, int to) { return from + static_cast<int>(random() % (to - from + 1)); };
  const auto real = [&](int from, int to) { return static_cast<double>(pick(from, to)); };
  for (int round = 0; round < kSearchRounds; ++round) {
    const int channels = pick(0, 2) == 0 ? 1 : 3, width = pick(24, 200), height = pick(24, 160), layers = pick(2, 8);
    // The exponents of a code block's sides may add up to 12 at most, which is 4096 samples. A
    // height of 2^7 = 128 therefore limits the width to 2^5 = 32, while a height of 2^4 allows the
    // full 2^7.
    const int blockHigh = pick(2, 7), blockWide = pick(2, std::min(7, 12 - blockHigh));
    const double originV = real(0, 6), originH = real(0, 6), order = real(kLRCP, kCPRL);
    // The tile origin is drawn as either zero or the image origin, so it does not pass the image
    // origin. Tiles measure at least 16 a side and the origin is at most 6, so the first tile
    // always reaches into the image.
    Case known{photoPicture(width, height, channels, 8, random()),
               {{"Srev", {real(0, 1)}},
                {"XYOsiz", {originV, originH}},
                {"XYTOsiz", {std::floor(originV * real(0, 1)), std::floor(originH * real(0, 1))}},
                {"XYTsiz", {real(16, height), real(16, width)}},
                {"SPcod_DecompLevels", {real(0, 3)}},
                {"SPcod_XYBlock", {std::ldexp(1, blockHigh), std::ldexp(1, blockWide)}},
                {"SPcod_Precincts", {std::ldexp(1, pick(2, 6)), std::ldexp(1, pick(2, 7))}},
                {"SGcod_Layers", {static_cast<double>(layers)}},
                {"SGcod_Porder", {order}},
                {"Lzwlt", {real(0, 1)}},
                // The orders by position would change resolution, component and layer with nearly every packet.
                {"Ltwx", {order <= 1 ? real(0, 7) : 0}},
                {"Scod_SOP", {real(0, 1)}},
                {"Scod_EPH", {real(0, 1)}},
                {"SGcod_ColorTrans", {channels == 3 ? real(0, 1) : 0}}}};
    // Room ranges from 40 bytes up to one byte for each sample of the picture, so the targets run
    // from nearly empty layers to ones that hold close to everything.
    for (int layer = 0; layer < layers; ++layer) known.room.push_back(pick(40, width * height * channels));
    std::sort(known.room.begin(), known.room.end());
    cases.push_back(std::move(known));
  }
  std::vector<Bytes> streams;
  for (const Case& known : cases) {
    const std::string what = "case " + std::to_string(&known - cases.data());
    const size_t layers = known.room.empty() ? known.targets.size() : known.room.size();
    Encoding smallest(known.picture, {what, known.settings, {layers, {0, UINT16_MAX}}});
    flushWhileCoding(smallest, what);
    std::vector<FlushLayer> targets;
    for (size_t i = 0; i < layers; ++i) {
      targets.push_back({known.room.empty() ? known.targets[i] : smallest.layers[i].bytes + known.room[i]});
      // Guards the cases with absolute targets: if the smallest stream ever grew past one of them,
      // the target could not be met, and the test should say so here instead of blaming the flush.
      ASSERT_GT(targets.back().bytes, smallest.layers[i].bytes) << what;
    }
    Encoding encoding(known.picture, {what, known.settings, targets});
    flushWhileCoding(encoding, what);
    EXPECT_EQ(encoding.layers.back().bytes, j2kGetTotalBytes(*encoding.codestream)) << what;
    // The reader gives components of another size in files apart.
    const auto subsampled = [](const Setting& setting) { return setting.name == "XYRsiz"; };
    if (streams.size() < kDecodedStreams && std::none_of(known.settings.begin(), known.settings.end(), subsampled)) {
      streams.push_back(encoding.bytes());
    }
  }
  decodeIndependently(streams);
}

// Three tiles of 100 samples at a resolution, which the first lacks and the second has. A flush during coding scales
// the second's complete precincts by the share that they are of what is still to come.
TEST(J2kCodestream, TilesNotYetOpenedAreExpectedToBeLikeThoseThatWere) {
  struct Case {
    std::vector<std::pair<Coord, bool>> opened;  // area, has the resolution
    Coord complete;
    double share;
  };
  // Worked for the first case: of the 200 opened, half has the resolution, so the 100 not yet
  // opened count as 50, and the share is 100 / (100 + 50). With both opened tiles having it, the
  // rest counts in full and gives 100 / 300. In the last case 200 complete exceed the 150
  // expected, and the share is held at 1.
  for (const Case& known :
       {Case{{{100, false}, {100, true}}, 100, 100.0 / 150}, Case{{{100, true}, {100, true}}, 100, 100.0 / 300},
        Case{{{100, false}, {100, true}, {100, true}}, 100, 0.5}, Case{{{100, true}}, 50, 50.0 / 300},
        Case{{{100, false}, {100, true}}, 200, 1}}) {
    J2kSlotStats stats{.imageArea = 300, .outstandingArea = 300};
    for (const auto& [area, expected] : known.opened) j2kAddSlotArea(stats, area, expected);
    stats.completeArea = known.complete;
    EXPECT_DOUBLE_EQ(j2kSlotCompleteShare(stats), known.share) << known.complete;
  }
}

TEST(J2kCodestream, AHistogramSparesPassesAtLittleCost) {
  const Picture picture = photoPicture(256, 384, 1);
  const Recipe recipe{"histogram", {{"Srev", {0}}, {"SPcod_Precincts", {64, 64}}}, {{6000}}};
  Encoding plain(picture, recipe), predicted(picture, recipe);
  // The histogram is given the number of samples and the byte target, and must be in place before
  // the run, as it serves to drop passes while blocks are being coded.
  predicted.codestream->histogram = std::make_unique<J2kSlopeHistogram>();
  j2kInitHistogram(*predicted.codestream->histogram, 256 * 384, 6000);
  const std::vector<Picture> decoded = decodeIndependently({plain.run(), predicted.run()});
  // The prediction may change the stream, so quality is compared within 0.1 dB instead of byte for
  // byte. In return, the peak of the code buffers must fall below half.
  EXPECT_NEAR(psnr(decoded[1], picture), psnr(decoded[0], picture), 0.1);
  EXPECT_LT(j2kCodeBufferPoolPeakBytes(predicted.codestream->buffers),
            j2kCodeBufferPoolPeakBytes(plain.codestream->buffers) / 2);
}

// Coded for one flush to a byte target, the blocks let go of the passes that it cannot write as they come, and the
// codestream keeps every byte: one segment a block or many, several precincts and tiles, gray and colour, 8 and 12
// bits, targets far below what every pass takes and near it.
TEST(J2kCodestream, ABoundOnTheTargetLetsGoOfPassesAndKeepsEveryByte) {
  const std::vector<Setting> irreversible{{"Srev", {0}}};
  const std::vector<Setting> styles[] = {
      irreversible,
      irreversible + std::vector<Setting>{{"SPcod_ACModes", {1.0 * (kBypass | kTerminateEveryPass)}}},
      irreversible +
          std::vector<Setting>{{"SPcod_Precincts", {32, 32}}, {"SPcod_XYBlock", {16, 16}}, {"XYTsiz", {101, 77}}},
  };
  const Picture pictures[] = {noisePicture(200, 160, 1), photoPicture(240, 200, 1, 12), noisePicture(150, 120, 3)};
  for (const Picture& picture : pictures) {
    // Size of the uncompressed picture in bytes, with the leading 64-bit factor keeping the
    // product from being computed in int. The 12-bit picture gives 240 * 200 * 12 / 8 = 72000, so
    // a ratio of 60 makes a target of 1200.
    const int64_t raw = int64_t{1} * picture.width * picture.height * picture.channels * picture.bits / 8;
    for (const int ratio : {3, 12, 60}) {
      for (const std::vector<Setting>& settings : styles) {
        const Recipe recipe{"bound", settings, {{raw / ratio}}};
        Encoding plain(picture, recipe), bounded(picture, recipe);
        // The bound is started before any coding and with the same byte count as the flush target.
        // It may only drop passes that this target excludes; a larger target at the flush could
        // ask for passes that are gone.
        j2kStartPassBound(*bounded.codestream, raw / ratio);
        const std::string name = std::to_string(picture.bits) + " bits, 1:" + std::to_string(ratio);
        ASSERT_EQ(bounded.run(), plain.run()) << name << &settings - styles;
        const int64_t held = j2kPoolStatistic(*bounded.codestream, PoolStatistic::peakBufferBytes),
                      all = j2kPoolStatistic(*plain.codestream, PoolStatistic::peakBufferBytes);
        EXPECT_LE(held, all) << name;
        // With blocks of the usual size, far below what every pass takes.
        if (ratio == 60 && &settings != &styles[2]) {
          EXPECT_LT(held, all / 4) << name << &settings - styles;
        }
      }
    }
  }
}

TEST(J2kCodestream, TlmAndPltTellTheTrueLengths) {
  const Bytes stream = streamOf("tile-parts and TLM");
  const std::vector<Bytes> parts = segmentsOf(stream, kSot);
  // The TLM length of 0x55 is 85: 4 bytes of fixed fields and 27 entries of 3 bytes, for 9 tiles
  // of 3 parts. The 0x10 announces a tile index of one byte and a length of two, which is why each
  // entry below takes the low index byte and the low two length bytes of a part's SOT segment.
  Bytes expected = fromHex("FF55 0055 00 10");
  // The parts come a layer of every tile at a time, and the third of each tile gives their number.
  for (size_t i = 0; i < parts.size(); ++i) {
    expected.insert(expected.end(), {parts[i][5], parts[i][8], parts[i][9]});
    // Checks tile index, part number and part count. Part 20 of the stream is tile 2, part 2, and
    // states a count of 3; part 11 is tile 2, part 1, and states 0, which means that the count is
    // not given yet.
    EXPECT_THAT((Bytes{parts[i][5], parts[i][10], parts[i][11]}), ElementsAre(i % 9, i / 9, i / 9 == 2 ? 3 : 0));
  }
  EXPECT_THAT(segmentsOf(stream, kTlm), ElementsAre(expected));

  // More packets than one segment can list.
  const Bytes many = Encoding(photoPicture(40, 40, 1), {"PLT", {{"Lzwlt", {1}}, {"SGcod_Layers", {11000}}}}).run();
  J2kPacketLengthIndex index;
  const std::vector<Bytes> segments = segmentsOf(many, kPlt);
  ASSERT_THAT(segments, SizeIs(2));
  EXPECT_EQ(segments[1][4], 1);
  // The first 5 bytes are marker, length and segment index. The segments are loaded in order into
  // one index, which carries on from where the previous one stopped.
  for (const Bytes& segment : segments) j2kPacketLengthIndexLoad(index, std::span(segment).subspan(5));
  EXPECT_THAT(index.lengths, SizeIs(66000));
  // The lengths must add up to the whole packet data, which is the SOD segment less the 2 bytes of
  // its marker.
  EXPECT_EQ(index.sum, segmentsOf(many, kSod)[0].size() - 2);
}

TEST(J2kCodestream, CommentsKeepTheirOrderAndSize) {
  Encoding encoding(photoPicture(8, 8, 1), {});
  // The first argument is written as binary data (type 0), the second as text (type 1). The text's
  // closing zero is not written: 7 bytes of length are 2 for the length itself, 2 for the type and
  // 3 for the letters.
  j2kAddComments(*encoding.codestream, fromHex("0102"), fromHex("61626300"));
  const Bytes stream = encoding.run();
  EXPECT_THAT(segmentsOf(stream, kCom), ElementsAre(fromHex("FF64 0006 0000 0102"), fromHex("FF64 0007 0001 616263")));

  EXPECT_EQ(j2kGetFirstComment(*Encoding(photoPicture(8, 8, 1), {}).codestream), nullptr);
  CodestreamHandle input;
  ASSERT_EQ(j2kCreateCodestreamInput(input, stream), SUCCESS);
  ASSERT_NE(j2kGetFirstComment(*input), nullptr);
  EXPECT_THAT(j2kGetFirstComment(*input)->data, ElementsAre(1, 2));
  Bytes sized(18);
  J2kOutput output(sized);
  // The size covers the whole segment with its marker. At 10 bytes, 4 are left for the text, so
  // "abc" is padded with a zero; at 8 there are only 2, so it is cut to "ab". Together they fill
  // the 18 bytes exactly.
  for (const int size : {10, 8}) j2kWriteComment(input->comments.at(1), output, size);
  EXPECT_EQ(sized, fromHex("FF64 0008 0001 61626300 FF64 0006 0001 6162"));
}

TEST(J2kCodestream, WhatCannotBeCodedOrWrittenIsAnError) {
  // `flushing` is left out where coding already fails, since it is not looked at then.
  struct Case {
    std::vector<Setting> settings;
    int32_t coding, flushing;
  };
  // Some of these break rules of the format: a block side of 48 is not a power of two, and 256
  // layers with a tile-part each exceed the 255 parts that a tile can have. The progression change
  // ends before resolution 2, so packets of the higher resolutions are left without a place, which
  // shows only at the flush.
  const std::vector<Case> cases{
      {{{"SPcod_XYBlock", {64, 48}}}, ERR_J2K_INTERNAL},
      {{{"SPcod_Precincts", {1, 1}}}, ERR_J2K_INTERNAL},
      {{{"Srev", {0}, 0, kMainHeader, 1}, {"SGcod_ColorTrans", {1}}}, ERR_J2K_INTERNAL},
      {{{"Canvas", {21, 28}, 2}, {"SGcod_Porder", {kRPCL}}}, ERR_J2K_INTERNAL},
      {{{"SPcod_DecompLevels", {0}}, {"Sqcd_R", {3}}}, ERR_J2K_OPTIONS},
      {{{"Srgn_Shift", {25}}}, ERR_J2K_OPTIONS},
      {{{"LPOC_O", {0, 0, 1, 2, 3, kLRCP}}}, SUCCESS, ERR_J2K_INTERNAL},
      {{{"SGcod_Layers", {256}}, {"Ltwx", {kBreakAtLayer}}}, SUCCESS, ERR_J2K_INTERNAL},
      {{{"TLM_Index", {0}}, {"TLM_NumOfTileParts", {2}}, {"TLM_ST_Size", {0}}, {"TLM_SP_Size", {1}}},
       SUCCESS,
       ERR_J2K_OPTIONS},
  };
  for (const Case& bad : cases) {
    Encoding encoding(recipePicture(), {"bad", bad.settings, {{}}, Rect{{1, 5}, {1, 5}}});
    EXPECT_EQ(encoding.code(), bad.coding) << bad.settings[0].name;
    // The short circuit keeps flush() from being called on an encoding whose coding failed.
    EXPECT_TRUE(bad.coding != SUCCESS || encoding.flush() == bad.flushing) << bad.settings[0].name;
  }
}

TEST(J2kCodestream, TilesThatBreakTheirProfileAreNoted) {
  // Profile 0 allows code blocks of 32 or 64 a side, so 16 breaks it while profile 1 takes it.
  // Breaking a profile does not stop the coding; it is only recorded in `format.profile`.
  for (const auto& [profile, side, expected] :
       {std::tuple(0, 32, kProfile0), {0, 16, kProfileBroken}, {1, 16, kProfile1}}) {
    Encoding encoding(recipePicture(),
                      {"profile", {{"Rsiz", {profile * 1.0}}, {"SPcod_XYBlock", {side * 1.0, side * 1.0}}}});
    // Byte 5 is the low byte of the capability field in the SIZ segment, where 1 stands for
    // profile 0 and 2 for profile 1. It keeps the profile asked for even when the tiles break it.
    EXPECT_EQ(segmentsOf(encoding.run(), kSiz)[0][5], profile + 1);
    EXPECT_EQ(encoding.codestream->format.profile, expected);
  }
}

TEST(J2kCodestream, AnswersForItsGeometry) {
  const auto create = [](CodestreamHandle& handle, const std::vector<Setting>& settings) {
    J2kParamTree tree;
    // The second component is subsampled by 2 in rows and 3 in columns, so the expected values
    // below differ along the two axes and a mix-up of the two shows.
    applySettings(tree,
                  {{"Csiz", {2}}, {"Ssiz_value", {8}}, {"Ssiz_signe", {0}}, {"XYRsiz", {1, 1}}, {"XYRsiz", {2, 3}, 1}});
    applySettings(tree, settings);
    return j2kCreateCodestreamOutput(handle, tree, {});
  };
  CodestreamHandle handle;
  // Tile indices have 16 bits and 65535 tiles are the most allowed. Tiles of one sample make 256 *
  // 256 = 65536, one too many, and 255 * 257 = 65535, which just fits.
  EXPECT_EQ(create(handle, {{"XYsiz", {256, 256}}, {"XYOsiz", {0, 0}}, {"XYTOsiz", {0, 0}}, {"XYTsiz", {1, 1}}}),
            ERR_J2K_OPTIONS);
  EXPECT_EQ(create(handle, {{"XYsiz", {255, 257}}, {"XYOsiz", {0, 0}}, {"XYTOsiz", {0, 0}}, {"XYTsiz", {1, 1}}}),
            SUCCESS);
  ASSERT_EQ(create(handle, {{"XYsiz", {200, 300}},
                            {"XYOsiz", {0, 1}},
                            {"XYTOsiz", {0, 0}},
                            {"XYTsiz", {128, 128}},
                            {"SRG_O", {0.5, 0.25}}}),
            SUCCESS);
  EXPECT_EQ(j2kGetTileGrid(*handle), (Rect{{0, 2}, {0, 3}}));
  EXPECT_EQ(j2kGetComponentRegion(*handle, 1), (Rect{{0, 100}, {1, 99}}));
  // Tile {1, 2} covers canvas rows 128 to 200 and columns 256 to 300. Divided by 2 and 3 and
  // rounded up, that is rows 64 to 100 and columns 86 to 100, hence lengths 36 and 14.
  EXPECT_EQ(j2kGetTileRegion(*handle, {1, 2}, 1), (Rect{{64, 36}, {86, 14}}));
  // Goes from component to canvas and clips to the image: rows 90 to 110 become 180 to 220, cut at
  // 200, and columns 0 to 5 become 0 to 15, of which column 0 lies before the image origin.
  EXPECT_EQ(j2kMapCanvasRect(*handle, 1, {{90, 20}, {0, 5}}), (Rect{{180, 20}, {1, 14}}));
  // Row 64 * 2 = 128 is the first of tile row 1, and column 42 * 3 = 126 is still in tile column
  // 0. Row 100 in the next check is just past the component's last row, so no tile is found.
  EXPECT_EQ(j2kFindTileAtPoint(*handle, 1, {64, 42}), (Pair{1, 0}));
  EXPECT_EQ(j2kFindTileAtPoint(*handle, 1, {100, 42}), std::nullopt);
  EXPECT_EQ(j2kGetRegistrationOffset(*handle, 1, {4, 8}), (Pair{2, 2}));
  EXPECT_THAT(j2kCreateComponentRegions(*handle, {{89, 21}, {1, 5}}),
              ElementsAre(Rect{{89, 21}, {1, 5}}, Rect{{45, 10}, {1, 1}}));

  // This view swaps the axes and then negates the rows. Columns 1 to 99 of the component become
  // rows -99 to -1, and the three tile columns become tile rows -2 to 0. The point {-43, 64} is
  // column 43 and row 64, so canvas column 129 and row 128, both in the second tile along their
  // axis.
  handle->view = {true, true, false};
  EXPECT_EQ(j2kGetTileGrid(*handle), (Rect{{-2, 3}, {0, 2}}));
  EXPECT_EQ(j2kGetComponentRegion(*handle, 1), (Rect{{-99, 99}, {0, 100}}));
  EXPECT_EQ(j2kFindTileAtPoint(*handle, 1, {-43, 64}), (Pair{-1, 1}));
}

TEST(J2kCodestream, ASlotTellsWhetherItsPrecinctHasPacketsLeft) {
  Encoding encoding(recipePicture(), {"slots", {{"SPcod_Precincts", {16, 16}}, {"SGcod_Layers", {2}}}, {{}, {}}});
  ASSERT_EQ(encoding.code(), SUCCESS);
  J2kTile& tile = *encoding.codestream->tiles[0].tile;
  J2kResolution& resolution = tile.components[1].resolutions[4];
  // Counts the packets that the sequencer would still give for one precinct. Marking before the
  // walk and rewinding after it leaves the sequencer where it was, so the lambda can be called
  // repeatedly between changes to the slots.
  const auto packetsOf = [&](Coord index) {
    int packets = 0;
    int32_t status = SUCCESS;
    j2kMarkSequencer(tile.sequencer);
    while (const std::optional<Packet> packet = j2kNextPacket(tile, 1, status)) {
      packets += packet->resolution == &resolution && packet->precinct == index;
      j2kCountPacket(tile, *packet);
    }
    j2kRewindSequencer(tile.sequencer);
    return packets;
  };
  ASSERT_NE(j2kSlotPrecinct(resolution, 0), nullptr);
  EXPECT_FALSE(j2kSlotDone(resolution, 0));
  // One packet for each of the two layers. After the precinct is marked done, the sequencer must
  // pass over both, while the neighbour at index 1 keeps its two.
  EXPECT_EQ(packetsOf(0), 2);
  j2kMarkPrecinctDone(*j2kSlotPrecinct(resolution, 0));
  EXPECT_TRUE(j2kSlotDone(resolution, 0));
  EXPECT_EQ(packetsOf(0), 0);
  EXPECT_EQ(packetsOf(1), 2);

  // A released slot gives no precinct until it is cleared, and a dropped one is made afresh when it is asked for.
  j2kReleaseSlot(resolution, 1);
  EXPECT_TRUE(j2kSlotDone(resolution, 1));
  EXPECT_EQ(j2kGetPrecinct(resolution, 1), nullptr);
  j2kClearSlot(resolution, 1);
  EXPECT_FALSE(j2kSlotDone(resolution, 1));
  EXPECT_NE(j2kGetPrecinct(resolution, 1), nullptr);
  j2kDropSlot(resolution, 2);
  EXPECT_EQ(j2kSlotPrecinct(resolution, 2), nullptr);
  EXPECT_NE(j2kGetPrecinct(resolution, 2), nullptr);
  EXPECT_EQ(j2kSlotPrecinct(resolution, 2)->blocksToCome, 3);

  // One that had an identifier comes back finished.
  j2kGetPrecinct(resolution, 3)->identifier = 3;
  j2kReleaseSlot(resolution, 3);
  const J2kPrecinct* again = j2kGetPrecinct(resolution, 3);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->finished && again->identifier == 3);
  EXPECT_TRUE(j2kSlotDone(resolution, 3));
}

TEST(J2kCodestream, ANewSequencerStartsFromTheTilesFirstPacket) {
  Encoding encoding(recipePicture(),
                    {"sequencer", {{"SPcod_Precincts", {16, 16}}, {"SGcod_Porder", {kRPCL}}, {"SGcod_Layers", {2}}}});
  ASSERT_EQ(encoding.code(), SUCCESS);
  J2kTile& tile = *encoding.codestream->tiles[0].tile;
  const auto walk = [&](int count) {
    std::vector<std::pair<const J2kResolution*, Coord>> packets;
    int32_t status = SUCCESS;
    // A negative count does not reach zero within the tile, so walk(-1) runs until the sequencer
    // has no more packets. With walk(10) the count hits zero after ten, and no eleventh packet is
    // requested.
    while (const std::optional<Packet> packet = count-- != 0 ? j2kNextPacket(tile, 1, status) : std::nullopt) {
      packets.emplace_back(packet->resolution, packet->precinct);
      j2kCountPacket(tile, *packet);
    }
    return packets;
  };
  j2kMarkSequencer(tile.sequencer);
  const auto all = walk(-1);
  j2kRewindSequencer(tile.sequencer);
  // Leaves the tile's sequencer ten packets in. A new sequencer that took over this position,
  // instead of starting at the first packet, would then give a shorter list than `all`.
  EXPECT_THAT(walk(10), SizeIs(10));

  J2kSequencer fresh;
  ASSERT_EQ(j2kCreateTileSequencer(fresh, tile), SUCCESS);
  EXPECT_EQ(fresh.state.packetsDone, 0);
  std::swap(tile.sequencer, fresh);
  EXPECT_EQ(walk(-1), all);
  // Two layers give each precinct of the tile two packets, so `all` is known to be the complete
  // sequence and not just one that both walks cut short alike.
  EXPECT_EQ(std::ssize(all), 2 * tile.precincts);
}

// Against a plain set, with indices that join runs from either side and fill the gaps between them.
TEST(J2kCodestream, IndexRunsHoldWhatWasAdded) {
  std::mt19937 random(3);
  for (int round = 0; round < 20; ++round) {
    std::vector<Coord> order(50);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    // Keeps 10 to 49 of the 50 shuffled indices, so at least one is missing in every round and
    // there is something that holds() must deny.
    order.resize(10 + random() % 40);
    IndexRuns runs;
    std::set<Coord> added;
    for (const Coord index : order) {
      runs.add(index);
      added.insert(index);
    }
    // Starts one below the smallest index and ends one above the largest, to cover the outer edges
    // of the first and last run.
    for (Coord index = -1; index <= 50; ++index) ASSERT_EQ(runs.holds(index), added.contains(index)) << round;
    // The comparison is strict: runs must be in ascending order, and one that ends where the next
    // begins should have been joined with it.
    for (size_t i = 1; i < runs.runs.size(); ++i) ASSERT_LT(runs.runs[i - 1].end(), runs.runs[i].first) << round;
  }
}

TEST(J2kSettings, TileGeometryGivesUpOffsetsThatLeaveSlivers) {
  struct Case {
    TileGeometry given, expected;
  };
  // Taken by value because j2kSetTileGeometry sets `reset` in the geometry handed to it, besides
  // writing the offsets and tile size to the parameters. In the first case only the horizontal
  // tile offset is given up, as 20 lies beyond the image offset of 9, while the vertical 4 does
  // not and stays.
  for (Case known :
       {Case{{{9, 9}, {64, 64}, {4, 20}}, {{9, 9}, {64, 64}, {4, 0}}},
        Case{{{9, 9}, {8, 64}, {4, 4}}, {{}, {32, 64}, {}, true}},
        Case{{{40, 0}, {64, 64}, {}}, {{}, {64, 64}, {}, true}}, Case{{{9, 9}, {90, 64}, {}}, {{}, {90, 64}, {}}}}) {
    J2kParamTree tree;
    j2kSetTileGeometry({100, 100}, known.given, tree.root());
    EXPECT_EQ(j2kParamGetPair(tree.root(), "XYOsiz"), known.expected.imageOffset);
    EXPECT_EQ(j2kParamGetPair(tree.root(), "XYTsiz"), known.expected.tileSize);
    EXPECT_EQ(j2kParamGetPair(tree.root(), "XYTOsiz"), known.expected.tileOffset);
    EXPECT_EQ(known.given.reset, known.expected.reset);
  }
}

}  // namespace
}  // namespace vexo::test
