/*
 * Lists the scans of a progressive image and Huffman-codes the blocks of one scan. encodeBlock
 * picks a first or a refining pass from the scan's bits and band, and their symbols go through
 * emitSymbol, which counts each one and sends its code to the writer if there is one. The caller
 * codes all blocks and calls finishPass, then has jpgBuildOptimalTables fit the tables, and then
 * repeats the same blocks in the same order and finishPass. Blocks with nothing more to send are
 * gathered in a pending run, whose correction bits wait at the front of corrBits_ until the run is
 * sent.
 */
#include "jpeg/encode/progressive_coder.h"

#include <algorithm>

namespace vexo::jpeg {
namespace {

// jpgEmitEobRun codes this as size 14. A run of 32768 would need size 15, and that symbol already
// means sixteen zeros.
constexpr uint32_t kLongestEobRun = 32767;
// Compared after a block has been added, so up to 63 bits more than one below this can be waiting.
constexpr size_t kMostCorrections = 1936;

constexpr size_t alphabetOf(uint32_t component) { return component == 0 ? 0 : 1; }

constexpr Scan band(uint8_t component, uint8_t ss, uint8_t se, uint8_t ah, uint8_t al) {
  return {{component}, 1, ss, se, ah, al};
}

constexpr Scan allAc(uint8_t component, uint8_t ah, uint8_t al) { return band(component, 1, 63, ah, al); }
constexpr Scan whole(uint8_t component) { return band(component, 0, 63, 0, 0); }

// A refining scan's `ah` has to equal the `al` that its coefficients were last sent with, so the
// order matters.
std::vector<Scan> colourScript(int32_t count) {
  const auto dc = [](uint8_t ah, uint8_t al) { return Scan{{0, 1, 2}, 3, 0, 0, ah, al}; };
  const auto luma = [](uint8_t ss, uint8_t se, uint8_t al) { return band(0, ss, se, 0, al); };
  const Scan lastY = allAc(0, 1, 0), lastCb = allAc(1, 1, 0), lastCr = allAc(2, 1, 0);
  const Scan firstY = allAc(0, 0, 1), firstCb = allAc(1, 0, 1), firstCr = allAc(2, 0, 1);
  const Scan onlyY = allAc(0, 0, 0), onlyCb = allAc(1, 0, 0), onlyCr = allAc(2, 0, 0);
  switch (count) {
    case 1: return {Scan{{0, 1, 2}, 3}};
    case 2: return {whole(0), Scan{{1, 2}, 2}};
    case 3: return {whole(0), whole(2), whole(1)};
    case 4: return {dc(0, 0), onlyY, onlyCr, onlyCb};
    case 5: return {dc(0, 0), firstY, onlyCr, onlyCb, lastY};
    case 6: return {dc(0, 1), firstY, onlyCr, onlyCb, dc(1, 0), lastY};
    case 7: return {dc(0, 1), firstY, firstCr, onlyCb, dc(1, 0), lastY, lastCr};
    case 8: return {dc(0, 1), firstY, firstCr, firstCb, dc(1, 0), lastY, lastCr, lastCb};
    case 9: return {dc(0, 1), luma(1, 5, 1), firstCr, firstCb, luma(6, 63, 1), dc(1, 0), lastY, lastCr, lastCb};
    // Luma is sent here without its two low bits, then allAc(0, 2, 1) brings bit 1 and lastY bit
    // 0. Counts above 10 end here too.
    default:
      return {dc(0, 1),       luma(1, 5, 2), firstCr, firstCb, luma(6, 63, 2),
              allAc(0, 2, 1), dc(1, 0),      lastY,   lastCr,  lastCb};
  }
}

std::vector<Scan> grayScript(int32_t count) {
  // The first pass over a band that leaves `al` bits out, and the passes that bring bits 1 and 0.
  const auto first = [](uint8_t ss, uint8_t se, uint8_t al) { return band(0, ss, se, 0, al); };
  const auto bit1 = [](uint8_t ss, uint8_t se) { return band(0, ss, se, 2, 1); };
  const auto bit0 = [](uint8_t ss, uint8_t se) { return band(0, ss, se, 1, 0); };
  const Scan dc = first(0, 0, 1), lastDc = bit0(0, 0), low = first(1, 5, 2), high = first(6, 63, 2);
  const Scan middle = first(6, 16, 2), top = first(17, 63, 2);
  switch (count) {
    case 1: return {whole(0)};
    case 2: return {first(0, 0, 0), first(1, 63, 0)};
    case 3: return {first(0, 0, 0), first(1, 63, 1), bit0(1, 63)};
    case 4: return {dc, first(1, 63, 1), lastDc, bit0(1, 63)};
    case 5: return {dc, first(1, 5, 1), first(6, 63, 1), lastDc, bit0(1, 63)};
    case 6: return {dc, low, high, bit1(1, 63), lastDc, bit0(1, 63)};
    case 7: return {dc, low, high, bit1(1, 5), bit1(6, 63), lastDc, bit0(1, 63)};
    case 8: return {dc, low, high, bit1(1, 5), bit1(6, 63), lastDc, bit0(1, 5), bit0(6, 63)};
    // Bands may be cut differently from pass to pass: bit1(6, 63) refines what `middle` and `top`
    // sent, since both left out two bits.
    case 9: return {dc, low, middle, top, bit1(1, 5), bit1(6, 63), lastDc, bit0(1, 5), bit0(6, 63)};
    default: return {dc, low, middle, top, bit1(1, 5), bit1(6, 16), bit1(17, 63), lastDc, bit0(1, 5), bit0(6, 63)};
  }
}

}  // namespace

std::vector<Scan> scanScript(uint32_t componentCount, int32_t scanCount) {
  constexpr int32_t kUsualColourScans = 10, kUsualGrayScans = 5;
  // Zero is taken as one scan, because the scripts would treat it as their longest.
  if (componentCount == 1) return grayScript(scanCount < 0 ? kUsualGrayScans : std::max(scanCount, 1));
  return colourScript(scanCount < 0 ? kUsualColourScans : std::max(scanCount, 1));
}

void ProgressiveCoder::emitBits(Bits bits) {
  // Without a writer the bits are dropped, so the codes need not be set while counting.
  if (writer_) writer_->jpgPutBits(bits);
}

void ProgressiveCoder::emitSymbol(Alphabet& alphabet, uint32_t symbol) {
  ++alphabet.counts[symbol];
  emitBits(alphabet.codes.codes[symbol]);
}

// The run has to be below kZeroRunLength. Callers send longer runs as kZeroRun symbols first.
void ProgressiveCoder::emitValue(Alphabet& alphabet, uint32_t run, int32_t value) {
  const Bits extra = categorise(value);
  emitSymbol(alphabet, runSizeSymbol(run, extra.count));
  emitBits(extra);
}

// Sends the oldest bits. Once the pending run has been sent, what is left belongs to the current
// block alone.
void ProgressiveCoder::emitCorrections(size_t count) {
  for (size_t i = 0; i < count; ++i) emitBits({corrBits_[i], 1});
  corrBits_.erase(corrBits_.begin(), corrBits_.begin() + static_cast<ptrdiff_t>(count));
}

void ProgressiveCoder::jpgEmitEobRun(Alphabet& ac) {
  if (eobRun_ == 0) return;
  // The size gives the power of two and the extra bits the rest: a run of 5 has size 2 and the
  // extra bits 01. A run of 1 has size 0 and no extra bits.
  const auto size = static_cast<uint32_t>(std::bit_width(eobRun_) - 1);
  emitSymbol(ac, runSizeSymbol(size, 0));
  emitBits({eobRun_ - (1u << size), size});
  emitCorrections(runCorrections_);
  eobRun_ = 0;
  runCorrections_ = 0;
}

// A scan that holds the DC coefficient too is a sequential one, which knows no runs of blocks.
void ProgressiveCoder::extendEobRun(Alphabet& ac) {
  ++eobRun_;
  // The current block's bits now belong to the run as well.
  runCorrections_ = corrBits_.size();
  if (eobRun_ == kLongestEobRun || runCorrections_ >= kMostCorrections || scan_.ss == 0) jpgEmitEobRun(ac);
}

void ProgressiveCoder::jpgEncodeDcFirst(const Block& block, uint32_t component, Alphabet& dc) {
  // The shift rounds down, unlike that of the AC passes: -5 with `al` 1 becomes -3. The refining
  // pass then sends the low bit 1, and -3 * 2 + 1 is -5 again. The predictor keeps the shifted
  // value.
  const int32_t value = block[0] >> scan_.al;
  emitValue(dc, 0, value - dcPredictor_[component]);
  dcPredictor_[component] = value;
}

void ProgressiveCoder::jpgEncodeAcFirst(const Block& block, Alphabet& ac) {
  uint32_t run = 0;
  for (uint32_t k = std::max<uint32_t>(scan_.ss, 1); k <= scan_.se; ++k) {
    // The magnitude is shifted, which rounds toward zero: -5 with `al` 1 becomes -2. A value that
    // shifts to 0 counts as a zero and is left to a refining pass.
    const int32_t magnitude = std::abs(block[k]) >> scan_.al;
    if (magnitude == 0) {
      ++run;
      continue;
    }
    // The run stands for earlier blocks, so it has to go out before this block's first symbol.
    jpgEmitEobRun(ac);
    for (; run >= kZeroRunLength; run -= kZeroRunLength) emitSymbol(ac, kZeroRun);
    emitValue(ac, run, block[k] < 0 ? -magnitude : magnitude);
    run = 0;
  }
  // Zeros up to the end of the band need no symbols of their own. If the last coefficient was
  // sent, the block is complete without them.
  if (run > 0) extendEobRun(ac);
}

void ProgressiveCoder::jpgEncodeAcRefine(const Block& block, Alphabet& ac) {
  const auto magnitudeAt = [&](uint32_t k) { return std::abs(block[k]) >> scan_.al; };
  const uint32_t first = std::max<uint32_t>(scan_.ss, 1);
  // The last coefficient that becomes non-zero in this pass, or first - 1 if there is none. As
  // `first` is at least 1, the count down cannot wrap.
  uint32_t lastNew = scan_.se;
  while (lastNew >= first && magnitudeAt(lastNew) != 1) --lastNew;

  uint32_t run = 0;
  for (uint32_t k = first; k <= scan_.se; ++k) {
    const int32_t magnitude = magnitudeAt(k);
    if (magnitude == 0) {
      ++run;
      continue;
    }
    // Zeros after the last new coefficient are left to the end-of-band run. This comes before the
    // current coefficient's own correction bit is stored, as that bit belongs after the next
    // symbol.
    for (; run >= kZeroRunLength && k <= lastNew; run -= kZeroRunLength) {
      jpgEmitEobRun(ac);
      emitSymbol(ac, kZeroRun);
      emitCorrections(corrBits_.size());
    }
    if (magnitude > 1) {
      // Already non-zero in an earlier pass: it gets its next bit and neither ends nor lengthens
      // the run of zeros. The bit waits, because it has to follow the symbol that passes over it.
      corrBits_.push_back(magnitude & 1);
      continue;
    }
    // This also removes the run's correction bits, so the call below sends just those of this
    // block.
    jpgEmitEobRun(ac);
    emitValue(ac, run, block[k] < 0 ? -1 : 1);
    emitCorrections(corrBits_.size());
    run = 0;
  }
  // Correction bits without a symbol to follow need an end of band too, even when no zeros are
  // left.
  if (run > 0 || corrBits_.size() > runCorrections_) extendEobRun(ac);
}

void ProgressiveCoder::encodeBlock(const Block& block, uint32_t component) {
  const size_t alphabet = alphabetOf(component);
  if (scan_.ah == 0) {
    if (scan_.ss == 0) jpgEncodeDcFirst(block, component, dc_[alphabet]);
    if (scan_.se > 0) jpgEncodeAcFirst(block, ac_[alphabet]);
  } else {
    // A DC refinement is one plain bit of the two's complement value, with no symbol.
    if (scan_.ss == 0) emitBits({static_cast<uint32_t>(block[0] >> scan_.al) & 1, 1});
    if (scan_.se > 0) jpgEncodeAcRefine(block, ac_[alphabet]);
  }
}

void ProgressiveCoder::finishPass() {
  // Of the scripts' scans, those with several components leave no run pending, so the first
  // component's alphabet is the right one. Without this the run and the predictors would leak into
  // the next pass.
  jpgEmitEobRun(ac_[alphabetOf(scan_.indices[0])]);
  dcPredictor_ = {};
}

int32_t ProgressiveCoder::jpgBuildOptimalTables(PerComponent<HuffmanTable>& dcTables,
                                                PerComponent<HuffmanTable>& acTables, BitWriter& writer) {
  const auto fit = [](Alphabet& alphabet, HuffmanTable& table) {
    const int32_t code = jpgBuildOptimalTable(alphabet.counts, table);
    alphabet.codes = SymbolCodes(table);
    return code;
  };
  for (const uint8_t component : scan_.components()) {
    // Components 1 and 2 share counts, so each gets an equal table in its own slot.
    if (const int32_t code = fit(dc_[alphabetOf(component)], dcTables[component])) return code;
    if (const int32_t code = fit(ac_[alphabetOf(component)], acTables[component])) return code;
  }
  // Set only after every table has been fitted. The writer has to outlive the pass that follows.
  writer_ = &writer;
  return 0;
}

}  // namespace vexo::jpeg
