// What only a caller with its own state can ask of the pipelines.
#include "dicom_wrapper.h"
#include "fixture.h"
#include "jpeg/decode/decompress.h"
#include "jpeg/decode/marker_reader.h"
#include "jpeg/decode/restarts.h"
#include "jpeg/encode/bit_writer.h"
#include "jpeg/encode/compress.h"
#include "jpeg/encode/lossless_coder.h"
#include "jpeg/encode/marker_writer.h"
#include "jpeg/encode/optimal_tables.h"
#include "jpeg/lossless_rows.h"
#include "platform/row_layout.h"

namespace vexo::test {
namespace {

using namespace jpeg;
using namespace std::string_view_literals;
using testing::ElementsAre;

// The default quality of 25 is the one the tests also pass to save() for the sequential
// counterpart, so that both streams quantize alike and can be compared by their decoded pixels.
Bytes progressiveStream(const Picture& picture, uint32_t mode, int32_t scans, uint32_t quality = 25) {
  JpegCodecState state = stateFor(picture, mode);
  state.flags |= JPGF_PROGRESSIVE;
  state.scanCount = scans;
  state.quality = quality;
  return compress(state, picture);
}

// Splitting coefficients over scans loses nothing, so each script has to decode to exactly the
// pixels of a sequential stream of the same quality. Both decoders are held to this separately,
// each against its own reading of the sequential stream, because two decoders may round
// differently.
TEST(JpegCompress, EveryProgressiveScriptGivesTheSequentialPixels) {
  for (const int channels : {1, 3}) {
    // Part noise, for long runs of correction bits.
    Picture picture = photoPicture(201, 37, channels);
    // The noise replaces the first 16 of the 37 rows; the rest keep the smoother photo content.
    std::ranges::copy(noisePicture(201, 16, channels).samples, picture.samples.begin());
    const Bytes sequential = save(picture, FMT_JPEG_411, 4);
    const Picture theirs = djpeg(sequential), ours = load(sequential, picture);
    for (int32_t scans = 1; scans <= 10; ++scans) {
      const Bytes stream = progressiveStream(picture, channels == 1 ? JPG_MODE_GRAY : JPG_MODE_420, scans, 4);
      const Bytes markers = markersOf(stream);
      EXPECT_EQ(std::ranges::count(markers, kSos), scans);
      // With no more scans than components, a scan can hold whole components and the frame stays
      // baseline: one scan for gray, up to three for colour. From the next scan on, the frame has
      // to be declared progressive.
      EXPECT_EQ(std::ranges::count(markers, scans <= channels ? kSof0 : kSof2), 1);
      EXPECT_EQ(djpeg(stream), theirs) << scans << " scans of " << channels;
      EXPECT_EQ(load(stream, picture), ours) << scans << " scans of " << channels;
    }
  }
}

TEST(JpegCompress, ProgressiveCodingTakesLargeValuesAndLongRuns) {
  const Picture noise = noisePicture(24, 16, 1, 12);
  EXPECT_EQ(dcmdjpeg(progressiveStream(noise, JPG_MODE_GRAY, 3, 2), noise, DicomWrapper::kProgressive),
            dcmdjpeg(save(noise, FMT_JPEG_444, 2), noise, DicomWrapper::kExtended));

  // More empty blocks than one run can count.
  Picture flat = blankPicture(8 * 4097, 8 * 8, 1);
  // Of the 4097 * 8 = 32776 blocks only the last one is not flat, so 32775 blocks without AC
  // values come before it. An end-of-band run counts 32767 at most, which forces the encoder to
  // split it.
  flat.samples.back() = 255;
  EXPECT_EQ(djpeg(progressiveStream(flat, JPG_MODE_GRAY, 2)), djpeg(save(flat, FMT_JPEG_444, 25)));
}

TEST(JpegCompress, OptimalTablesStayWithinSixteenBits) {
  SymbolCounts counts{};
  HuffmanTable table;
  counts[9] = 3;
  counts[7] = 5;
  ASSERT_EQ(jpgBuildOptimalTable(counts, table), 0);
  // The more frequent symbol 7 gets the one-bit code 0, and 9 gets the two-bit code 10. Two
  // one-bit codes would be shorter, but one of them would consist of ones only, which JPEG does
  // not allow.
  EXPECT_EQ(table, (HuffmanTable{{1, 1}, {7, 9}}));

  for (const uint32_t symbols : {20, 45, 254}) {
    // Counts that grow like Fibonacci numbers give the most lopsided Huffman tree: 20 such symbols
    // already lead to codes longer than 16 bits unless the lengths are limited. The growth ends at
    // i = 44 with a count of 1134903170, and the sum up to there, 2971215072, still fits 32 bits.
    // Symbols from 45 on count once each.
    for (uint32_t i = 0; i < symbols; ++i) counts[i] = i < 2 || i >= 45 ? 1 : counts[i - 1] + counts[i - 2];
    ASSERT_EQ(jpgBuildOptimalTable(counts, table), 0) << symbols;
    EXPECT_EQ(jpgCountHuffmanSymbols(table), symbols);
    const HuffmanCode last = jpgBuildHuffmanCodes(table)[symbols - 1];
    // The second condition rules out a code of ones only. A code 10 of length 2 passes, as 2 + 1 <
    // 4, while 11 would fail, as 3 + 1 is not less than 4.
    EXPECT_TRUE(isWellFormed(table, TableClass::ac) && last.code + 1 < 1 << last.length);
  }
  // The last round left symbols 0 to 253 in use, so this one makes 255, and the builder has to
  // report that instead of returning a table.
  counts[254] = 1;
  EXPECT_EQ(jpgBuildOptimalTable(counts, table), ERR_HUFFMAN_TABLE);
}

TEST(JpegCompress, HalvedStatisticsLoseNoSymbol) {
  SymbolCounts counts{0, 1, 2, 7, UINT32_MAX};
  jpgHalveStatistics(counts);
  // Halving rounds down, 7 to 3 for instance, except that 1 stays 1: at 0 the symbol would count
  // as unused and get no code, although it can still occur. A count of 0 stays 0.
  EXPECT_EQ(counts, (SymbolCounts{0, 1, 1, 3, INT32_MAX}));
}

// Aligning fills the current byte up with ones, and aligning when no bits are pending adds no
// byte. The stream's position moves only with the committing flush.
TEST(JpegCompress, BitsCanBeAlignedWithoutBeingCommitted) {
  // Four bytes are exactly what the expected output takes, the stuffed zero included.
  Bytes stream(4);
  OutputStream out{.destination = jpgMemoryDestination(stream)};
  BitWriter writer(out, platform::SimdLevel::plain);
  for (const Bits bits : {Bits{0b010, 3}, Bits{}, Bits{1, 1}}) {
    writer.jpgPutBits(bits);
    writer.jpgFlushBitsNoCommit();
  }
  EXPECT_EQ(jpgStreamPosition(out), 0u);
  writer.jpgPutBits({0, 7});
  ASSERT_EQ(writer.jpgFlushBits(), 0);
  // 010 is filled up to 01011111, which is 0x5F. The empty bits add nothing. The single 1 becomes
  // 0xFF, which needs a zero byte behind it so that it cannot be read as a marker. Seven zeros and
  // one filling bit give 0x01.
  EXPECT_THAT(stream, ElementsAre(0x5F, 0xFF, 0, 0x01));
}

TEST(JpegCompress, LosslessRowsBecomeSamplesAndDifferences) {
  const auto unpacked = [](uint32_t mode) {
    const uint8_t row[]{0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB};
    std::array<uint32_t, 3> samples{};
    jpgUnpackLosslessRow(row, samples, mode);
    return samples;
  };
  EXPECT_THAT(unpacked(JPG_MODE_LOSSLESS_RGB), ElementsAre(0x21, 0x43, 0x65));
  // Twelve-bit samples are packed with the low bits first: 0x321 is the byte 0x21 with the low
  // half of 0x43 above it, and 0x654 is the byte 0x65 above the high half of 0x43.
  EXPECT_THAT(unpacked(JPG_MODE_LOSSLESS12), ElementsAre(0x321, 0x654, 0x987));
  EXPECT_THAT(unpacked(JPG_MODE_LOSSLESS16), ElementsAre(0x4321, 0x8765, 0xCBA9));
  // A mode that is not lossless leaves the samples untouched, here at their initial zeros.
  EXPECT_THAT(unpacked(JPG_MODE_GRAY), ElementsAre(0, 0, 0));

  std::array<uint32_t, 3> samples{130, 129, 200};
  uint32_t firstOfRowAbove = 128;
  jpgApplyPredictionLeft(firstOfRowAbove, samples);
  // Each sample is predicted from its left neighbour and the first one from the first sample of
  // the row above: 130 - 128 = 2, 129 - 130 = -1, 200 - 129 = 71. The samples are unsigned, so -1
  // wraps around to UINT32_MAX.
  EXPECT_THAT(samples, ElementsAre(2, UINT32_MAX, 71));
  // The original first sample is kept for predicting the next row, so it has to be saved before
  // the difference overwrites it.
  EXPECT_EQ(firstOfRowAbove, 130u);
}

// Through the samples and their differences, a row is coded as the pipeline codes it, after a restart too.
TEST(JpegCompress, LosslessRowsCanBeCodedByWayOfTheirDifferences) {
  for (const auto& [mode, bits] :
       {std::pair{JPG_MODE_LOSSLESS8, 8}, {JPG_MODE_LOSSLESS12, 12}, {JPG_MODE_LOSSLESS16, 16}}) {
    const Picture picture = noisePicture(37, 5, 1, bits);
    const Bytes rows = toDibRows(picture, RowOrder::topDown);
    JpegCodecState state = stateFor(picture, mode);
    if (bits == 16) state.channelBits = {16};
    ASSERT_EQ(jpgResolveColourMode(state, Direction::encode), 0);
    PerComponent<PresetTables> presets;
    ASSERT_EQ(jpgGetPresetTables(mode, presets), 0);
    // Lossless coding has no AC values; the sizes of the differences are coded with tables of the
    // DC kind.
    const PerComponent<HuffmanTable> tables{*presets[0].dc};
    // Every run gets its own buffer, writer and coder, so that neither predictors nor pending bits
    // carry over from one way of coding to the other.
    const auto coded = [&](bool byDifferences) {
      Bytes stream(4096);
      OutputStream out{.destination = jpgMemoryDestination(stream)};
      BitWriter writer(out, state.simdLevel);
      LosslessCoder coder(state, tables);
      for (int y = 0; y < picture.height; ++y) {
        // Resetting in the middle of the picture makes row 3 start from the initial prediction
        // instead of from row 2, as the first row behind a restart marker does.
        if (y == 3) coder.resetPredictors();
        // The rows include their padding, so the stride comes from the buffer and not from the
        // width. Multiplying before dividing is exact, because the buffer holds picture.height
        // rows of equal length.
        const uint8_t* row = &rows[y * rows.size() / picture.height];
        if (byDifferences) {
          EXPECT_EQ(coder.jpgCompressLosslessRowLeft(writer, row), 0);
        } else {
          coder.encodePixels(writer, row, 0, picture.width);
        }
      }
      // The last bits only reach the stream with this flush, so the position is read after it.
      EXPECT_EQ(writer.jpgFlushBits(), 0);
      return slice(stream, 0, jpgStreamPosition(out));
    };
    const Bytes expected = coded(false);
    // Noise hardly compresses, so the stream must take more than half of the raw size, for 8 bits
    // more than 37 * 5 * 8 / 16 = 92 bytes. Without this check two empty streams would pass as
    // equal.
    EXPECT_GT(expected.size(), picture.width * picture.height * bits / 16);
    EXPECT_EQ(coded(true), expected) << bits;
  }

  const Picture colour = noisePicture(4, 1, 3);
  JpegCodecState state = stateFor(colour, JPG_MODE_LOSSLESS_RGB);
  ASSERT_EQ(jpgResolveColourMode(state, Direction::encode), 0);
  PerComponent<PresetTables> presets;
  ASSERT_EQ(jpgGetPresetTables(JPG_MODE_LOSSLESS_RGB, presets), 0);
  Bytes stream(64);
  OutputStream out{.destination = jpgMemoryDestination(stream)};
  BitWriter writer(out, state.simdLevel);
  LosslessCoder coder(state, {*presets[0].dc, *presets[1].dc, *presets[2].dc});
  // Coding by way of the differences takes single-component rows only; an RGB row is refused with
  // an error code.
  EXPECT_EQ(coder.jpgCompressLosslessRowLeft(writer, toDibRows(colour, RowOrder::topDown).data()), ERR_CODEC_FORMAT);
}

TEST(JpegCompress, RestartMarkersChangeNoPixel) {
  const Picture picture = photoPicture(48, 16, 3);
  JpegCodecState lossy = stateFor(picture, JPG_MODE_422);
  lossy.restartInterval = 2;
  const Bytes stream = compress(lossy, picture);
  EXPECT_THAT(slice(markersOf(stream), 7), ElementsAre(kSos, kRst0, kRst0 + 1, kRst0 + 2, kEoi));
  // A restart resets the DC prediction and aligns the bits, neither of which touches a
  // coefficient, so a stream without restarts must give the same pixels.
  EXPECT_EQ(djpeg(stream), djpeg(save(picture, FMT_JPEG_422, 25)));

  // An MCU of a lossless RGB image is one pixel, so an interval of 48 is exactly one row. One of 7
  // does not divide the row, so that restarts also fall in the middle of rows, where the
  // prediction cannot go on from the left neighbour.
  for (const uint32_t interval : {48, 7}) {
    JpegCodecState lossless = stateFor(picture, JPG_MODE_LOSSLESS_RGB);
    lossless.restartInterval = interval;
    const Bytes exact = compress(lossless, picture);
    EXPECT_EQ(load(exact, picture), picture);
    // Other readers take only whole rows between restarts.
    if (interval == 48) {
      EXPECT_EQ(dcmdjpeg(exact, picture, DicomWrapper::kLossless), picture);
    }
  }
}

TEST(JpegCompress, TakesTheCallersTables) {
  const Picture picture = noisePicture(20, 9, 3);
  QuantTable even;
  even.fill(6);
  // All nine codes have the full 16 bits. Differences of 8-bit samples need the sizes 0 to 8,
  // which are the nine symbols listed, and the largest one adds 8 more bits to its code, 24 bits
  // for one sample.
  const HuffmanTable longCodes{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, {8, 7, 6, 5, 4, 3, 2, 1, 0}};
  JpegCodecState lossy = stateFor(picture, JPG_MODE_444), lossless = stateFor(picture, JPG_MODE_LOSSLESS_RGB);
  // Only the third component is given tables of its own, and of those only the quantization and DC
  // tables; the others stay with their defaults.
  lossy.tables[2] = {&even, kLuminanceTables.dc};
  const Bytes stream = compress(lossy, picture);
  // Each 8-bit table takes 65 bytes in the segment, one for its number and 64 for its values, so
  // the third begins at byte 130. It has the number 2, and the caller's values of 6 are written as
  // 3 at this state's quality.
  EXPECT_EQ(slice(findSegment(stream, kDqt).body, 130), replaced(Bytes(64, 3), 0, 0, {2}));
  // The third component's 0x01 stands for DC table 0 and AC table 1: the DC table it was given is
  // the one the first component uses, so it shares that slot instead of taking a new one.
  EXPECT_THAT(findSegment(stream, kSos).body, ElementsAre(3, 1, 0x00, 2, 0x11, 3, 0x01, 0, 63, 0));
  EXPECT_LE(maxDifference(djpeg(stream), load(stream, picture)), 3);
  lossless.tables.fill({.dc = &longCodes});
  EXPECT_EQ(load(compress(lossless, picture), picture), picture);
}

TEST(JpegCompress, TilesAreStreamsThatShareTheFirstOnesTables) {
  const Picture picture = photoPicture(45, 20, 3);
  // The areas run from left to right and then downwards, in the order of the offset table. Right
  // and bottom are exclusive, and the tiles at the edges are cut to 13 columns and 4 rows.
  const Area tiles[]{{0, 0, 32, 16}, {32, 0, 45, 16}, {0, 16, 32, 20}, {32, 16, 45, 20}};
  for (const uint32_t flags : {0u, JPGF_BARE_TILES}) {
    JpegCodecState state = stateFor(picture, JPG_MODE_422);
    state.flags = flags;
    state.tileWidth = 32;
    state.tileHeight = 16;
    const Bytes stream = compress(state, picture);
    ASSERT_EQ(state.offsetTable.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      Bytes alone = save(cropOf(picture, tiles[i]), FMT_JPEG_422, 25);
      if (flags == JPGF_BARE_TILES) {
        // A bare tile is only the entropy-coded data behind the SOS segment. The two bytes of the
        // EOI are dropped too, except after the last tile, where the EOI closes the whole stream.
        alone = slice(alone, findSegment(alone, kSos).end(), alone.size() - (i < 3 ? 2 : 0));
      } else if (i > 0) {
        // A later tile keeps its SOI, but everything between that and the frame header, tables
        // included, is left to the first tile.
        alone = replaced(alone, 2, findSegment(alone, kSof0).offset, {});
      }
      const Bytes tile = slice(stream, state.offsetTable[i], state.offsetTable[i] + state.sizeTable[i]);
      // The first tile's header also differs in its resolution unit.
      EXPECT_EQ(slice(tile, i == 0 ? 14 : 0), slice(alone, i == 0 ? 14 : 0)) << i;
    }
  }
}

// A later tile fits its own Huffman tables when progressive, and takes the first tile's otherwise.
TEST(JpegCompress, ProgressiveAndLosslessImagesAreTiledToo) {
  const Picture picture = photoPicture(45, 20, 3);
  for (const uint32_t mode : {JPG_MODE_420, JPG_MODE_LOSSLESS_RGB}) {
    const bool lossless = isLosslessMode(mode);
    JpegCodecState state = stateFor(picture, mode);
    if (!lossless) {
      state.flags |= JPGF_PROGRESSIVE;
      state.scanCount = 6;
    }
    // With only a height set, the tiles are as wide as the image: one of 16 rows and one of the
    // remaining 4.
    state.tileHeight = 16;
    const Bytes stream = compress(state, picture);
    ASSERT_EQ(state.offsetTable.size(), 2u);
    const Segment shared = findSegment(stream, lossless ? kDht : kDqt);
    for (uint32_t i = 0; i < 2; ++i) {
      Bytes tile = slice(stream, state.offsetTable[i], state.offsetTable[i] + state.sizeTable[i]);
      // Decoders that know nothing of tiles need a complete stream, so the first tile's shared
      // segment is put in right behind the later tile's SOI.
      if (i > 0) tile = replaced(tile, 2, 2, slice(stream, shared.offset, shared.end()));
      const Picture part = cropOf(picture, {0, 16 * i, 45, i == 0 ? 16u : 20u});
      if (lossless) {
        EXPECT_EQ(dcmdjpeg(tile, part, DicomWrapper::kLossless), part) << i;
      } else {
        EXPECT_EQ(djpeg(tile), djpeg(save(part, FMT_JPEG_411, 25))) << i;
      }
    }
  }
}

// Cutting the work into smaller areas and lending the output in tiny pieces are both internal
// matters, so the bytes must equal those of a single pass into one buffer.
TEST(JpegCompress, NeitherAreasNorWindowsChangeTheStream) {
  const Picture picture = photoPicture(70, 40, 3);
  const auto frameState = [&] {
    JpegCodecState state = stateFor(picture, JPG_MODE_420);
    state.jfif = false;
    state.flags |= JPGF_FRAME_MODE;
    return state;
  };
  JpegCodecState whole = frameState();
  const Bytes expected = compress(whole, picture);
  // The first limit is the size of a single 16 by 16 MCU in three-byte pixels. The second is 33
  // rows of the width rounded up to whole MCUs, 80, so two MCU rows fit and one row is left over.
  for (const uint32_t limit : {16 * 16 * 3, 80 * 33 * 3}) {
    JpegCodecState state = frameState();
    state.stripLimit = limit;
    // The spare bytes keep stream.at(at) within bounds when the callback is called at the very end
    // of the stream with nothing more to copy.
    Bytes stream(expected.size() + 3);
    uint8_t window[3];
    size_t at = 0;
    state.output.destination = [&](uint32_t committed, uint32_t position, std::span<uint8_t>& lent) {
      std::copy_n(window, committed, &stream.at(at));
      // The committed bytes belong at the old place, so they are copied before the position moves.
      // kOnward goes on behind them, and any other value is an absolute position to continue from.
      at = position == kOnward ? at + committed : position;
      lent = window;
      return 0;
    };
    compress(state, picture);
    // The length is taken from bytesWritten, since the buffer is longer than the stream.
    EXPECT_EQ(slice(stream, 0, state.output.bytesWritten), expected);
  }
}

TEST(JpegCompress, WritesTheCallersThumbnailExifAndComment) {
  const Picture picture = photoPicture(8, 8, 3);
  const Bytes block{1, 1, 24, 7, 8, 9}, comment = bytesOf("note");
  for (const uint32_t flags : {0u, JPGF_EXIF}) {
    JpegCodecState state = stateFor(picture, JPG_MODE_444);
    state.flags = flags;
    state.userComment = comment;
    state.userCallback = [&](uint32_t code, std::span<const uint8_t>& data) {
      data = block;
      // Any request but the expected one fails, so an encoder that asked for the Exif data without
      // its flag, or for a thumbnail with it, would not get through.
      return code == (flags == 0 ? kThumbnailCode : kExifCode) ? 0 : ERR_INVALID_PARAMETER;
    };
    const Bytes stream = compress(state, picture);
    EXPECT_EQ(djpeg(stream), djpeg(save(picture, FMT_JPEG_444, 25)));
    if (flags == 0) {
      // The callback's first three bytes are width, height and bits per pixel. The 24 turns into
      // the JFXX code 0x13 for three-byte pixels, and the pixel follows the size. The literal
      // needs its sv suffix, as a plain string would end at the embedded zero.
      EXPECT_EQ(findSegment(stream, kApp0, 1).body, bytesOf("JFXX\0\x13\1\1\7\x08\x09"sv));
      EXPECT_EQ(findSegment(stream, kCom, 1).body, comment);
    } else {
      EXPECT_EQ(findSegment(stream, kApp1).body, replaced(block, 0, 0, bytesOf("Exif\0\0"sv)));
      // The Exif segment takes the place of the JFIF one: APP1 follows the SOI directly.
      EXPECT_THAT(slice(markersOf(stream), 0, 5), ElementsAre(kSoi, kApp1, kCom, kDqt, kDht));
    }
  }
}

TEST(JpegCompress, ATablesOnlyStreamHasNoImage) {
  Bytes stream(256);
  JpegCodecState writer = jpgInitState(JPG_MODE_GRAY);
  writer.output.destination = jpgMemoryDestination(stream);
  ASSERT_EQ(jpgWriteFileHeader(writer, {.dc = {*kLuminanceTables.dc}, .scan = {.count = 1}}, true), 0);
  EXPECT_THAT(markersOf(stream), ElementsAre(kSoi, kApp0, kCom, kDqt, kDht, kEoi));
  JpegCodecState reader = stateReading(stream);
  // Starting succeeds, as reading tables alone is legitimate; only the request for an image header
  // fails, because the EOI comes before any frame.
  EXPECT_EQ(jpgStartDecompress(reader), 0);
  EXPECT_EQ(jpgReadHeader(reader), ERR_INVALID_FORMAT);
}

TEST(JpegCompress, RefusesAStateThatItCannotCode) {
  using Change = void (*)(JpegCodecState&);
  // Each change spoils one thing in a state that is otherwise accepted. An MCU of this mode is 16
  // by 8 pixels, so a tile width of 24 is not a whole number of MCUs, and a limit of 100 is less
  // than the 16 * 8 * 3 = 384 bytes of a single one.
  const std::pair<Change, int32_t> cases[]{
      {[](JpegCodecState& s) { s.output.destination = nullptr; }, ERR_NO_STREAM_CALLBACK},
      {[](JpegCodecState& s) {
         s.hSamp = {2, 2, 1};
       },
       ERR_BAD_SAMPLING},
      {[](JpegCodecState& s) {
         s.hSamp = {4, 1, 1};
       },
       ERR_COLOUR_FORMAT},
      {[](JpegCodecState& s) {
         s.channelBits = {5, 6, 5};
       },
       ERR_BAD_PIXEL_FORMAT},
      {[](JpegCodecState& s) { s.colourFormat = 12; }, ERR_COLOUR_FORMAT_RANGE},
      {[](JpegCodecState& s) { s.quality = 0; }, ERR_QUALITY_FACTOR},
      {[](JpegCodecState& s) { s.tileWidth = 24; }, ERR_PARTIAL_WIDTH},
      {[](JpegCodecState& s) { s.stripLimit = 100; }, ERR_AREA_LIMIT},
      {[](JpegCodecState& s) { s.flags = JPGF_LOSSLESS; }, ERR_CODEC_FORMAT},
      {[](JpegCodecState& s) { jpgStartCompress(s); }, ERR_CODEC_STARTED},
  };
  Bytes stream(1024);
  for (const auto& [change, result] : cases) {
    JpegCodecState state = stateFor(blankPicture(64, 8, 3), JPG_MODE_422);
    Area next;
    // Rows cannot be written before jpgStartCompress has run.
    EXPECT_EQ(jpgWriteRows(state, {}, next), ERR_HOOK_NOT_SET);
    // The destination is set before the change is made, because one case takes it away again and
    // another needs it to start the codec a first time.
    state.output.destination = jpgMemoryDestination(stream);
    change(state);
    EXPECT_EQ(jpgStartCompress(state), result);
  }
}

TEST(JpegDecompress, WritesOnlyTheCrop) {
  const Picture colour = photoPicture(230, 40, 3), deep = photoPicture(230, 40, 1, 12);
  const std::pair<const Picture&, Bytes> cases[]{{colour, save(colour, FMT_JPEG_411, 9)},
                                                 {colour, progressiveStream(colour, JPG_MODE_422, 10)},
                                                 {deep, save(deep, FMT_JPEG_444, 9)},
                                                 {deep, save(deep, FMT_JPEG_444, 0)}};
  for (const auto& [picture, stream] : cases) {
    Picture expected = load(stream, picture);
    for (size_t i = 0; i < expected.samples.size(); ++i) {
      const size_t x = i / picture.channels % 230, y = i / picture.channels / 230;
      // The crop's right and bottom edges are exclusive and none of its edges lies on a block
      // boundary, so blocks have to be written in part. Everything outside has to stay at zero.
      if (x < 19 || x >= 201 || y < 17 || y >= 35) expected.samples[i] = 0;
    }
    JpegCodecState state = stateReading(stream);
    state.crop = {19, 17, 201, 35};
    EXPECT_EQ(decompress(state, picture), expected);
  }
}

TEST(JpegDecompress, RefusesALayoutThatTheSamplesDoNotFit) {
  const Picture gray = photoPicture(8, 8, 1), deep = photoPicture(8, 8, 1, 12);
  const std::pair<Bytes, PixelLayout> cases[]{{save(gray, FMT_JPEG_444, 9), PixelLayout::packed12},
                                              {save(deep, FMT_JPEG_444, 0), PixelLayout::byte}};
  for (const auto& [stream, layout] : cases) {
    JpegCodecState state = stateReading(stream);
    state.pixelLayout = layout;
    // The mismatch is reported with the header, before any row is written.
    EXPECT_EQ(jpgReadHeader(state), ERR_COLOUR_FORMAT);
  }
}

TEST(JpegDecompress, ReadsThroughWindowsOfAnySize) {
  const Picture picture = noisePicture(30, 20, 3);
  for (const Bytes& stream : {progressiveStream(picture, JPG_MODE_444, 6), save(picture, FMT_CMP, 5)}) {
    JpegCodecState state = stateReading(stream);
    state.input.source = [memory = jpgMemorySource(stream)](uint32_t position, uint32_t, auto& window, bool& ended) {
      // Whatever number of bytes the decoder wants, the source is asked for one only, so the
      // decoder must cope with windows shorter than its request.
      return memory(position, 1, window, ended);
    };
    EXPECT_EQ(decompress(state, picture), load(stream, picture));
  }
}

TEST(JpegDecompress, ShowsAProgressiveImageAsOftenAsAsked) {
  const Bytes stream = progressiveStream(photoPicture(8, 8, 3), JPG_MODE_444, 10);
  // For this stream of ten scans, a positive setting is the number of times the image is shown, -2
  // shows it after every scan, and -1 shows it four times.
  for (const auto& [setting, times] : {std::pair{1, 1}, {3, 3}, {-2, 10}, {-1, 4}}) {
    JpegCodecState state = stateReading(stream);
    state.scanCount = setting;
    ASSERT_EQ(jpgReadHeader(state), 0);
    EXPECT_EQ(jpgReadHeader(state), ERR_CODEC_STARTED);
    int shown = 0;
    // An 8 by 8 image is a single MCU, so each area covering all of it is one showing. kNoArea
    // ends the loop and is not counted.
    for (Area written; written != kNoArea; shown += written == Area{0, 0, 8, 8} ? 1 : 0) {
      // The row pointers are all null: the areas are reported even though no pixel is stored.
      ASSERT_EQ(jpgReadRows(state, std::vector<uint8_t*>(8), written), 0);
    }
    EXPECT_EQ(shown, times) << setting;
  }
}

// What the decoder paints where data is lost: squares of four pixels, alternately the top level and black.
uint16_t concealed(size_t x, size_t y, uint16_t top = 255) { return (x / 4 + y / 4) % 2 == 0 ? top : 0; }

TEST(JpegDecompress, ConcealsLostIntervalsAndGoesOn) {
  const Picture picture = photoPicture(37, 24, 1);
  JpegCodecState writer = stateFor(picture, JPG_MODE_GRAY);
  writer.restartInterval = 2;
  const Bytes stream = compress(writer, picture);

  // MCUs 4 to 7 go missing, and with them the marker that lay between them.
  const Bytes damaged =
      replaced(stream, findSegment(stream, kRst0 + 1).end(), findSegment(stream, kRst0 + 3).offset, {});
  Picture expected = load(stream, picture);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 37; ++x) {
      // A row has five MCUs, the last one cut by the edge. The lost ones are therefore the last of
      // the first row, at x = 32, and the first three of the second row, as x = 16, y = 8 gives 1
      // * 5 + 2 = 7.
      const int mcu = y / 8 * 5 + x / 8;
      if (mcu >= 4 && mcu < 8) expected.at(x, y) = concealed(x, y);
    }
  }
  JpegCodecState reader = stateReading(damaged);
  EXPECT_EQ(decompress(reader, picture), expected);
}

// The first marker of a kind at or after `from`.
Segment segmentAfter(const Bytes& stream, size_t from, uint8_t code) {
  for (const Segment& segment : segmentsOf(stream)) {
    if (segment.offset >= from && segment.code == code) return segment;
  }
  // Throwing makes the test fail here instead of letting it cut the stream at a meaningless place.
  throw std::runtime_error("no marker " + std::to_string(code));
}

// Without the data of the second and third intervals, and the marker between them.
Bytes withoutIntervals(const Bytes& stream, size_t from = 0) {
  // Counting intervals from zero, number 2 begins behind RST1 and number 3 ends at RST3. Both
  // markers stay, so the decoder meets RST3 where RST2 was due.
  return replaced(stream, segmentAfter(stream, from, kRst0 + 1).end(), segmentAfter(stream, from, kRst0 + 3).offset,
                  {});
}

// A restart interval is a row here, so the rows after the lost ones start their predictions afresh.
TEST(JpegDecompress, PaintsTheLostRowsOfALosslessImage) {
  for (const auto& [mode, channels, bits] : {std::tuple{JPG_MODE_LOSSLESS8, 1, 8},
                                             {JPG_MODE_LOSSLESS12, 1, 12},
                                             {JPG_MODE_LOSSLESS16, 1, 16},
                                             {JPG_MODE_LOSSLESS_RGB, 3, 8}}) {
    const Picture picture = noisePicture(13, 7, channels, bits);
    JpegCodecState writer = stateFor(picture, mode);
    writer.restartInterval = 13;
    const Bytes stream = compress(writer, picture);
    Picture expected = picture;
    // With one row to an interval, the lost intervals 2 and 3 are the rows 2 and 3.
    for (int y = 2; y < 4; ++y) {
      for (int i = 0; i < 13 * channels; ++i) {
        // The light squares take the highest value of the sample depth, 4095 for 12 bits for
        // instance.
        expected.at(i / channels, y, i % channels) = concealed(i / channels, y, picture.maxValue());
      }
    }
    const Bytes damaged = withoutIntervals(stream);
    JpegCodecState reader = stateReading(damaged);
    // The rows' padding stays as it was.
    EXPECT_EQ(decompress(reader, paddedRowBytes(13, channels * bits)), toDibRows(expected, RowOrder::topDown))
        << bits << " bits, " << channels << " channels";
  }
}

// What a progressive image loses of one scan, the scans before it still give.
TEST(JpegDecompress, LostIntervalsOfAProgressiveScanKeepTheEarlierScans) {
  const Picture picture = photoPicture(64, 24, 1);
  const Bytes stream = cjpeg(picture, "-progressive -restart 2B");
  size_t lastSos = 0;
  for (const Segment& segment : segmentsOf(stream)) lastSos = segment.code == kSos ? segment.offset : lastSos;
  Bytes earlier = slice(stream, 0, lastSos);
  // Cut before its last scan and closed with an EOI, the stream shows what the earlier scans give
  // by themselves.
  earlier.insert(earlier.end(), {0xFF, kEoi});

  // The last scan codes the blocks one by one, two to an interval, and four of them are lost.
  Picture expected = load(stream, picture);
  const Picture before = load(earlier, picture);
  // Eight blocks make a row and two an interval, so the lost intervals 2 and 3 are blocks 4 to 7:
  // the right half of the first block row.
  for (int y = 0; y < 8; ++y) {
    for (int x = 32; x < 64; ++x) expected.at(x, y) = before.at(x, y);
  }
  // If the last scan changed nothing in these blocks, the comparison below would prove nothing.
  ASSERT_NE(expected, load(stream, picture));
  // Every scan numbers its restart markers from zero again, so the search has to begin at the last
  // SOS.
  const Bytes damaged = withoutIntervals(stream, lastSos);
  JpegCodecState reader = stateReading(damaged);
  EXPECT_EQ(decompress(reader, picture), expected);
}

// With no interval any restart marker may end the MCUs in front of it; with one, only the marker due, and only where
// it is due.
TEST(JpegDecompress, JudgesRestartMarkersByTheInterval) {
  const struct {
    uint8_t marker;
    bool due;
    uint32_t interval, expected;
    int32_t code;
  } markers[]{{kRst0 + 3, true, 2, 3, 0},
              {kRst0 + 4, true, 2, 3, ERR_RESYNC_NEEDED},
              {kRst0 + 3, false, 2, 3, ERR_RESYNC_NEEDED},
              {kRst0 + 5, false, 0, 0, 0}};
  for (const auto& [marker, due, interval, expected, code] : markers) {
    EXPECT_EQ(jpgCheckRestartMarker(marker, due, interval, expected), code) << marker - kRst0 << (due ? " due" : "");
  }
}

// An EOI where a restart marker is due ends the image, and a DRI in front of the marker is read over.
TEST(JpegDecompress, TakesMarkersWhereARestartIsDue) {
  const Picture picture = photoPicture(37, 24, 1);
  JpegCodecState writer = stateFor(picture, JPG_MODE_GRAY);
  writer.restartInterval = 2;
  const Bytes stream = compress(writer, picture);
  const size_t due = findSegment(stream, kRst0 + 2).offset;
  const size_t stride = paddedRowBytes(37, 8);
  JpegCodecState reader = stateReading(stream);
  // The fill value makes pixels that were never written distinguishable from decoded ones.
  const Bytes whole = decompress(reader, stride, 0x55);

  // Six MCUs come before the third marker; a row has five.
  Bytes expected = whole;
  for (size_t i = 0; i < expected.size(); ++i) {
    const size_t mcu = i / stride / 8 * 5 + i % stride / 8;
    if (mcu >= 6 && i % stride < 37) expected[i] = 0x55;
  }
  const Bytes cut = replaced(stream, due, stream.size(), {0xFF, kEoi});
  JpegCodecState ended = stateReading(cut);
  EXPECT_EQ(decompress(ended, stride, 0x55), expected);

  // The DRI repeats the interval already in force, so reading over it must leave the image as it
  // was.
  const Bytes withDri = replaced(stream, due, due, segmentBytes(kDri, {0, 2}));
  JpegCodecState redefined = stateReading(withDri);
  EXPECT_EQ(decompress(redefined, stride, 0x55), whole);

  // A marker of the wrong number behind it is damage as it is without it.
  Bytes misnumbered = stream, misnumberedAfterDri = withDri;
  ++misnumbered[due + 1];
  // The DRI put in front takes 6 bytes, 2 each for marker, length and interval, which moves the
  // restart marker's second byte from due + 1 to due + 7.
  ++misnumberedAfterDri[due + 7];
  JpegCodecState plainDamage = stateReading(misnumbered), damageAfterDri = stateReading(misnumberedAfterDri);
  EXPECT_EQ(decompress(damageAfterDri, stride, 0x55), decompress(plainDamage, stride, 0x55));

  // In place of the marker, it costs the interval behind it: here the last two MCUs of the second row, the last cut
  // by the image's edge.
  expected = whole;
  for (size_t y = 8; y < 16; ++y) {
    for (size_t x = 24; x < 37; ++x) expected[y * stride + x] = static_cast<uint8_t>(concealed(x, y));
  }
  const size_t fourthDue = findSegment(stream, kRst0 + 3).offset;
  const Bytes replacing = replaced(stream, fourthDue, fourthDue + 2, segmentBytes(kDri, {0, 2}));
  JpegCodecState damaged = stateReading(replacing);
  EXPECT_EQ(decompress(damaged, stride, 0x55), expected);
}

TEST(JpegDecompress, TellsWhereADamagedIntervalBegan) {
  // Rows are five MCUs long, and the second interval ends with the wrong marker.
  const struct {
    uint32_t mode, interval;
    // The MCU within its row where the interval began, then the number of rows from there to the
    // damage. An interval of 9 in rows of five begins at MCU 9, the last of row 1, and ends at MCU
    // 17 in row 3, which gives 4 and 2.
    IntervalStart start;
  } cases[]{{JPG_MODE_GRAY, 2, {2, 0}}, {JPG_MODE_GRAY, 3, {3, 1}}, {JPG_MODE_LOSSLESS8, 9, {4, 2}}};
  for (const auto& [mode, interval, start] : cases) {
    const Picture picture = photoPicture(isLosslessMode(mode) ? 5 : 37, 24, 1);
    JpegCodecState writer = stateFor(picture, mode);
    writer.restartInterval = interval;
    Bytes stream = compress(writer, picture);
    ++stream[findSegment(stream, kRst0 + 1).offset + 1];

    JpegCodecState state = stateReading(stream);
    int32_t code = jpgReadHeader(state);
    // The rows are read without any recovery, so the first damage stops the loop with its code,
    // and the state still describes the interval it happened in.
    for (Area written; code == 0 && written != kNoArea;) code = jpgReadRows(state, std::vector<uint8_t*>(24), written);
    EXPECT_EQ(code, ERR_RESYNC_NEEDED);
    EXPECT_EQ(jpgCountIntervalRows(state), start) << interval;
  }
}

TEST(JpegDecompress, ASkippedRowIsNotWrittenAndSpoilsNoOther) {
  const Picture picture = photoPicture(8, 16, 1);
  const Bytes stream = save(picture, FMT_JPEG_444, 9);
  Bytes expected = toDibRows(load(stream, picture), RowOrder::topDown), pixels(expected.size());
  // The rows are eight bytes long without padding, so the first kBlockSize bytes are the eight
  // rows of the skipped block.
  std::fill_n(expected.begin(), kBlockSize, 0);
  std::vector<uint8_t*> rows(16);
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = &pixels[8 * y];

  JpegCodecState state = stateReading(stream);
  ASSERT_EQ(jpgReadHeader(state), 0);
  Area written;
  // The second block's DC value is coded as a difference from the first one's, so the skipped row
  // still has to be decoded; only its output is left out.
  for (const bool skip : {true, false}) ASSERT_EQ(jpgReadRows(state, rows, written, skip), 0);
  EXPECT_EQ(pixels, expected);
}

TEST(JpegDecompress, ReportsWhatTheSegmentsSay) {
  Dib dib = toDib(photoPicture(8, 8, 1));
  dib.header.biXPelsPerMeter = kPelsPerMeterAt72Dpi;
  Bytes stream = save(dib, FMT_JPEG_444, 9);
  stream[findSegment(stream, kCom).end() - 2] = '0';
  JpegCodecState state = stateReading(stream);
  Bytes seen;
  // The callback notes every segment's code and returns 0 to let the reading go on.
  state.readCallback = [&](uint32_t code, auto) { return seen.push_back(static_cast<uint8_t>(code)), 0; };
  ASSERT_EQ(jpgStartDecompress(state), 0);
  EXPECT_THAT(seen, ElementsAre(kSoi, kApp0, kCom, kDqt, kDht, kSof0, kSos));
  EXPECT_EQ(state.xDensity, 72u);
  EXPECT_EQ(state.viewPerspective, kBottomLeftPerspective);

  const auto start = static_cast<uint32_t>(findSegment(stream, kDqt).offset);
  Headers headers;
  bool tablesSeen = false;
  state.readCallback = nullptr;
  // A DQT segment with one 8-bit table takes 2 + 2 + 65 = 69 bytes, so a bound of 68 cuts off its
  // last value.
  EXPECT_EQ(jpgReadMarkersBounded(state, headers, start, 68, tablesSeen), ERR_INVALID_FORMAT);
  // Two bytes more let the next marker's code into the bounds but not its segment: the
  // quantization table is taken, and the Huffman table behind it is not.
  EXPECT_EQ(jpgReadMarkersBounded(state, headers, start, 69 + 2, tablesSeen), 0);
  EXPECT_TRUE(tablesSeen && headers.quant[0] && !headers.dc[0]);
}

}  // namespace
}  // namespace vexo::test
