#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "j2k/fixtures.h"
#include "j2k/params/segments.h"
#include "j2k/recipes.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using namespace j2k;

// By tile, component, resolution, orientation, and the block's first row and column.
using Blocks = std::map<std::array<Coord, 6>, Bytes>;

Blocks::key_type keyOf(const J2kBand& band, const Rect& block) {
  const J2kTileComponent& component = *band.resolution->component;
  return {component.tile->index, component.index,  band.resolution->level,
          band.orientation,      block.rows.first, block.columns.first};
}

// What the block coder has left in the precincts, before the flush.
Blocks codedBlocks(const J2kCodestream& codestream) {
  constexpr size_t kPassRecordBytes = 4;  // a slope and a length, before the passes' bytes
  Blocks blocks;
  for (const J2kSlotStats& stats : codestream.statistics) {
    for (const J2kPrecinct* precinct : stats.complete) {
      for (size_t b = 0; b < precinct->bands.size(); ++b) {
        const J2kBand& band = precinct->resolution->bands[b];
        const Rect& grid = precinct->bands[b].blockGrid;
        for (Coord i = 0; i < grid.area(); ++i) {
          const J2kTagLeaf& leaf = precinct->bands[b].tree.leaves[i];
          Bytes& bytes = blocks[keyOf(band, intersection(band.blocks.cell(grid.pointAt(i)), band.rect))];
          ChainReader(leaf.chain).take(leaf.chain.size, [&](auto run) {
            bytes.insert(bytes.end(), run.begin(), run.end());
          });
          bytes.erase(bytes.begin(), bytes.begin() + kPassRecordBytes * leaf.recorded);
        }
      }
    }
  }
  return blocks;
}

int32_t readTile(J2kTile& tile, Blocks& blocks) {
  for (int c = 0; c < j2kTileComponentCount(tile); ++c) {
    for (J2kResolution* at = j2kTopResolution(j2kGetTileComponent(tile, c)); at; at = j2kLowerResolution(*at)) {
      for (J2kBand& band : at->bands) {
        const Rect grid = j2kBandBlockGrid(band);
        for (Coord i = 0; i < grid.area(); ++i) {
          J2kCodeBlock* block = nullptr;
          if (const int32_t code = j2kOpenBlock(band, grid.pointAt(i), block); code != SUCCESS) return code;
          blocks[keyOf(band, block->region)] = block->bytes;
          j2kCloseBlock(band, *block);
        }
      }
    }
  }
  return SUCCESS;
}

class Reading {
 public:
  explicit Reading(Bytes stream) : stream_(std::move(stream)) {
    status = j2kCreateCodestreamInput(codestream, stream_);
  }

  // Takes the tiles from the last to the first, so that tile-parts have to wait for their tiles.
  Reading& run() {
    const Rect grid = status == SUCCESS ? j2kGetTileGrid(*codestream) : Rect{};
    for (Coord i = grid.area() - 1; i >= 0 && status == SUCCESS; --i) {
      J2kTile* tile = nullptr;
      status = j2kOpenTile(*codestream, grid.pointAt(i), tile);
      if (status == SUCCESS) status = readTile(*tile, blocks);
      if (status == SUCCESS) j2kCloseTile(*tile);
    }
    return *this;
  }

  CodestreamHandle codestream;
  int32_t status = SUCCESS;
  Blocks blocks;

 private:
  Bytes stream_;
};

Bytes mainHeaderOf(J2kCodestream& codestream) {
  Bytes header(1000);
  J2kOutput output(header);
  j2kParamReset(j2kParamClusterOf(codestream.params, "TLM"), "TLM_Index");
  header.resize(j2kParamWriteSegments(codestream.params, output, kMainHeader, 0));
  return header;
}

// How many of the blocks are whole. Each must be the start of its coded bytes.
size_t countWhole(const Blocks& read, const Blocks& coded) {
  size_t whole = 0;
  for (const auto& [key, bytes] : read) {
    const Bytes& all = coded.at(key);
    EXPECT_TRUE(bytes.size() <= all.size() && std::equal(bytes.begin(), bytes.end(), all.begin()));
    whole += bytes.size() == all.size() ? 1 : 0;
  }
  return whole;
}

size_t offsetOf(const Bytes& stream, std::string_view hex) {
  const Bytes wanted = fromHex(hex);
  return std::search(stream.begin(), stream.end(), wanted.begin(), wanted.end()) - stream.begin();
}

struct Coded {
  Blocks blocks;
  Bytes stream;
};

Coded layered(const std::vector<Setting>& more) {
  Recipe recipe{
      "layered", {{"SPcod_DecompLevels", {2}}, {"SPcod_Precincts", {16, 16}}, {"SGcod_Layers", {2}}}, {{5000}, {}}};
  recipe.settings.insert(recipe.settings.end(), more.begin(), more.end());
  Encoding encoding(recipePicture(), recipe);
  EXPECT_EQ(encoding.code(), SUCCESS);
  Blocks blocks = codedBlocks(*encoding.codestream);
  EXPECT_EQ(encoding.flush(), SUCCESS);
  return {std::move(blocks), encoding.bytes()};
}

TEST(J2kReading, EveryOptionComesBackWithItsParametersAndBlocks) {
  const Picture picture = recipePicture();
  for (const Recipe& recipe : losslessRecipes()) {
    SCOPED_TRACE(recipe.name);
    Encoding encoding(picture, recipe);
    ASSERT_EQ(encoding.code(), SUCCESS);
    const Blocks coded = codedBlocks(*encoding.codestream);
    ASSERT_EQ(encoding.flush(), SUCCESS);

    Reading reading(encoding.bytes());
    j2kSetFussy(*reading.codestream);
    ASSERT_EQ(reading.run().status, SUCCESS);
    EXPECT_TRUE(reading.blocks == coded);
    EXPECT_EQ(mainHeaderOf(*reading.codestream), mainHeaderOf(*encoding.codestream));
    EXPECT_EQ(j2kGetTotalBytes(*reading.codestream), j2kGetTotalBytes(*encoding.codestream) - kMarkerBytes);
    EXPECT_EQ(reading.codestream->buffers.inUse, 0u);
  }
}

// Encoders may differ in how they end a codeword, and rarely in where a carry lands, but in nothing else.
TEST(J2kReading, AnIndependentEncodersBlocksAreOurs) {
  const Picture picture = recipePicture();
  const ScratchDir dir;
  dir.write("in.ppm", toPnm(picture));
  dir.run("opj_compress -i in.ppm -o out.j2k -n 3 -r 20,1 -p RPCL -c [16,16] -SOP -EPH -PLT -TP R");
  Reading theirs(dir.read("out.j2k"));
  ASSERT_EQ(theirs.run().status, SUCCESS);

  const Blocks ours = layered({{"SPcod_Precincts", {8, 8}, 1}, {"SPcod_Precincts", {4, 4}, 2}}).blocks;
  ASSERT_EQ(theirs.blocks.size(), ours.size());
  size_t compared = 0, equal = 0;
  for (const auto& [key, bytes] : ours) {
    const size_t common = std::max<size_t>(std::min(bytes.size(), theirs.blocks.at(key).size()), 2) - 2;
    compared += common;
    equal += std::mismatch(bytes.begin(), bytes.begin() + common, theirs.blocks.at(key).begin()).first - bytes.begin();
  }
  EXPECT_GT(compared, 5000u);
  EXPECT_GT(equal, compared * 99 / 100);
}

// A view changes the order in which the blocks are asked for, and each must still be handed out once.
TEST(J2kReading, EveryViewDeliversEveryBlock) {
  const Coded coded = layered({{"SPcod_XYBlock", {4, 8}}});
  for (int flags = 0; flags < 8; ++flags) {
    Reading reading(coded.stream);
    reading.codestream->view = {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
    ASSERT_EQ(reading.run().status, SUCCESS) << flags;
    EXPECT_TRUE(reading.blocks == coded.blocks) << flags;
    EXPECT_EQ(reading.codestream->buffers.inUse, 0u) << flags;
  }
}

TEST(J2kReading, ARestrictionDeliversOnlyWhatItNeeds) {
  for (const double withLengths : {0, 1}) {
    Coded coded = layered({{"Lzwlt", {withLengths}}});
    // With their lengths known, the packets of the first component are not even parsed.
    if (withLengths != 0) std::fill_n(&coded.stream[offsetOf(coded.stream, "FF93") + 2], 6, 0xFE);
    Reading reading(coded.stream);
    ASSERT_EQ(j2kRestrictInput(*reading.codestream, 1, 1, 1, 0, Rect{{0, 32}, {40, 2}}), SUCCESS);
    ASSERT_EQ(reading.run().status, SUCCESS);
    EXPECT_EQ(countWhole(reading.blocks, coded.blocks), reading.blocks.size());
    // The filters reach from the region's rows 0 to 7 of a band into the second of its blocks of 8 x 8.
    EXPECT_EQ(reading.blocks.size(), 1u + 3 * 2);
    for (const auto& [key, bytes] : reading.blocks) EXPECT_TRUE(key[1] == 1 && key[2] < 2);
  }
  const Coded coded = layered({});
  Reading first(coded.stream);
  EXPECT_EQ(j2kGetDecompLevels(*first.codestream), 2);
  EXPECT_EQ(j2kGetComponentPrecision(*first.codestream, 2), 8);
  EXPECT_FALSE(j2kGetComponentSigned(*first.codestream, 2));
  j2kRestrictInput(*first.codestream, 0, 0, 0, 1, std::nullopt);
  EXPECT_LT(countWhole(first.run().blocks, coded.blocks), coded.blocks.size() / 2);
  EXPECT_EQ(j2kGetLayerCount(*first.codestream), 2);
}

// Those of the other components are passed over by their lengths, and wait until coded data press on their records.
TEST(J2kReading, PrecinctsPassedOverAreLetGoWhenTheCodedDataOutgrowTheirLimit) {
  const Coded coded = layered({{"Lzwlt", {1}}, {"SGcod_Porder", {kRPCL}}});
  const auto read = [&](size_t limit) {
    Reading reading(coded.stream);
    j2kCodeBufferPoolRaiseLimit(reading.codestream->buffers, limit);
    EXPECT_EQ(j2kRestrictInput(*reading.codestream, 1, 1, 0, 0, std::nullopt), SUCCESS);
    EXPECT_EQ(reading.run().status, SUCCESS);
    return std::pair(reading.blocks, j2kPoolStatistic(*reading.codestream, PoolStatistic::precinctRecords));
  };
  const auto [pressed, fewer] = read(0);
  const auto [roomy, more] = read(SIZE_MAX / 2);
  EXPECT_EQ(countWhole(pressed, coded.blocks), pressed.size());
  EXPECT_TRUE(pressed == roomy);
  EXPECT_LT(fewer, more);
}

TEST(J2kReading, APersistentTileCanBeReadAgainUnderAnotherRestriction) {
  const Coded coded = layered({{"XYTsiz", {40, 50}}, {"Lzwlt", {1}}, {"SPcod_XYBlock", {4, 8}, 0, 1}});
  Reading once(coded.stream), kept(coded.stream);
  ASSERT_EQ(once.run().status, SUCCESS);
  EXPECT_EQ(once.run().status, ERR_J2K_INTERNAL);

  j2kSetPersistent(*kept.codestream);
  ASSERT_EQ(j2kRestrictInput(*kept.codestream, 1, 1, 1, 1, Rect{{0, 10}, {45, 10}}), SUCCESS);
  ASSERT_EQ(kept.run().status, SUCCESS);
  EXPECT_LT(kept.blocks.size(), coded.blocks.size() / 4);
  EXPECT_EQ(kept.codestream->buffers.inUse, 0u);
  for (const TileSlot& slot : kept.codestream->tiles) {  // each is laid out afresh when it is opened again
    EXPECT_TRUE(!slot.tile || (slot.tile->components.empty() && slot.tile->sequencer.state.layersDone.empty()));
  }
  ASSERT_EQ(j2kRestrictInput(*kept.codestream, 0, 0, 0, 0, std::nullopt), SUCCESS);
  ASSERT_EQ(kept.run().status, SUCCESS);
  EXPECT_TRUE(kept.blocks == coded.blocks);
}

TEST(J2kReading, TlmLeadsStraightToATileUnlessItIsWrong) {
  for (const auto& [tileBytes, wideLengths] : {std::pair(0, 1), {1, 0}, {2, 1}}) {
    SCOPED_TRACE(tileBytes);
    const Coded coded = layered({{"XYTsiz", {40, 50}},
                                 {"TLM_Index", {0}},
                                 {"TLM_NumOfTileParts", {4}},
                                 {"TLM_ST_Size", {tileBytes * 1.0}},
                                 {"TLM_SP_Size", {wideLengths * 1.0}}});
    const auto partsReadForTheLastTile = [&](const Bytes& stream) {
      Reading reading(stream);
      J2kTile* tile = nullptr;
      EXPECT_EQ(j2kOpenTile(*reading.codestream, {1, 1}, tile), SUCCESS);
      const int parts = j2kGetTilePartCount(*reading.codestream);
      EXPECT_TRUE(reading.run().blocks == coded.blocks);
      return parts;
    };
    EXPECT_EQ(partsReadForTheLastTile(coded.stream), 1);

    Bytes wrong = coded.stream;
    ++wrong[offsetOf(wrong, "FF90 000A") - 1];  // the last entry's length
    EXPECT_EQ(partsReadForTheLastTile(wrong), 4);
  }
}

TEST(J2kReading, ACutStreamGivesThePacketsBeforeTheCut) {
  const Coded coded = layered({});
  size_t before = 0;
  for (size_t size = 200; size < coded.stream.size(); size += 997) {
    Reading reading(Bytes(coded.stream.begin(), coded.stream.begin() + size));
    ASSERT_EQ(reading.run().status, SUCCESS);
    EXPECT_LE(before, countWhole(reading.blocks, coded.blocks));
    before = countWhole(reading.blocks, coded.blocks);
  }
  EXPECT_GT(before, coded.blocks.size() / 2);
}

TEST(J2kReading, OnlyAResilientReadingGoesOnAfterALostPacket) {
  Coded coded = layered({{"Scod_SOP", {1}}, {"Scod_EPH", {1}}});
  Bytes& stream = coded.stream;
  std::fill(&stream[offsetOf(stream, "FF91 0004 0005")], &stream[offsetOf(stream, "FF91 0004 0007")], 0x55);
  EXPECT_EQ(Reading(stream).run().status, ERR_J2K_INTERNAL);

  Reading strict(stream), resilient(stream);
  strict.codestream->input->expectSop = true;
  EXPECT_EQ(strict.run().status, ERR_J2K_MARKER);
  j2kSetResilient(*resilient.codestream, true);
  ASSERT_EQ(resilient.run().status, SUCCESS);
  EXPECT_EQ(countWhole(resilient.blocks, coded.blocks), coded.blocks.size() - 1 - 3);  // LL, then HL, LH, HH
}

TEST(J2kReading, PackedPacketHeadersAreFoundInEitherHeader) {
  const Coded coded = layered({{"Scod_SOP", {1}}, {"Scod_EPH", {1}}});
  const auto sot = coded.stream.begin() + offsetOf(coded.stream, "FF90");
  Bytes headers, bodies;
  bool inHeader = false;
  for (auto at = sot + kSotBytes; at != coded.stream.end(); ++at) {
    (inHeader ? headers : bodies).push_back(*at);
    if (loadBig<uint16_t>(&at[-5]) == kSop || loadBig<uint16_t>(&at[-1]) == kEph) inHeader = !inHeader;
  }
  for (const Marker marker : {kPpm, kPpt}) {
    Bytes stream(coded.stream.size() + 14);
    J2kOutput output(stream);
    output.put({coded.stream.begin(), sot});
    const Bytes toTheEnd = fromHex("FF90 000A 0000 00000000 00 01");
    if (marker == kPpt) output.put(toTheEnd);
    // The segments' numbers give their order.
    output.putSegment(marker, [&] {
      output.put(1, 1);
      output.put(std::span(headers).subspan(100));
    });
    output.putSegment(marker, [&] {
      output.put(0, 1);
      if (marker == kPpm) output.put(std::ssize(headers), 4);
      output.put(std::span(headers).first(100));
    });
    if (marker == kPpm) output.put(toTheEnd);
    output.put(bodies);
    stream.resize(output.size());
    EXPECT_TRUE(Reading(stream).run().blocks == coded.blocks) << marker;
  }
}

TEST(J2kReading, DamagedHeadersAreRefused) {
  const Bytes good = Encoding(photoPicture(20, 20, 1), {}).run();
  struct Case {
    const char* marker;
    int offset;
    uint8_t value;
    int32_t code;
  };
  for (const Case& bad : {
           Case{"FF4F", 1, 0x50, ERR_J2K_NO_SOC}, Case{"FF51", 5, 3, ERR_J2K_MARKER},       // Rsiz
           Case{"FF51", 6, 0x80, ERR_J2K_MARKER}, Case{"FF51", 39, 0, ERR_J2K_MARKER},      // Xsiz, Csiz
           Case{"FF51", 40, 38, ERR_J2K_MARKER}, Case{"FF51", 41, 0, ERR_J2K_MARKER},       // depth, factor
           Case{"FF52", 4, 8, ERR_J2K_MARKER}, Case{"FF52", 5, 5, ERR_J2K_MARKER},          // anchor, order
           Case{"FF52", 7, 0, ERR_J2K_MARKER}, Case{"FF52", 9, 33, ERR_J2K_MARKER},         // layers, levels
           Case{"FF52", 10, 5, ERR_J2K_MARKER}, Case{"FF52", 13, 2, ERR_J2K_MARKER},        // block, kernel
           Case{"FF52", 9, 6, ERR_J2K_OPTIONS}, Case{"FF52", 8, 1, ERR_J2K_OPTIONS},        // bands, colours
           Case{"FF5C", 0, 0x7F, ERR_J2K_INTERNAL}, Case{"FF5C", 4, 0x43, ERR_J2K_MARKER},  // no marker, style
           Case{"FF90", 5, 1, ERR_J2K_OPTIONS}, Case{"FF90", 10, 1, ERR_J2K_OPTIONS},       // Isot, TPsot
       }) {
    Bytes stream = good;
    stream[offsetOf(good, bad.marker) + bad.offset] = bad.value;
    EXPECT_EQ(Reading(stream).run().status, bad.code) << bad.marker << " + " << bad.offset;
  }
}

// A few hundred bytes can declare a tile of 2^24 precincts, whose records would take gigabytes. A tile that is cut
// short may still have a moderate number more than its bytes.
TEST(J2kReading, ATileIsRefusedWhenItsBytesCannotHoldItsPrecincts) {
  const Bytes good =
      Encoding(photoPicture(20, 20, 1), {"tiny", {{"SPcod_DecompLevels", {0}}, {"SPcod_Precincts", {1, 1}}}}).run();
  for (const auto& [side, code] : {std::pair{256, SUCCESS}, std::pair{4096, ERR_J2K_OPTIONS}}) {
    Bytes stream = good;
    const size_t siz = offsetOf(good, "FF51");
    for (const int field : {6, 10, 22, 26}) storeBig<uint32_t>(&stream[siz + field], side);  // image and tile sizes
    Reading reading(stream);
    J2kTile* tile = nullptr;
    ASSERT_EQ(reading.status, SUCCESS);
    EXPECT_EQ(j2kOpenTile(*reading.codestream, {0, 0}, tile), code) << side;
    if (tile) {
      EXPECT_EQ(readTile(*tile, reading.blocks), SUCCESS);
    }
  }
}

constexpr uint32_t kSmallestBlockSide = 4;

// Some eighty bytes: one tile of side x side samples of one component, in the smallest blocks, all in one precinct,
// and the tile's one packet.
Bytes declaringStream(uint32_t side, std::string_view packet) {
  Bytes stream = fromHex(
      "FF4F"
      "FF51 0029 0000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 0001 07 01 01"
      "FF52 000C 00 00 0001 00 00 00 00 00 01"  // no levels, blocks of 4 x 4, the reversible filter
      "FF5C 0004 40 40"                         // not quantised, for 8 bits
      "FF90 000A 0000 0000000F 00 01 FF93" +
      std::string(packet) + "FFD9");
  constexpr size_t kSiz = 2;
  for (const int field : {6, 10, 22, 26}) storeBig<uint32_t>(&stream[kSiz + field], side);  // image and tile sizes
  return stream;
}

// A packet header of one bit may stand for every block of a precinct, and there may be 2^24 of them.
TEST(J2kReading, WhatATileHoldsGrowsWithItsBytesAndNotWithTheBlocksItDeclares) {
  constexpr int64_t kBudget = 1 << 16;  // far less than a byte for each block
  // The packet is empty, or the root of its inclusion tree puts every block after the layer.
  for (const auto& [side, packet] : {std::pair{16384u, "00"}, {2048u, "80"}}) {
    SCOPED_TRACE(side);
    const InjectedFault budget(Fault::budget, kBudget);
    Reading reading(declaringStream(side, packet));
    J2kTile* tile = nullptr;
    ASSERT_EQ(j2kOpenTile(*reading.codestream, {0, 0}, tile), SUCCESS);
    J2kBand& band = j2kTopResolution(j2kGetTileComponent(*tile, 0))->bands[0];
    const Rect grid = j2kBandBlockGrid(band);
    ASSERT_EQ(grid.area(), Coord{side / kSmallestBlockSide} * (side / kSmallestBlockSide));
    for (const Pair corner : {grid.origin(), Pair{grid.rows.end() - 1, grid.columns.end() - 1}}) {
      J2kCodeBlock* block = nullptr;
      ASSERT_EQ(j2kOpenBlock(band, corner, block), SUCCESS);
      EXPECT_TRUE(block->passes.empty() && block->bytes.empty());
      j2kCloseBlock(band, *block);
      EXPECT_EQ(j2kOpenBlock(band, corner, block), ERR_J2K_INTERNAL) << "a block is handed out once";
    }
    j2kCloseTile(*tile);
    EXPECT_FALSE(budget.struck());
  }
}

}  // namespace
}  // namespace vexo::test
