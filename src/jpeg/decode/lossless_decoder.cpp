/*
 * Turns Huffman-coded differences into samples, one row at a time, and stores them in the caller's
 * pixel layout. The differences go into the current row and are replaced there by samples,
 * predicted from the left and from the row above. A row may be decoded in several stretches from
 * left to right; finishRow must close it, since it makes that row the one above for the next.
 */
#include "jpeg/decode/lossless_decoder.h"

#include <algorithm>

#include "platform/result.h"
#include "platform/row_layout.h"

namespace vexo::jpeg {
namespace {

using Tables = std::span<const DecoderTable* const>;

// The table files category 16 as a run of one with no bits: its one difference is 32768.
constexpr int kCategory16Shift = 15;

VEXO_CODER_BODY DecodeOutcome jpgDecodeLosslessRun(ScanReader& reader, Tables tables, uint16_t* differences,
                                                   uint32_t pixels) {
  // Works on a copy of the bit position, which must be put back on both ways out, or the next
  // stretch would read the same bits again. Running out of bits is no error: the count merely
  // falls short.
  BitSource source = reader.bits();
  uint32_t done = 0;
  for (; done < pixels && reader.bitsLeft(source) > 0; ++done) {
    reader.ensureBlock(source);
    // Differences are kept modulo 65536: -1 is stored as 65535, and adding it to a left sample of
    // 10 wraps to 9.
    for (const DecoderTable* table : tables) {
      const DecodedSymbol symbol = source.peek(*table);
      if (symbol.length == 0) {
        reader.bits() = source;
        return {done, ERR_BAD_SCAN_DATA};
      }
      *differences++ = static_cast<uint16_t>(source.takeValue(symbol) + (symbol.run << kCategory16Shift));
    }
  }
  reader.bits() = source;
  return {done};
}

VEXO_AVX2 DecodeOutcome decodeRunAvx2(ScanReader& reader, Tables tables, uint16_t* differences, uint32_t pixels) {
  return jpgDecodeLosslessRun(reader, tables, differences, pixels);
}

// T.81 Table H.1, from the samples to the left, above, and above that on the left.
template <int kPredictor>
constexpr int32_t predict(int32_t a, int32_t b, int32_t c) {
  // With a = 100, b = 110 and c = 104, predictor 4 gives 106, 5 gives 103, 6 gives 108 and 7 gives
  // 105.
  switch (kPredictor) {
    case 1: return a;
    case 2: return b;
    case 3: return c;
    case 4: return a + b - c;
    case 5: return a + ((b - c) >> 1);
    case 6: return b + ((a - c) >> 1);
    default: return (a + b) >> 1;
  }
}

// For one component, whose samples are `step` apart. The first sample must have one on its left.
template <int kPredictor>
void jpgUndoPrediction(uint16_t* samples, const uint16_t* above, size_t step, size_t first, size_t end) {
  // Prediction needs finished samples, not differences, so the row must be undone from left to
  // right.
  uint16_t left = samples[first - step];
  for (size_t i = first; i < end; i += step) {
    samples[i] = left = static_cast<uint16_t>(samples[i] + predict<kPredictor>(left, above[i], above[i - step]));
  }
}

constexpr std::array kUndoers{jpgUndoPrediction<1>, jpgUndoPrediction<2>, jpgUndoPrediction<3>, jpgUndoPrediction<4>,
                              jpgUndoPrediction<5>, jpgUndoPrediction<6>, jpgUndoPrediction<7>};

template <uint32_t kBits>
void jpgPackLosslessRow(uint8_t* row, const uint16_t* samples, uint32_t begin, uint32_t end, uint32_t shift) {
  for (uint32_t x = begin; x < end; ++x) setSample(row, x, kBits, samples[x] << shift);
}

}  // namespace

LosslessDecoder::LosslessDecoder(const JpegCodecState& state, const Scan& scan,
                                 const PerComponent<ComponentDecoder>& components)
    : state_(&state), scan_(scan), current_(state.width * scan.count), above_(current_.size()) {
  for (uint32_t i = 0; i < scan.count; ++i) tables_[i] = components[scan.indices[i]].dc;
}

void LosslessDecoder::undoPrediction(uint32_t begin, uint32_t end) {
  const size_t step = scan_.count;
  // The first pixel of a row or restart interval has no usable left neighbour. It is predicted
  // from the sample above or from the middle of the range: 128 for a precision of 8 with no point
  // transform, 64 with one of 1.
  if (restarted_ || begin == 0) {
    const bool fromMiddle = restarted_ || state_->has(JPGF_ROW_PREDICTOR_RESET);
    for (size_t i = begin * step; i < (begin + 1) * step; ++i) {
      current_[i] += fromMiddle ? 1u << (state_->precision - scan_.al - 1) : above_[i];
    }
    restarted_ = false;
    ++begin;
  }
  // A first line has no row above it, so it takes predictor 1 whatever the scan asks for.
  const auto undo = kUndoers[firstLine_ ? 0 : scan_.ss - 1];
  for (size_t i = 0; i < step; ++i) undo(current_.data(), above_.data(), step, begin * step + i, end * step);
}

DecodeOutcome LosslessDecoder::decodePixels(ScanReader& reader, uint32_t begin, uint32_t end) {
  const Tables tables(tables_.data(), scan_.count);
  uint16_t* differences = &current_[begin * scan_.count];
  const DecodeOutcome outcome = state_->simdLevel == platform::SimdLevel::avx2
                                    ? decodeRunAvx2(reader, tables, differences, end - begin)
                                    : jpgDecodeLosslessRun(reader, tables, differences, end - begin);
  // Pixels decoded before a failure are still completed. With none decoded, the restart must stay
  // pending for the next call.
  if (outcome.mcus > 0) undoPrediction(begin, begin + outcome.mcus);
  return outcome;
}

void LosslessDecoder::packPixels(uint8_t* row, uint32_t begin, uint32_t end) const {
  const uint16_t* samples = current_.data();
  const uint32_t bits = jpgBitsPerPixel(state_->pixelLayout), shift = scan_.al, step = scan_.count;
  if (bits == 8) return jpgPackLosslessRow<8>(row, samples, begin, end, shift);
  if (bits == 12) return jpgPackLosslessRow<12>(row, samples, begin, end, shift);
  if (bits == 16) return jpgPackLosslessRow<16>(row, samples, begin, end, shift);
  // A scan may hold just some of the components, so it writes their bytes and leaves the others in
  // the row alone.
  for (uint32_t i = 0; i < step; ++i) {
    uint8_t* channel = row + bgrByteOf(scan_.indices[i]);
    for (size_t x = begin; x < end; ++x) channel[x * (bits / 8)] = static_cast<uint8_t>(samples[x * step + i] << shift);
  }
}

void LosslessDecoder::finishRow() {
  std::swap(current_, above_);
  // A restart that no pixel has followed yet makes the next row a first line too. One within this
  // row has been used up, and its effect ends here.
  firstLine_ = restarted_;
}

}  // namespace vexo::jpeg
