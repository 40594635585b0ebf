/*
 * Decodes a JPEG or CMP stream into the caller's rows, one MCU row a call. Reading the header
 * parses the stream, settles colours and sizes, and leaves a Decoder in the state; each later call
 * decodes a row and moves on, until the last pass or a failure releases the Decoder. Sequential
 * and lossless images need one pass. A progressive image collects its coefficients over several
 * scans and may need a closing pass that only produces pixels. Damage is bridged by skipping to a
 * restart marker and counting the MCUs lost on the way.
 */
#include "jpeg/decode/decompress.h"

#include <algorithm>
#include <utility>

#include "jpeg/cmp_format.h"
#include "jpeg/decode/lossless_decoder.h"
#include "jpeg/decode/marker_reader.h"
#include "jpeg/decode/restarts.h"
#include "jpeg/kernels/block_store.h"
#include "platform/result.h"

namespace vexo::jpeg {

// Must stay where it was made: components point to the tables, and mcu points to both blocks and
// components. Headers and reader are declared before control because its constructor takes them.
struct Decoder {
  explicit Decoder(JpegCodecState& state) : reader(state.input), control(state, headers, reader) {}

  Headers headers;
  ScanReader reader;
  ScanControl control;
  std::array<DecoderTable, kTableSlots> dcTables, acTables;
  PerComponent<ComponentDecoder> components;
  uint32_t eobRun = 0;
  LosslessDecoder lossless;

  bool begun = false;
  bool outputPass = false;  // over a progressive image whose scans have ended
  bool resyncPending = false;
  bool brokeOff = false;            // the data of a scan ended before its last MCU
  uint32_t mcuY = 0, mcusDone = 0;  // of this pass, and of its current row
  // May be more than the rest of a row, in which case the following rows use up what remains.
  uint32_t lostMcus = 0;

  DecodeKernels kernels;
  PerComponent<InverseQuantiser> quantisers{};
  PerComponent<bool> hasQuantiser{};
  BlockStore blocks;  // those of a span, or of the whole image when progressive
  std::vector<McuSlot> mcu;
  Planes planes{};
  uint8_t scratchRow[3 * kSpanWidth];
};

namespace {

// The caller's rows, and the pixels of the current MCU row that it wants.
struct Target {
  // Indexed by the row of the image, not of the window. A null entry is a row that the caller does
  // not want.
  std::span<uint8_t* const> rows;
  Area window;

  // The right edge is held at or after the left, so a stretch outside the window comes out empty
  // rather than inverted. With a window from 10 to 50, the stretch 0 to 16 gives 10 to 16, and 64
  // to 80 gives 50 to 50.
  Area within(uint32_t left, uint32_t right) const {
    left = std::clamp(left, window.left, window.right);
    return {left, window.top, std::clamp(right, left, window.right), window.bottom};
  }
};

bool isEmpty(const Area& area) { return area.left >= area.right || area.top >= area.bottom; }

// A CMP stream has the colour mode's presets in slots 0 and 1, as if its segments had brought them.
int32_t readCmpHead(JpegCodecState& state, Headers& headers) {
  bool tablesFollow = false;
  const bool described = state.has(JPGF_FRAME_MODE | JPGF_NO_CMP_HEADER);
  if (const int32_t code = described ? jpgReadCmpFrameDescriptor(state) : jpgReadCmpHeader(state, tablesFollow)) {
    return code;
  }
  if (const int32_t code = jpgScaleQuantTable(*kLuminanceTables.quant, state.quality, headers.quant[0].emplace())) {
    return code;
  }
  jpgScaleQuantTable(*kChrominanceTables.quant, state.quality, headers.quant[1].emplace());
  jpgInstallDefaultDht(headers);
  headers.components[1] = headers.components[2] = {.quantTableId = 1, .dcTableId = 1, .acTableId = 1};
  // Read after the defaults are in place, so that they stay wherever the stream brings nothing of
  // its own.
  if (tablesFollow) return jpgReadTableSegments(state, headers);
  // For a gray image the count is 1, and the other two entries go unused.
  headers.scan = {{0, 1, 2}, static_cast<uint8_t>(state.componentCount)};
  return 0;
}

int32_t readStreamHead(JpegCodecState& state, Headers& headers) {
  if (state.decoder) return ERR_CODEC_STARTED;
  if (!state.input.source) return ERR_NO_STREAM_CALLBACK;
  jpgSetMaskRange(state.input, {});
  // Starts from the beginning each time, so a header can be read again after jpgStartDecompress.
  jpgSeekInput(state.input, 0);
  state.componentCount = 0;
  return state.jfif ? jpgReadMarkers(state, headers) : readCmpHead(state, headers);
}

// A component keeps the quantisation table that was in its slot at its first scan.
int32_t jpgSetupDecodeTables(const JpegCodecState& state, Decoder& decoder) {
  using Symbols = DecoderTable::Symbols;
  const Headers& headers = decoder.headers;
  const Scan& scan = headers.scan;
  const bool lossless = state.has(JPGF_LOSSLESS);
  for (const uint8_t c : scan.components()) {
    const FrameComponent& component = headers.components[c];
    const auto& quant = headers.quant[component.quantTableId];
    const auto &dc = headers.dc[component.dcTableId], &ac = headers.ac[component.acTableId];
    DecoderTable &dcTable = decoder.dcTables[component.dcTableId], &acTable = decoder.acTables[component.acTableId];
    // Points to the slots even when this scan fills only one of them. The predictor goes back to 0
    // here too.
    decoder.components[c] = {&dcTable, &acTable};
    // Later scans of the same component skip this, so a table that has since replaced the one in
    // the slot does not reach it.
    if (!lossless && !std::exchange(decoder.hasQuantiser[c], true)) {
      if (!quant) return ERR_BAD_DQT;
      jpgBuildQuantTables(*quant, decoder.quantisers[c]);
    }
    // A DC refinement scan reads plain bits, so only lossless scans and first DC scans need this
    // table.
    if (lossless || (scan.ss == 0 && scan.ah == 0)) {
      if (!dc) return ERR_NO_HUFFMAN_TABLE;
      dcTable = DecoderTable(*dc, lossless ? Symbols::runsAndSizes : Symbols::sizes);
    }
    // A scan of DC coefficients alone has no AC codes, and its stream need not define a table for
    // them.
    if (!lossless && scan.se > 0) {
      if (!ac) return ERR_NO_AC_TABLE;
      acTable = DecoderTable(*ac, Symbols::runsAndSizes);
    }
  }
  return 0;
}

void resetPredictors(Decoder& decoder) {
  for (ComponentDecoder& component : decoder.components) component.dcPredictor = 0;
  // An end-of-band run does not reach across a restart or into another scan.
  decoder.eobRun = 0;
  decoder.lossless.resetPredictors();
}

// The order matters: the lossless decoder is built from the components that the table setup fills
// in, and the reset must reach the new lossless decoder.
int32_t jpgStartScanInput(JpegCodecState& state, Decoder& decoder) {
  if (const int32_t code = jpgSetupDecodeTables(state, decoder)) return code;
  if (state.has(JPGF_LOSSLESS)) decoder.lossless = LosslessDecoder(state, decoder.headers.scan, decoder.components);
  resetPredictors(decoder);
  decoder.lostMcus = 0;
  return decoder.control.startScan();
}

// Lossless images have no coefficients. A progressive image needs room for all of its blocks,
// whereas a sequential one uses a single span over and over. The slots are appended, so this must
// run once for each Decoder.
void jpgAllocCoefficients(const JpegCodecState& state, Decoder& decoder) {
  if (state.has(JPGF_LOSSLESS)) return;
  if (state.has(JPGF_PROGRESSIVE)) {
    decoder.blocks = BlockStore(state, state.width, state.height);
    return;
  }
  decoder.blocks = BlockStore(state, kSpanWidth, state.mcuHeight);
  for (const uint8_t c : decoder.headers.scan.components()) {
    const uint32_t h = state.hSamp[c];
    for (uint32_t i = 0; i < h * state.vSamp[c]; ++i) {
      // For 4:2:0 the first component gets four slots, at rows 0, 0, 1, 1 and columns 0, 1, 0, 1,
      // each moving on by 2 blocks from one MCU to the next.
      decoder.mcu.push_back({decoder.blocks.row(c, i / h) + i % h, h, &decoder.components[c]});
    }
  }
}

// Turns at most a span of the MCU row's MCUs into pixels. Their blocks lie in the store from MCU (storeX, storeY) on.
void outputMcus(const JpegCodecState& state, Decoder& decoder, const Target& target, uint32_t first, uint32_t count,
                uint32_t storeX, uint32_t storeY) {
  const uint32_t left = first * state.mcuWidth;
  const Area visible = target.within(left, left + count * state.mcuWidth);
  // Nothing is transformed outside the window, so skipped rows cost only the entropy decoding.
  if (isEmpty(visible)) return;
  const DecodeKernels& kernels = decoder.kernels;
  for (uint32_t c = 0; c < state.componentCount; ++c) {
    for (uint32_t v = 0; v < state.vSamp[c]; ++v) {
      const Block* blocks = decoder.blocks.row(c, storeY * state.vSamp[c] + v) + storeX * state.hSamp[c];
      kernels.transform(blocks, count * state.hSamp[c], decoder.quantisers[c],
                        decoder.planes.samples[c][v * kBlockSide]);
    }
  }
  // The kernels convert whole steps from the left edge of the span, which can be more pixels than
  // are visible.
  const uint32_t pixels = roundUp(visible.right - left, kPixelStep), bytes = bytesPerPixel(kernels.pixel);
  // Converting straight into the caller's row is allowed only if it writes exactly the visible
  // pixels at the layout's own size. If the span starts at 0 and pixels 3 to 16 are visible, at
  // least 16 are converted for 13 wanted, so they go through scratchRow.
  const bool inPlace = visible.width() == pixels && jpgBitsPerPixel(state.pixelLayout) == 8 * bytes;
  for (uint32_t y = visible.top; y < visible.bottom; ++y) {
    uint8_t* row = target.rows[y];
    if (!row) continue;
    kernels.convert(state, decoder.planes, y - decoder.mcuY * state.mcuHeight, pixels,
                    inPlace ? row + left * bytes : decoder.scratchRow);
    if (inPlace) continue;
    jpgCopyPartialMcu(decoder.scratchRow + (visible.left - left) * bytes, kernels.pixel, visible.width(), row,
                      visible.left, y, state.pixelLayout);
  }
}

// Fills the gap with a checkerboard of 4 by 4 pixel cells, placed by image position so that
// neighbouring stretches join up. Pixel (5, 2) falls in cells 1 and 0, an odd sum, and is dark;
// (5, 5) falls in 1 and 1 and is bright. Two layouts are left as they are.
void jpgPaintLostMcus(const JpegCodecState& state, const Target& target, uint32_t left, uint32_t right) {
  constexpr uint32_t kCellSide = 4;
  if (state.pixelLayout == PixelLayout::bgrx || state.pixelLayout == PixelLayout::nibble) return;
  const Area area = target.within(left, right);
  const uint32_t channels = state.pixelLayout == PixelLayout::bgr ? 3 : 1;
  const uint32_t bits = jpgBitsPerPixel(state.pixelLayout) / channels;
  for (uint32_t y = area.top; y < area.bottom; ++y) {
    for (uint32_t i = area.left * channels; target.rows[y] && i < area.right * channels; ++i) {
      setSample(target.rows[y], i, bits, (i / channels / kCellSide + y / kCellSide) % 2 == 0 ? UINT16_MAX : 0);
    }
  }
}

// Takes the current row on to its `count`th MCU, or to the end of the scan. decode(begin, end) gets the stretches
// between restart markers and may do fewer; conceal(begin, end) gets those that damage has cost.
template <class Decode, class Conceal>
int32_t runMcus(Decoder& decoder, uint32_t count, Decode decode, Conceal conceal) {
  ScanControl& control = decoder.control;
  // A reference into the decoder, so the position in the row outlives a return and the next call
  // goes on from there.
  for (uint32_t& done = decoder.mcusDone; done < count;) {
    // Lost MCUs come first, because the reader already stands behind them.
    if (const uint32_t lost = std::min(decoder.lostMcus, count - done)) {
      conceal(done, done + lost);
      done += lost;
      decoder.lostMcus -= lost;
      continue;
    }
    bool restarted = false;
    if (const int32_t code = control.jpgCheckRestart(decoder.eobRun == 0, restarted)) return code;
    if (control.end() != ScanEnd::notYet) {
      // Not a failure yet: the row ends early, and jpgReadRows decides whether a broken-off scan
      // is acceptable.
      decoder.brokeOff = true;
      break;
    }
    if (restarted) resetPredictors(decoder);
    // Stops at the next restart marker, where the predictors must be reset before decoding goes
    // on.
    const DecodeOutcome outcome = decode(done, done + std::min(count - done, control.mcusUntilRestart()));
    // Whole MCUs before a failure count as done, so only what follows them is decoded again or
    // concealed.
    done += outcome.mcus;
    control.countMcus(outcome.mcus);
    if (const int32_t code = outcome.code != 0 ? control.judgeFailure(outcome.code) : 0) return code;
  }
  return 0;
}

int32_t jpgDecodeSequentialRow(const JpegCodecState& state, Decoder& decoder, const Target& target) {
  const auto decode = [&](uint32_t begin, uint32_t end) {
    // The block store is one span wide, so longer stretches are cut here and runMcus asks again
    // for the rest.
    const uint32_t count = std::min(end - begin, kSpanWidth / state.mcuWidth);
    const DecodeOutcome outcome = jpgDecodeMcus(decoder.reader, decoder.mcu, count, state.simdLevel);
    outputMcus(state, decoder, target, begin, outcome.mcus, 0, 0);
    return outcome;
  };
  return runMcus(decoder, ceilDivide(state.width, state.mcuWidth), decode, [&](uint32_t begin, uint32_t end) {
    jpgPaintLostMcus(state, target, begin * state.mcuWidth, end * state.mcuWidth);
  });
}

// Here runMcus counts single pixels rather than MCUs, so begin and end are columns of the image.
int32_t jpgDecodeLosslessRow(const JpegCodecState& state, Decoder& decoder, const Target& target) {
  const auto decode = [&](uint32_t begin, uint32_t end) {
    const DecodeOutcome outcome = decoder.lossless.decodePixels(decoder.reader, begin, end);
    const Area visible = target.within(begin, begin + outcome.mcus);
    uint8_t* row = isEmpty(visible) ? nullptr : target.rows[visible.top];
    if (row) decoder.lossless.packPixels(row, visible.left, visible.right);
    return outcome;
  };
  const int32_t code = runMcus(decoder, state.width, decode,
                               [&](uint32_t begin, uint32_t end) { jpgPaintLostMcus(state, target, begin, end); });
  // An interrupted row is still to be continued, so it is not closed until all of it is done.
  if (code == 0) decoder.lossless.finishRow();
  return code;
}

void jpgOutputProgressiveRow(const JpegCodecState& state, Decoder& decoder, const Target& target) {
  const uint32_t count = ceilDivide(state.width, state.mcuWidth), perSpan = kSpanWidth / state.mcuWidth;
  // The store holds the whole image, so each span is read from its own place in it.
  for (uint32_t first = 0; first < count; first += perSpan) {
    outputMcus(state, decoder, target, first, std::min(perSpan, count - first), first, decoder.mcuY);
  }
}

// Lost MCUs just keep what the other scans give them.
int32_t jpgDecodeProgressiveRow(const JpegCodecState& state, Decoder& decoder, const Target& target) {
  const Scan& scan = decoder.headers.scan;
  // The number of MCUs in a row depends on the scan, so it is taken from here and not from the
  // image's MCU width.
  const ScanRow row(decoder.blocks, state, scan, {0, 0, state.width, state.height}, decoder.mcuY);
  ScanReader& reader = decoder.reader;
  const auto decode = [&](uint32_t begin, uint32_t /*end*/) {
    int32_t code = 0;
    row.visitMcu(begin, [&](Block& block, uint32_t c) {
      // The visit goes on after a failure, so the remaining blocks of the MCU are passed over
      // without reading bits.
      if (code != 0) return;
      code = scan.ah == 0 ? jpgDecodeProgressiveFirst(reader, scan, decoder.components[c], decoder.eobRun, block)
                          : jpgDecodeProgressiveRefine(reader, scan, decoder.components[c], decoder.eobRun, block);
    });
    return DecodeOutcome{code == 0 ? 1u : 0u, code};
  };
  const int32_t code = runMcus(decoder, row.mcuCount(), decode, [](uint32_t, uint32_t) {});
  // Shows the picture as far as the scans have built it. When no output is wanted after a scan,
  // the window is empty and outputMcus returns at once.
  if (code == 0) jpgOutputProgressiveRow(state, decoder, target);
  return code;
}

// Starts the next scan or the output pass, if there is one.
int32_t finishPass(JpegCodecState& state, Decoder& decoder, bool& finished) {
  const Headers& headers = decoder.headers;
  // Must be worked out before finishScan, which can change what end() gives.
  const bool allWritten = headers.outputAfterScan && decoder.control.end() == ScanEnd::notYet;
  decoder.mcuY = 0;
  finished = decoder.outputPass || !state.has(JPGF_PROGRESSIVE);
  if (finished) return 0;
  if (!headers.lastScan) {
    if (const int32_t code = decoder.control.finishScan()) return code;
    if (decoder.control.end() == ScanEnd::nextScan) {
      const int32_t code = jpgReadSos(state, decoder.headers);
      // The decoder stays with mcuY at 0, so the next call decodes the first row of the new scan.
      return code != 0 ? code : jpgStartScanInput(state, decoder);
    }
    // An EOI says that the writer left the rest out; without one the rest was lost.
    if (decoder.control.end() == ScanEnd::endOfInput && state.requireWholeScans) return ERR_FILE_READ;
  }
  // If the last scan has already written every row, a further pass would only repeat them.
  finished = allWritten || state.has(JPGF_LOSSLESS);
  decoder.outputPass = true;
  return 0;
}

int32_t decodeRow(const JpegCodecState& state, Decoder& decoder, const Target& target) {
  // Memory for the blocks is taken with the first row, so reading a header alone does not need it.
  if (!std::exchange(decoder.begun, true)) jpgAllocCoefficients(state, decoder);
  // Resumes a row that ended with ERR_RESYNC_NEEDED. Neither mcuY nor mcusDone has moved since, so
  // the lost MCUs are counted from the place of the failure.
  if (std::exchange(decoder.resyncPending, false)) {
    decoder.lostMcus = decoder.control.jpgResyncToRestart();
    resetPredictors(decoder);
  }
  if (state.has(JPGF_LOSSLESS)) return jpgDecodeLosslessRow(state, decoder, target);
  if (!state.has(JPGF_PROGRESSIVE)) return jpgDecodeSequentialRow(state, decoder, target);
  if (!decoder.outputPass) return jpgDecodeProgressiveRow(state, decoder, target);
  jpgOutputProgressiveRow(state, decoder, target);
  return 0;
}

}  // namespace

// Parses into headers that are dropped at the end: the findings stay in the state, but no decoder
// is left behind, and rows cannot be read yet.
int32_t jpgStartDecompress(JpegCodecState& state) {
  Headers headers;
  return readStreamHead(state, headers);
}

// The steps build on each other: the kernels are chosen after the colour mode and layout are
// settled. The decoder goes into the state only at the end, so a failure frees it and leaves none
// there.
int32_t jpgReadHeader(JpegCodecState& state) {
  auto decoder = std::make_shared<Decoder>(state);
  if (const int32_t code = readStreamHead(state, decoder->headers)) return code;
  if (decoder->headers.scan.count == 0) return ERR_INVALID_FORMAT;
  if (const int32_t code = jpgResolveColourMode(state, Direction::decode)) return code;
  if (const int32_t code = jpgMcuSize(state)) return code;
  if (state.width == 0 || state.height == 0) return ERR_BAD_DIMENSIONS;
  // The transform is kept only for three components that are neither CIELab nor direct RGB.
  if (state.componentCount != 3 || state.has(JPGF_CIELAB | JPGF_DIRECT_RGB)) state.flags &= ~JPGF_CMP_TRANSFORM;
  decoder->kernels = jpgSelectDecodeKernel(state);
  // Packed 12-bit pixels can be written only from a kernel that gives 12-bit gray.
  if (state.pixelLayout == PixelLayout::packed12 && !state.has(JPGF_LOSSLESS) &&
      decoder->kernels.pixel != DecodedPixel::gray12) {
    return ERR_COLOUR_FORMAT;
  }
  if (const int32_t code = jpgStartScanInput(state, *decoder)) return code;

  // Right and bottom are limited first, so left and top can then be limited to them. Columns 120
  // to 200 of an image 100 wide become 100 to 100, an empty area, and the edges stay in the order
  // that the clamping in jpgReadRows needs.
  Area& crop = state.crop;
  crop.right = std::min(crop.right, state.width);
  crop.bottom = std::min(crop.bottom, state.height);
  crop.left = std::min(crop.left, crop.right);
  crop.top = std::min(crop.top, crop.bottom);
  state.decoder = std::move(decoder);
  return 0;
}

int32_t jpgReadRows(JpegCodecState& state, std::span<uint8_t* const> rows, Area& written, bool skip) {
  written = kNoArea;
  // After the last row or a failure the decoder is gone, and a further call succeeds with nothing
  // written.
  if (!state.decoder) return 0;
  if (rows.size() < state.crop.bottom) return ERR_INVALID_PARAMETER;
  Decoder& decoder = *state.decoder;
  const uint32_t top = decoder.mcuY * state.mcuHeight, bottom = top + state.mcuHeight;
  Target target{rows, state.crop};
  target.window.top = std::clamp(top, state.crop.top, state.crop.bottom);
  target.window.bottom = std::clamp(bottom, state.crop.top, state.crop.bottom);
  // The data is still decoded, because later rows and scans depend on it; only the output is
  // dropped.
  if (skip || !(decoder.outputPass || decoder.headers.outputAfterScan)) target.window = {};

  int32_t code = decodeRow(state, decoder, target);
  decoder.resyncPending = code == ERR_RESYNC_NEEDED;
  // Leaves before the row is advanced, so the next call resynchronises and finishes the same row.
  if (decoder.resyncPending) return code;
  written = target.window;
  decoder.mcusDone = 0;
  ++decoder.mcuY;
  bool finished = false;
  // A scan whose data ends early also ends the pass, whatever rows remain. With a height of 17 and
  // MCUs of 16 rows, the second row ends it, as 32 is past 17.
  const bool passEnds = bottom >= state.height || (!decoder.outputPass && decoder.control.end() != ScanEnd::notYet);
  // A last MCU that took bits from past the end of its data broke off too.
  if (code == 0 && passEnds && !decoder.outputPass && decoder.reader.markerWithin(-1)) decoder.brokeOff = true;
  // Comes before finishPass, which would otherwise go on to the next scan.
  if (code == 0 && state.requireWholeScans && decoder.brokeOff) code = ERR_FILE_READ;
  if (code == 0 && passEnds) code = finishPass(state, decoder, finished);
  if (code != 0 || finished) state.decoder.reset();
  return code;
}

// Finds where the current restart interval began, as a column and a number of rows further up.
// With 10 MCUs a row, column 3 and 25 MCUs since the restart, the 22 that are not in this row take
// 3 rows, and the start is column 30 + 3 - 25 = 8.
IntervalStart jpgCountIntervalRows(const JpegCodecState& state) {
  if (!state.decoder) return {};
  Decoder& decoder = *state.decoder;
  const uint32_t column = decoder.mcusDone, since = decoder.control.mcusSinceRestart();
  if (since <= column) return {column - since};
  const Area image{0, 0, state.width, state.height};
  const uint32_t perRow = state.has(JPGF_LOSSLESS)
                              ? state.width
                              : ScanRow(decoder.blocks, state, decoder.headers.scan, image, 0).mcuCount();
  const uint32_t rowsAbove = ceilDivide(since - column, perRow);
  return {rowsAbove * perRow + column - since, rowsAbove};
}

}  // namespace vexo::jpeg
