/*
 * Checks the entropy coder from single decisions up to whole code blocks, and the byte containers
 * beneath it. Coded segments are judged by a small, slow decoder written here, so encoder and
 * check share no code. Block encoding is compared between plain and vector kernels, and between
 * blocks coded alone and in pairs. The random generators have fixed seeds, so a reported round can
 * be repeated. The last tests pin down slopes, header bits and buffer chains with numbers worked
 * out by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <random>

#include "j2k/blocks/block_encoder.h"
#include "j2k/blocks/tag_tree.h"
#include "j2k/fixtures.h"

namespace vexo::test {
namespace {

using namespace j2k;
using testing::ElementsAre;

// The decoder of T.800 Figures C.15 to C.20, and the raw one of D.6.
class NaiveDecoder {
 public:
  // Contexts not named here start in state 0. A raw segment needs no priming: with ct_ at 0, the
  // first rawBit fetches a byte.
  NaiveDecoder(std::span<const uint8_t> bytes, bool raw) : bytes_(bytes), raw_(raw) {
    states_[0] = 4;
    states_[kRunContext] = 3;
    states_[kUniformContext] = 46;
    if (raw) return;
    c_ = byteAt(0) << 16;
    byteIn();
    c_ <<= 7;
    ct_ -= 7;
  }

  int decode(int context) {
    if (raw_) return rawBit();
    int &state = states_[context], &mps = mps_[context];
    const uint32_t qe = kQe[state];
    a_ -= qe;
    // The interval is split into qe and the rest, and the likely decision gets the larger part. At
    // the start a_ is 0x8000 and qe 0x5601, which leaves 0x29FF; that is less than qe, so here the
    // lower part means the likely decision.
    const bool lower = c_ >> 16 < qe, likely = lower == (a_ < qe);
    const int decision = likely ? mps : 1 - mps;
    if (lower) a_ = qe;
    if (!lower) c_ -= qe << 16;
    if (a_ >= 0x8000) return decision;
    // These states are close to even odds, so a miss swaps which decision counts as likely. The
    // test needs the old state and must come before the state moves on.
    if (!likely && (state == 0 || state == 6 || state == 14)) mps = decision;
    state = likely ? afterMps(state) : kAfterLps[state];
    // Doubles the interval until it is at least 0x8000 again. A byte is fetched before the shift
    // that would need its bits.
    for (; a_ < 0x8000; a_ <<= 1, c_ <<= 1, --ct_) {
      if (ct_ == 0) byteIn();
    }
    return decision;
  }

 private:
  static constexpr uint16_t kQe[] = {0x5601, 0x3401, 0x1801, 0x0AC1, 0x0521, 0x0221, 0x5601, 0x5401, 0x4801, 0x3801,
                                     0x3001, 0x2401, 0x1C01, 0x1601, 0x5601, 0x5401, 0x5101, 0x4801, 0x3801, 0x3401,
                                     0x3001, 0x2801, 0x2401, 0x2201, 0x1C01, 0x1801, 0x1601, 0x1401, 0x1201, 0x1101,
                                     0x0AC1, 0x09C1, 0x08A1, 0x0521, 0x0441, 0x02A1, 0x0221, 0x0141, 0x0111, 0x0085,
                                     0x0049, 0x0025, 0x0015, 0x0009, 0x0005, 0x0001, 0x5601};
  static constexpr uint8_t kAfterLps[] = {1,  6,  9,  12, 29, 33, 6,  14, 14, 14, 17, 18, 20, 21, 14, 14,
                                          15, 16, 17, 18, 19, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                          30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46};

  // A likely decision moves to the next state, apart from two jumps and the last two states, which
  // stay put. State 46 also follows itself in kAfterLps, so the uniform context never adapts.
  static int afterMps(int state) { return state == 5 ? 38 : state == 13 ? 29 : state >= 45 ? state : state + 1; }

  // Past the end the segment reads as 0xFF, which is how a truncated segment is meant to be
  // continued.
  uint32_t byteAt(size_t at) const { return at < bytes_.size() ? bytes_[at] : 0xFF; }

  // After 0xFF the next byte brings only 7 new bits and is shifted one further, so that its top
  // bit lands on a possible carry. If that byte is above 0x8F it belongs to a marker: at_ stays
  // where it is and ones are supplied from then on.
  void byteIn() {
    const bool stuffed = byteAt(at_) == 0xFF, ended = stuffed && byteAt(at_ + 1) > 0x8F;
    c_ += ended ? 0xFF00 : byteAt(++at_) << (stuffed ? 9 : 8);
    ct_ = stuffed && !ended ? 7 : 8;
  }

  int rawBit() {
    if (ct_ == 0) {
      // This looks at the previous byte, so it must run before c_ is replaced. After 0xFF the top
      // bit is stuffing and is skipped.
      ct_ = c_ == 0xFF ? 7 : 8;
      c_ = byteAt(at_++);
    }
    return static_cast<int>(c_ >> --ct_ & 1);
  }

  std::span<const uint8_t> bytes_;
  bool raw_;
  size_t at_ = 0;
  // In raw mode c_ is just the current byte, ct_ counts its unread bits and a_ is not used.
  uint32_t a_ = 0x8000, c_ = 0;
  int ct_ = 0;
  std::array<int, kUniformContext + 1> states_{}, mps_{};
};

// A symbol is twice its context plus the decision, so 37 is decision 1 in context 18. The decoder
// is captured by reference because each symbol depends on the state left by the one before.
bool decodes(std::span<const uint8_t> bytes, bool raw, std::span<const Symbol> symbols) {
  NaiveDecoder decoder(bytes, raw);
  return std::all_of(symbols.begin(), symbols.end(),
                     [&](Symbol symbol) { return decoder.decode(symbol / 2) == symbol % 2; });
}

TEST(J2kMqCoder, EveryTruncationPointDecodesItsPassesAndNoShorterOneDoes) {
  std::mt19937 random(1);
  for (int round = 0; round < 1200; ++round) {
    const bool raw = round % 4 == 3, shortest = round % 3 != 0;
    const uint32_t odds = std::array{2, 5, 40, 3000}[random() % 4], contextsInUse = 1 + random() % 19;
    // One byte stays free before the segment, as an MQ encoder starts with its pointer just ahead
    // of the first output byte. The longest rounds code 4 * 4000 symbols, which is the 16000
    // allowed for.
    Bytes buffer(1 + j2kMqRoomFor(16000));
    uint8_t* segment = buffer.data() + 1;
    MqContexts contexts;
    j2kMqResetContexts(contexts);

    J2kMqCoder coder = j2kMqStart(raw);
    std::vector<Symbol> symbols;
    std::vector<std::pair<J2kMqCoder, size_t>> ends;
    for (int pass = 0; pass < 4; ++pass) {
      const size_t first = symbols.size();
      symbols.resize(first + (round % 100 == 0 ? 4000 : random() % 3 == 0 ? random() % 3 : random() % 200));
      for (size_t i = first; i < symbols.size(); ++i) {
        // With odds of 2 decisions are even; with 3000 nearly all are 1, so a pass may add hardly
        // any bytes.
        symbols[i] = symbolOf(random() % contextsInUse, random() % odds != 0);
      }
      j2kMqEncode(coder, segment, contexts, std::span(symbols).subspan(first), platform::bestSimdLevel());
      // Keeps a copy of the coder as it stood after each pass. The truncation lengths are worked
      // out from these copies once the flush has completed the segment.
      ends.emplace_back(coder, symbols.size());
    }
    const int total = j2kMqFlush(coder, segment, shortest);
    ASSERT_TRUE(decodes({segment, segment + total}, raw, symbols)) << round;
    for (int i = 0; i < total; ++i) {
      // No 0xFF may be last or be followed by 0x90 or more, as it could then be read as a marker.
      ASSERT_TRUE(segment[i] != 0xFF || (i + 1 < total && segment[i + 1] < 0x90)) << round;
    }

    int before = 0;
    for (const auto& [state, count] : ends) {
      const int length = j2kMqTruncationLength(state, segment);
      const auto coded = std::span(symbols).first(count);
      ASSERT_TRUE(length <= total && (raw || length >= before)) << round;
      ASSERT_TRUE(decodes({segment, segment + length}, raw, coded)) << round;
      ASSERT_TRUE(length == 0 || segment[length - 1] != 0xFF) << round;
      // One byte less must spoil some decision, unless the segment is raw or the length does not
      // exceed state.next. The max with 0 also lets a length of 0 pass before length - 1 is
      // formed.
      ASSERT_TRUE(raw || length <= std::max(state.next, 0) || !decodes({segment, segment + length - 1}, raw, coded))
          << round;
      before = length;
    }
  }
}

// Random symbols carry into the byte after 0xFF only once in many thousands of codewords. These do.
TEST(J2kMqCoder, ACarryAfterAllOnesMakesNoMarker) {
  constexpr uint64_t kDecisions = 0x8123478BBDD0B4A4;
  std::vector<Symbol> symbols(64);  // one for each bit of the decisions
  // The lowest bit is coded first. The uniform context keeps the same probability, so the codeword
  // depends on nothing but these bits.
  for (int i = 0; i < std::ssize(symbols); ++i) symbols[i] = symbolOf(kUniformContext, kDecisions >> i & 1);
  Bytes buffer(1 + j2kMqRoomFor(symbols.size()));
  MqContexts contexts;
  j2kMqResetContexts(contexts);
  J2kMqCoder coder = j2kMqStart(false);
  j2kMqEncode(coder, &buffer[1], contexts, symbols, platform::bestSimdLevel());
  const auto codeword = std::span(buffer).subspan(1, j2kMqFlush(coder, &buffer[1], true));

  const auto allOnes = std::find(codeword.begin(), codeword.end(), 0xFF);
  // Also fails if there is no 0xFF at all, since the distance is then 0.
  ASSERT_GE(codeword.end() - allOnes, 2);
  // The byte after 0xFF normally has a clear top bit. A set one shows that the carry went there,
  // and a value up to 0x8F still forms no marker.
  EXPECT_THAT(allOnes[1], testing::AllOf(testing::Ge(0x80), testing::Le(0x8F)));
  EXPECT_TRUE(decodes(codeword, false, symbols));
}

J2kCodeBlock randomBlock(std::mt19937& random, int planes) {
  J2kCodeBlock block{.region{{0, 1 + static_cast<Coord>(random() % 64)}, {0, 1 + static_cast<Coord>(random() % 64)}},
                     .style = static_cast<uint8_t>(random() % 64),
                     .orientation = static_cast<Orientation>(random() % 4),
                     .planes = planes};
  j2kCodeBlockReserveSamples(block);
  const uint32_t sparseness = 1 << random() % 7;
  // Starts with the lowest coded plane set, so that a block of zeros still has one plane to code.
  // zeroPlanes then counts the empty planes at the top, less one for the sign bit.
  uint32_t all = 1u << (kMagnitudeBits - planes);
  for (int i = 0; i < block.height() * block.width(); ++i) {
    const uint32_t magnitude = random() % sparseness == 0 ? random() % (1u << planes) >> random() % planes : 0;
    all |= magnitude << (kMagnitudeBits - planes);
    // Rows are a stride apart, which need not equal the width.
    block.samples[i / block.width() * block.stride() + i % block.width()] =
        (random() & kSignBit) | magnitude << (kMagnitudeBits - planes);
  }
  block.zeroPlanes = std::countl_zero(all) - 1;
  return block;
}

TEST(J2kBlockEncoder, EveryKernelLevelGivesThePlainBytesAndSlopes) {
  std::mt19937 random(2);
  BlockWorkspace plain{platform::SimdLevel::plain}, best;
  for (int round = 0; round < 300; ++round) {
    J2kCodeBlock expected = randomBlock(random, round % 10 == 0 ? kMagnitudeBits : 1 + round % 12), block = expected;
    const bool reversible = round % 2 == 0;
    // An irreversible request may leave out up to two of the lowest planes; a reversible one codes
    // them all.
    const BlockRequest request{block.planes - block.zeroPlanes - (reversible ? 0 : round % 3), reversible, 1};
    j2kEncodeBlock(plain, expected, request);
    j2kEncodeBlock(best, block, request);
    ASSERT_EQ(std::ssize(block.passes), passesOfPlanes(request.planes));
    ASSERT_TRUE(block.bytes == expected.bytes && block.passes == expected.passes) << round;
    // The last pass needs a slope above 0 when the coding is reversible, or it could not be told
    // from a pass that is no place to cut.
    ASSERT_TRUE(!reversible || block.passes.back().slope > 0);
  }
}

// A whole block of noise, whose long passes carry often.
J2kCodeBlock noiseBlock(std::mt19937& random, int planes) {
  J2kCodeBlock block{.region{{0, 64}, {0, 64}}, .orientation = kHH, .planes = planes};
  j2kCodeBlockReserveSamples(block);
  const int low = kMagnitudeBits - planes;
  uint32_t all = 0;
  for (int i = 0; i < block.height() * block.width(); ++i) {
    const uint32_t magnitude = (random() & ~kSignBit) >> low << low;
    all |= magnitude;
    // The low bits are cleared, so that just the given number of planes carries noise.
    block.samples[i / block.width() * block.stride() + i % block.width()] = (random() & kSignBit) | magnitude;
  }
  block.zeroPlanes = std::countl_zero(all) - 1;
  return block;
}

// The two blocks of a pair differ in size, style, planes and threshold, so that either may run out of passes first, one
// may stop early, and either may have nothing to code.
TEST(J2kBlockEncoder, BlocksCodedInPairsGetTheirOwnCodes) {
  std::mt19937 random(7);
  BlockWorkspace alone{platform::SimdLevel::plain};
  for (const platform::SimdLevel simd : {platform::SimdLevel::plain, platform::bestSimdLevel()}) {
    BlockWorkspace paired{simd};
    for (int round = 0; round < 200; ++round) {
      std::array<J2kCodeBlock, 2> expected, blocks;
      std::array<BlockRequest, 2> requests;
      for (size_t i = 0; i < 2; ++i) {
        const int planes = 1 + static_cast<int>(random() % 14);
        expected[i] = blocks[i] = round % 4 == 0 ? noiseBlock(random, planes) : randomBlock(random, planes);
        const bool reversible = random() % 2 == 0;
        // Now and then the second block has no planes to code, and the first must come out as if
        // it were alone.
        const int coded = round % 17 == 0 && i == 1 ? 0 : blocks[i].planes - blocks[i].zeroPlanes;
        // Thresholds of 56000 to 59999 lie among the slopes that real passes get, so they can stop
        // a block part of the way.
        requests[i] = {coded, reversible, 1, static_cast<uint16_t>(round % 3 == 0 ? 0 : 56000 + random() % 4000)};
        j2kEncodeBlock(alone, expected[i], requests[i]);
      }
      j2kEncodeBlockPair(paired, blocks[0], requests[0], blocks[1], requests[1]);
      for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(blocks[i].bytes == expected[i].bytes && blocks[i].passes == expected[i].passes)
            << "round " << round << ", block " << i << ", level " << static_cast<int>(simd);
      }
    }
  }
}

TEST(J2kBlockEncoder, AThresholdStopsAllButTheLowestBandSoonAfterItsSlope) {
  std::mt19937 random(5);
  BlockWorkspace workspace;
  J2kCodeBlock block{.region{{0, 32}, {0, 32}}, .orientation = kHH, .planes = 14};
  block.samples.resize(32 * 32);
  std::generate(block.samples.begin(), block.samples.end(), random);
  BlockRequest request{block.planes - block.zeroPlanes, false, 1};
  j2kEncodeBlock(workspace, block, request);
  // A copy, because encoding the block again replaces its passes.
  const std::vector<CodedPass> all = block.passes;
  const auto wanted = std::find_if(all.begin() + 12, all.end(), [](CodedPass pass) { return pass.length > 100; });

  // Slopes rise by 256 for each doubling of gain per byte, so 32 less is an eighth of a doubling
  // below the chosen pass.
  request.threshold = wanted->slope - 32;
  j2kEncodeBlock(workspace, block, request);
  // The coder may run on for three to five passes after the chosen one before it stops.
  EXPECT_THAT(std::ssize(block.passes) - (wanted - all.begin()), testing::AllOf(testing::Ge(4), testing::Le(6)));
  block.orientation = kLL;
  j2kEncodeBlock(workspace, block, request);
  EXPECT_EQ(block.passes.size(), all.size());
}

TEST(J2kBlockEncoder, OnlyPassesOnTheConvexHullHaveASlope) {
  // Each pass has a length and a gain, and its slope is 57344 + 256 * log2(gain / length). The
  // first gives 2^24, so 63488. The second gives 8 / 4 = 2 but the third 120 / 4 = 30, so the
  // second is no place to cut; together they give 128 / 8 = 16, so 58368. A gain of 2 for 2 bytes
  // gives 57344. Passes with no gain or a loss get 0.
  std::vector<CodedPass> passes{{0, 1}, {0, 4}, {0, 4}, {0, 0}, {0, 2}, {0, 3}};
  j2kComputeSlopes(passes, std::vector<float>{0x1p24f, 8, 120, 0, 2, -1});
  EXPECT_THAT(passes, ElementsAre(CodedPass{63488, 1}, CodedPass{0, 4}, CodedPass{58368, 4}, CodedPass{0, 0},
                                  CodedPass{57344, 2}, CodedPass{0, 3}));
}

TEST(J2kHeaderBits, AByteAfterAllOnesHoldsSevenBitsAndIsNeverMissing) {
  // Filled with ones, so the final 00 can only come from the writer.
  Bytes bytes(4, 1);
  J2kOutput output(bytes);
  J2kHeaderBitWriter writer(output);
  // The 23 ones fill 8 bits, then 7 after a stuffed 0, then 8. The third byte is 0xFF again, so a
  // fourth has to follow although no bits are left.
  writer.j2kHeaderPutBits(0x7FFFFF, 23);
  writer.j2kHeaderBitsFlush();
  EXPECT_EQ(bytes, fromHex("FF 7F FF 00"));

  ByteReader source(bytes);
  HeaderBitReader reader(source);
  EXPECT_EQ(reader.bits(23), 0x7FFFFF);
  // Takes in the byte after the last 0xFF; without it the source would not be at its end.
  reader.finish();
  EXPECT_TRUE(source.atEnd() && !source.failed());
}

TEST(J2kCodeBuffers, AChainTakesAndReturnsWholeBuffers) {
  constexpr size_t kPayload = J2kCodeBuffer::kPayload, kSlab = std::tuple_size_v<J2kCodeBufferPool::Slab>;
  J2kCodeBufferPool pool;
  J2kByteChain chain;
  // Fills exactly one slab, so the single byte put next needs a second one.
  j2kByteChainPut(chain, pool, Bytes(kPayload * kSlab, 1));
  EXPECT_EQ(pool.slabs.size(), 1u);
  j2kByteChainPut(chain, pool, Bytes{2});
  EXPECT_EQ(pool.slabs.size(), 2u);
  // The last argument is the length to keep. One buffer stays in use, while peak still remembers
  // the kSlab + 1 buffers held before.
  j2kByteChainCut(chain, pool, kPayload);
  EXPECT_EQ(std::pair(pool.inUse, pool.peak), std::pair(size_t{1}, kSlab + 1));

  // A word may span two buffers.
  j2kByteChainPut(chain, pool, Bytes{3});
  ChainReader reader(chain);
  // The word starts at the last byte of the first buffer, a 1, and ends with the 3 in the next,
  // high byte first.
  reader.skip(kPayload - 1);
  EXPECT_EQ(reader.word(), 0x0103);
}

}  // namespace
}  // namespace vexo::test
