/*
 * Encodes an image from rows that the caller supplies area by area. jpgStartCompress settles the
 * format, plans the areas, installs tables and begins the first tile; jpgWriteRows then codes one
 * area for a call and names the next. Sequential and lossless data are coded as the rows arrive,
 * whereas a progressive tile is kept as coefficients and coded when its last area is in. The
 * Encoder carries the bit writer, predictors and restart count from one call to the next.
 */
#include "jpeg/encode/compress.h"

#include <algorithm>
#include <optional>

#include "jpeg/cmp_format.h"
#include "jpeg/encode/areas.h"
#include "jpeg/encode/lossless_coder.h"
#include "jpeg/encode/marker_writer.h"
#include "jpeg/encode/progressive_coder.h"
#include "jpeg/encode/sequential_coder.h"
#include "jpeg/kernels/block_store.h"
#include "platform/result.h"
#include "platform/row_layout.h"

namespace vexo::jpeg {

using Rows = std::span<const uint8_t* const>;

// The colour modes that the encoder takes sample chroma on every second row at most.
constexpr uint32_t kTallestCodedMcu = 2 * kBlockSide;
constexpr uint32_t kLargestPixelBytes = jpgBitsPerPixel(PixelLayout::bgrx) / 8;

// Lives from jpgStartCompress until the last area or an error. The writer keeps a reference to
// state.output, and mcu points into codes, blocks and dcPredictor, so neither the state nor a
// set-up Encoder may move.
struct Encoder {
  explicit Encoder(JpegCodecState& state) : writer(state.output, state.simdLevel) {}

  AreaPlan plan;
  StreamHeader header;
  std::vector<Scan> script;
  // The output position from which the tile's entries in the offset and size tables are counted.
  uint32_t tileStart = 0;
  BitWriter writer;
  // MCUs still to code before the next restart marker; it carries over from one span, row or area
  // to the next.
  uint32_t untilRestart = 0;
  uint32_t restartNumber = 0;

  std::optional<LosslessCoder> lossless;

  EncodeKernels kernels;
  PerComponent<ForwardQuantiser> quantisers;
  Planes planes;
  // Padded copies of rows whose width is not a multiple of kPixelStep.
  uint8_t edgeRows[kTallestCodedMcu][kLargestPixelBytes * kSpanWidth];
  BlockStore blocks;  // those of a span, or of the whole tile when progressive
  std::vector<BlockCodes> codes;
  std::vector<McuBlock> mcu;
  PerComponent<int32_t> dcPredictor{};
};

namespace {

int32_t jpgInstallTables(const JpegCodecState& state, Encoder& encoder) {
  StreamHeader& header = encoder.header;
  PerComponent<PresetTables> presets;
  if (const int32_t code = jpgGetPresetTables(state.colourMode, presets)) return code;
  for (uint32_t c = 0; c < state.componentCount; ++c) {
    const PresetTables& given = state.tables[c];
    // A table in the state goes before the preset of the colour mode, and may be malformed, so the
    // choice is tested before codes are built from it.
    header.dc[c] = *(given.dc ? given.dc : presets[c].dc);
    if (!isWellFormed(header.dc[c], TableClass::dc)) return ERR_NO_HUFFMAN_TABLE;
    if (state.has(JPGF_LOSSLESS)) continue;
    header.ac[c] = *(given.ac ? given.ac : presets[c].ac);
    if (!isWellFormed(header.ac[c], TableClass::ac)) return ERR_NO_AC_TABLE;

    const QuantTable& base = *(given.quant ? given.quant : presets[c].quant);
    if (const int32_t code = jpgScaleQuantTable(base, state.quality, header.quant[c])) return code;
    // DQT carries bytes, whereas the reader of a CMP stream scales the tables for itself.
    for (uint16_t& step : header.quant[c]) step = std::min<uint16_t>(step, state.jfif ? UINT8_MAX : kMaxQuantStep);
    // Built after the clamp above, so that the encoder divides by the same steps that the header
    // holds.
    jpgBuildQuantTables(header.quant[c], encoder.quantisers[c]);
  }
  return 0;
}

void setUpSequentialCoding(const JpegCodecState& state, Encoder& encoder) {
  const StreamHeader& header = encoder.header;
  encoder.blocks = BlockStore(state, kSpanWidth, state.mcuHeight);
  // The entries of mcu keep pointers to elements of codes; without the reservation, a later
  // emplace_back could move them.
  encoder.codes.reserve(state.componentCount);
  for (uint32_t c = 0; c < state.componentCount; ++c) {
    // A component with the same tables as the one before it shares its codes, so equal tables for
    // the second and third components give two entries in place of three.
    if (c == 0 || header.dc[c] != header.dc[c - 1] || header.ac[c] != header.ac[c - 1]) {
      encoder.codes.emplace_back(header.dc[c], header.ac[c]);
    }
    const uint32_t h = state.hSamp[c];
    for (uint32_t i = 0; i < h * state.vSamp[c]; ++i) {
      // With 2x2 sampling, i = 0 to 3 gives blocks 0 and 1 of the first block row, then 0 and 1 of
      // the second, the order within an MCU. h is how far the next MCU's block lies along the row.
      encoder.mcu.push_back({encoder.blocks.row(c, i / h) + i % h, h, &encoder.codes.back(), &encoder.dcPredictor[c]});
    }
  }
}

int32_t jpgSetupScans(JpegCodecState& state, Encoder& encoder) {
  Scan& scan = encoder.header.scan;
  scan = {{0, 1, 2}, static_cast<uint8_t>(state.componentCount)};
  if (state.has(JPGF_LOSSLESS)) {
    // A lossless scan uses ss for the predictor, here number 1, and has no band to end.
    scan.ss = 1;
    scan.se = 0;
    encoder.lossless.emplace(state, encoder.header.dc);
    return 0;
  }
  encoder.kernels = jpgSelectEncodeKernel(state);
  if (!encoder.kernels.convert) return ERR_COLOUR_FORMAT;
  if (!state.has(JPGF_PROGRESSIVE)) {
    setUpSequentialCoding(state, encoder);
    return 0;
  }
  // The coefficient store spans the full image width, and transformSpan places blocks by their
  // column in the image, so narrower areas are refused.
  if (encoder.plan.area.width() < state.width) return ERR_PARTIAL_WIDTH;
  encoder.script = scanScript(state.componentCount, state.scanCount);
  // No more scans than components means that no band is split, and the flag marks the stream as a
  // plain one in several scans.
  if (encoder.script.size() <= state.componentCount) state.flags |= JPGF_MULTI_SCAN;
  state.scanCount = static_cast<int32_t>(encoder.script.size());
  encoder.blocks = BlockStore(state, state.width, encoder.plan.tile.height());
  return 0;
}

// Refuses what no reader could take apart, and drops the restart interval where the stream has no restart markers.
int32_t settleStreamKind(JpegCodecState& state) {
  const bool progressive = state.has(JPGF_PROGRESSIVE);
  if (progressive && state.has(JPGF_LOSSLESS | JPGF_NO_DHT | JPGF_BARE_TILES)) return ERR_CODEC_FORMAT;
  if (!state.jfif) {
    if (state.colourMode > JPG_MODE_420) return ERR_CODEC_FORMAT;
    if (progressive && state.has(JPGF_FRAME_MODE | JPGF_NO_CMP_HEADER)) return ERR_CODEC_FORMAT;
  }
  if (progressive || !state.jfif) state.restartInterval = 0;
  // DRI holds the interval in 16 bits.
  return state.restartInterval > UINT16_MAX ? ERR_INVALID_PARAMETER : 0;
}

void jpgResetPredictors(const JpegCodecState& state, Encoder& encoder) {
  // Without an interval the count is set so high that codeWithRestarts does not cut a stretch.
  encoder.untilRestart = state.restartInterval != 0 ? state.restartInterval : kUnlimited;
  encoder.dcPredictor = {};
  if (encoder.lossless) encoder.lossless->resetPredictors();
}

// Calls code(begin, end) for the stretches of `count` MCUs that lie between restart markers, and writes the markers.
template <class Code>
void codeWithRestarts(const JpegCodecState& state, Encoder& encoder, uint32_t count, Code code) {
  for (uint32_t begin = 0; begin < count;) {
    // With an interval of 100 and calls of 45 MCUs, the first two calls leave 55 and then 10. The
    // third codes 10, writes a marker, resets the predictors and codes the other 35, leaving 65.
    const uint32_t stretch = std::min(count - begin, encoder.untilRestart);
    code(begin, begin + stretch);
    begin += stretch;
    // The test for 0 comes first, so that the count is not run down when there are no restart
    // markers.
    if (state.restartInterval == 0 || (encoder.untilRestart -= stretch) != 0) continue;
    encoder.writer.jpgWriteMarker(static_cast<uint8_t>(kRst0 + encoder.restartNumber++ % kRestartNumbers));
    jpgResetPredictors(state, encoder);
  }
}

// Turns a span of pixels into blocks, which go to the store from MCU (mcuX, mcuY) on.
void transformSpan(const JpegCodecState& state, Encoder& encoder, Rows rows, const Area& span, uint32_t mcuX,
                   uint32_t mcuY) {
  const uint32_t pixels = roundUp(span.width(), kPixelStep);
  const auto offset = static_cast<size_t>(packedBytes(span.left, jpgBitsPerPixel(state.pixelLayout)));
  const uint8_t* starts[kTallestCodedMcu];
  for (uint32_t y = 0; y < state.mcuHeight; ++y) {
    // Below the last row of the span, that row is repeated: with rows 96 to 99 in an MCU 16 high,
    // the last 12 pointers all name row 99.
    starts[y] = rows[std::min(span.top + y, span.bottom - 1)] + offset;
    if (pixels == span.width()) continue;
    // The padding goes into a copy, since the caller's rows are const and need not reach past the
    // image width.
    jpgExtendEdgeMcu(state, starts[y], span.width(), pixels, encoder.edgeRows[y]);
    starts[y] = encoder.edgeRows[y];
  }
  encoder.kernels.convert(starts, pixels, encoder.planes);

  const uint32_t mcus = ceilDivide(span.width(), state.mcuWidth);
  for (uint32_t c = 0; c < state.componentCount; ++c) {
    for (uint32_t v = 0; v < state.vSamp[c]; ++v) {
      // mcuY counts MCU rows, and a component has vSamp block rows in each. Sequential coding
      // passes 0 for both positions and reuses the store for the next span; progressive coding
      // keeps the whole tile.
      Block* blocks = encoder.blocks.row(c, mcuY * state.vSamp[c] + v) + mcuX * state.hSamp[c];
      encoder.kernels.transform(encoder.planes.samples[c][v * kBlockSide], mcus * state.hSamp[c], encoder.quantisers[c],
                                blocks);
    }
  }
}

void jpgEncodeMcuRow(const JpegCodecState& state, Encoder& encoder, Rows rows, const Area& mcuRow) {
  for (Area span = mcuRow; span.left < mcuRow.right; span.left = span.right) {
    // The cut to kSpanWidth keeps a row within edgeRows and, in sequential coding, within a store
    // of that width.
    span.right = std::min(span.left + kSpanWidth, mcuRow.right);
    if (state.has(JPGF_PROGRESSIVE)) {
      transformSpan(state, encoder, rows, span, span.left / state.mcuWidth,
                    (span.top - encoder.plan.tile.top) / state.mcuHeight);
      continue;
    }
    transformSpan(state, encoder, rows, span, 0, 0);
    // The whole span is transformed before any of it is coded, so a restart marker may fall inside
    // a span without disturbing the transform.
    codeWithRestarts(state, encoder, ceilDivide(span.width(), state.mcuWidth), [&](uint32_t begin, uint32_t end) {
      jpgEncodeMcus(encoder.writer, encoder.mcu, begin, end, state.simdLevel);
    });
  }
}

void jpgCompressLosslessRow(const JpegCodecState& state, Encoder& encoder, const uint8_t* row) {
  // A pixel counts as an MCU here, so the restart interval is in pixels.
  codeWithRestarts(state, encoder, state.width, [&](uint32_t begin, uint32_t end) {
    encoder.lossless->encodePixels(encoder.writer, row, begin, end);  // NOLINT(bugprone-unchecked-optional-access)
  });
}

int32_t writeTileHeader(JpegCodecState& state, Encoder& encoder) {
  // finishTile adds an offset for each finished tile, so an empty table means the first one.
  // jpgStartCompress must therefore clear it before startTile.
  const bool first = state.offsetTable.empty();
  encoder.header.frameWidth = encoder.plan.tile.width();
  encoder.header.frameHeight = encoder.plan.tile.height();
  if (!first && state.has(JPGF_BARE_TILES)) return 0;
  if (state.jfif || !first) return jpgWriteFrameStart(state, encoder.header, first);
  if (state.has(JPGF_FRAME_MODE)) return jpgWriteCmpFrameStart(state);
  if (state.has(JPGF_NO_CMP_HEADER)) return 0;
  if (const int32_t code = jpgWriteCmpHeader(state)) return code;
  return state.has(JPGF_TABLES_IN_STREAM) ? jpgWriteCmpTables(state, encoder.header) : 0;
}

// A progressive tile's header must wait for the tables of its first scan.
int32_t startTile(JpegCodecState& state, Encoder& encoder) {
  encoder.restartNumber = 0;
  jpgResetPredictors(state, encoder);
  encoder.tileStart = jpgStreamPosition(state.output);
  if (state.has(JPGF_PROGRESSIVE)) return 0;
  const int32_t code = writeTileHeader(state, encoder);
  // For bare tiles the start moves behind the header, so the first tile's offset and size cover
  // coded data alone.
  if (state.has(JPGF_BARE_TILES)) encoder.tileStart = jpgStreamPosition(state.output);
  return code;
}

// Visits the blocks of one scan in coding order. writeProgressiveScans calls it twice with the
// same coder, and both passes must see the same blocks in the same order, or the codes would not
// fit the symbols met.
void runScanPass(const JpegCodecState& state, Encoder& encoder, ProgressiveCoder& coder) {
  const Area& tile = encoder.plan.tile;
  for (uint32_t mcuY = 0; mcuY < ceilDivide(tile.height(), state.mcuHeight); ++mcuY) {
    const ScanRow row(encoder.blocks, state, encoder.header.scan, tile, mcuY);
    for (uint32_t i = 0; i < row.mcuCount(); ++i) {
      row.visitMcu(i, [&](const Block& block, uint32_t component) { coder.encodeBlock(block, component); });
    }
  }
  coder.finishPass();
}

int32_t writeProgressiveScans(JpegCodecState& state, Encoder& encoder) {
  StreamHeader& header = encoder.header;
  for (const Scan& scan : encoder.script) {
    header.scan = scan;
    ProgressiveCoder coder(scan);
    runScanPass(state, encoder, coder);
    // The tables come from the first pass and go into the header, which has to be written before
    // the second pass produces the scan's data.
    if (const int32_t code = coder.jpgBuildOptimalTables(header.dc, header.ac, encoder.writer)) return code;
    // Compares addresses, so the loop variable must remain a reference into the script.
    const bool first = &scan == encoder.script.data();
    if (const int32_t code = first ? writeTileHeader(state, encoder) : writeScanStart(state, header)) return code;
    runScanPass(state, encoder, coder);
    // The next scan's header does not go through this writer; bits still staged would end up
    // behind it.
    if (const int32_t code = encoder.writer.jpgFlushBits()) return code;
  }
  return 0;
}

int32_t finishTile(JpegCodecState& state, Encoder& encoder) {
  // The script is empty unless the stream is progressive, and then this does nothing.
  if (const int32_t code = writeProgressiveScans(state, encoder)) return code;
  const AreaPlan& plan = encoder.plan;
  const bool last = plan.tile.right == plan.image.right && plan.tile.bottom == plan.image.bottom;
  encoder.writer.jpgFlushBits();
  // Between tiles EOI is left out only for bare tiles. After the last tile it is written only for
  // JFIF or when the stream carries its tables.
  if (last ? state.jfif || state.has(JPGF_TABLES_IN_STREAM) : !state.has(JPGF_BARE_TILES)) {
    encoder.writer.jpgWriteMarker(kEoi);
  }
  state.offsetTable.push_back(encoder.tileStart);
  // Taken after the flush and EOI, so that the size includes both.
  state.sizeTable.push_back(jpgStreamPosition(state.output) - encoder.tileStart);
  return state.output.status;
}

int32_t writeArea(JpegCodecState& state, Encoder& encoder, Rows rows, Area& next) {
  AreaPlan& plan = encoder.plan;
  // Rows are indexed from the top of the image, not of the area, so the span must reach down to
  // the area's bottom.
  if (rows.size() < plan.area.bottom) return ERR_INVALID_PARAMETER;
  for (Area mcuRow = plan.area; mcuRow.top < plan.area.bottom; mcuRow.top = mcuRow.bottom) {
    mcuRow.bottom = std::min(mcuRow.top + state.mcuHeight, plan.area.bottom);
    if (state.has(JPGF_LOSSLESS)) {
      jpgCompressLosslessRow(state, encoder, rows[mcuRow.top]);
    } else {
      jpgEncodeMcuRow(state, encoder, rows, mcuRow);
    }
    if (state.output.status != 0) return state.output.status;
  }
  // The tile is finished before advanceTile changes plan.tile, which finishTile still needs to
  // find the tile's size and whether it is the last.
  if (!advanceArea(plan)) {
    if (const int32_t code = finishTile(state, encoder)) return code;
    if (!advanceTile(plan)) return state.jfif ? jpgFinishOutput(state.output) : jpgFinishCmp(state);
    if (const int32_t code = startTile(state, encoder)) return code;
  }
  // Reached only when there is more to code; on an error or after the last tile, next keeps the
  // kNoArea that jpgWriteRows put there.
  next = plan.area;
  return 0;
}

}  // namespace

int32_t jpgStartCompress(JpegCodecState& state) {
  if (state.encoder) return ERR_CODEC_STARTED;
  if (!state.output.destination) return ERR_NO_STREAM_CALLBACK;
  state.offsetTable.clear();
  state.sizeTable.clear();
  if (const int32_t code = jpgResolveColourMode(state, Direction::encode)) return code;
  if (const int32_t code = jpgMcuSize(state)) return code;
  if (const int32_t code = settleStreamKind(state)) return code;

  // Planning needs the MCU size settled above, and the scan set-up needs both the plan and the
  // tables. The encoder goes into the state last, so a failed start leaves the state without one
  // and may be tried again.
  auto encoder = std::make_shared<Encoder>(state);
  if (const int32_t code = jpgPlanAreas(state, encoder->plan)) return code;
  if (const int32_t code = jpgInstallTables(state, *encoder)) return code;
  if (const int32_t code = jpgSetupScans(state, *encoder)) return code;
  if (const int32_t code = startTile(state, *encoder)) return code;
  state.encoder = std::move(encoder);
  return 0;
}

int32_t jpgWriteRows(JpegCodecState& state, Rows rows, Area& next) {
  next = kNoArea;
  if (!state.encoder) return ERR_HOOK_NOT_SET;
  const int32_t code = writeArea(state, *state.encoder, rows, next);
  // An error ends the encoding just as the last area does: the encoder is dropped, and another
  // call gives ERR_HOOK_NOT_SET until jpgStartCompress has succeeded again.
  if (next == kNoArea) state.encoder.reset();
  return code;
}

}  // namespace vexo::jpeg
