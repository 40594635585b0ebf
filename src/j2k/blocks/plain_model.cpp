// The model that keeps one state word for each column of a stripe, so that every context is a table look-up.
#include <algorithm>
#include <array>
#include <vector>

#include "j2k/blocks/pass_model.h"

namespace vexo::j2k {
namespace {

// The bits of a state word, for row 0. Those of each further row lie kRowShift higher, and the nine from the row's
// shift on tell which samples of its 3 x 3 neighbourhood are significant.
constexpr int kRowShift = 3;
constexpr uint32_t kNeighbourhoods = 1u << 9;
// The windows overlap, so one bit serves several rows: bit 7 is kBelow for row 0, kSelf for row 1
// and kAbove for row 2. A single store thus tells the rows above and below of a new significant
// sample.
constexpr uint32_t kAbove = 1u << 1, kLeft = 1u << 3, kSelf = 1u << 4, kRight = 1u << 5, kBelow = 1u << 7;
constexpr uint32_t kNeighbours = (kNeighbourhoods - 1) & ~kSelf;
// The window of row 3 ends at bit 17, and these flags lie above it. They move with the row too, so
// the kNegative of one row is the kAboveNegative of the next: 21 = 18 + 3.
constexpr uint32_t kAboveNegative = 1u << 18, kVisited = 1u << 20, kNegative = 1u << 21;
// Row 3 finds the sign below it here, because kNegative for a fifth row would be bit 33, outside
// the word.
constexpr uint32_t kBelowStripeNegative = 1u << 31;

constexpr uint32_t inAllRows(uint32_t bit) {
  return bit | bit << kRowShift | bit << 2 * kRowShift | bit << 3 * kRowShift;
}

// T.800 Table D.1
constexpr int zeroCodingContext(Orientation band, int horizontal, int vertical, int diagonal) {
  if (band == kHH) {
    const int straight = horizontal + vertical;
    // Diagonals rank first here: one diagonal and two straight neighbours give 3 + 2 = 5.
    return diagonal >= 3 ? 8 : diagonal == 2 ? 6 + std::min(straight, 1) : 3 * diagonal + std::min(straight, 2);
  }
  // HL swaps the two directions, so one set of rules serves both. In LH, one horizontal, no
  // vertical and two diagonal neighbours give 5 + 1 = 6.
  const int along = band == kHL ? vertical : horizontal, across = band == kHL ? horizontal : vertical;
  if (along == 2) return 8;
  if (along == 1) return across >= 1 ? 7 : 5 + std::min(diagonal, 1);
  return across >= 1 ? 2 + across : std::min(diagonal, 2);
}

constexpr auto kZeroCoding = [] {
  std::array<std::array<Symbol, kNeighbourhoods>, 4> tables{};
  for (const Orientation band : {kLL, kHL, kLH, kHH}) {
    for (uint32_t around = 0; around < kNeighbourhoods; ++around) {
      const int horizontal = std::popcount(around & (kLeft | kRight));
      const int vertical = std::popcount(around & (kAbove | kBelow));
      const int diagonal = std::popcount(around & kNeighbours) - horizontal - vertical;
      // Stored with decision 0, so that codeZero only has to add the coded bit to get the whole
      // symbol.
      tables[band][around] = symbolOf(zeroCodingContext(band, horizontal, vertical, diagonal), 0);
    }
  }
  return tables;
}();

// T.800 Table D.3: the symbol of a positive sample. The index has the significance of the neighbours above, left, right
// and below at their places in a state word, and each one's sign in the bit below that.
constexpr auto kSignCoding = [] {
  std::array<Symbol, 256> table{};
  for (uint32_t index = 0; index < table.size(); ++index) {
    const auto lean = [&](uint32_t at) { return !(index & at) ? 0 : index & at >> 1 ? -1 : 1; };
    // Runs from -4 to 4, with horizontal neighbours outweighing vertical ones. Opposite signs in
    // one direction cancel out.
    const int prediction =
        3 * std::clamp(lean(kLeft) + lean(kRight), -1, 1) + std::clamp(lean(kAbove) + lean(kBelow), -1, 1);
    // Mirrored neighbourhoods share a context, and the decision tells whether the sign differs
    // from the predicted one. A negative left and a positive upper neighbour give -3 + 1 = -2,
    // hence context 12 with decision 1 for a positive sample; codeSign flips that to 0 for a
    // negative one.
    table[index] = symbolOf(kFirstSignContext + std::max(prediction, -prediction), prediction < 0 ? 1 : 0);
  }
  return table;
}();

// The squared error that a coded bit removes, by that bit and the fraction below it. A decoder takes the middle of what
// it does not know yet, or in the exact plane knows all.
using DistortionTable = std::array<int32_t, 2 << kFractionBits>;

constexpr DistortionTable distortionTable(double before, bool exact) {
  DistortionTable table{};
  for (size_t index = 0; index < table.size(); ++index) {
    const double value = static_cast<double>(index) / (1 << kFractionBits);
    const double error = value - before, remaining = exact ? 0 : value - (value < 1 ? 0.5 : 1.5);
    table[index] = static_cast<int32_t>(kDistortionUnit * (error * error - remaining * remaining));
  }
  return table;
}

// A sample not yet significant was taken as 0, and one being refined as 1, the middle of the two
// steps left open. The second table of each pair is for the exact plane.
constexpr std::array kSignificanceGain{distortionTable(0, false), distortionTable(0, true)};
constexpr std::array kRefinementGain{distortionTable(1, false), distortionTable(1, true)};

// One pass over a block. It lives in registers, where the stores of symbols cannot disturb it.
struct Scan {
  ptrdiff_t wordStride;
  ptrdiff_t sampleStride;
  const Symbol* zeroCoding;
  const int32_t* gain;
  int toTop;  // the shift that brings the coded bit to bit 31
  bool raw;
  bool causal;
  Symbol* out;
  int32_t distortion = 0;

  uint32_t bitOf(uint32_t sample) const { return sample << toTop >> 31; }
  // Keeps the coded bit and the five below it, which makes an index under 64. The left shift drops
  // the sign and the higher bits; in the lowest planes, zeros fill the missing fraction.
  void measure(uint32_t sample) { distortion += gain[sample << toTop >> (31 - kFractionBits)]; }

  template <int row>
  [[gnu::always_inline]] void codeSign(uint32_t* word, uint32_t& state, uint32_t sample) {
    constexpr int kShift = kRowShift * row;
    constexpr uint32_t kBelowNegative =
        row == kStripeRows - 1 ? kBelowStripeNegative : kNegative << (kShift + kRowShift);
    const auto signOf = [](uint32_t of, uint32_t negative, uint32_t at) { return of & negative ? at >> 1 : 0; };
    // The mask also removes kSelf, whose place in the index is taken by the sign of the right
    // neighbour.
    const uint32_t around = (state >> kShift & (kAbove | kLeft | kRight | kBelow)) |
                            signOf(state, kAboveNegative << kShift, kAbove) | signOf(state, kBelowNegative, kBelow) |
                            signOf(word[-1], kNegative << kShift, kLeft) | signOf(word[1], kNegative << kShift, kRight);
    const uint32_t negative = sample >> 31;
    *out++ = static_cast<Symbol>(raw ? negative : kSignCoding[around] ^ negative);
    measure(sample);

    // Updates the caller's copy of the word, so that the next row of this column already sees the
    // new neighbour. The columns beside it are changed in memory, and their own turn loads them
    // later.
    state |= (kSelf | negative * kNegative) << kShift;
    word[-1] |= kRight << kShift;
    word[1] |= kLeft << kShift;
    // With causal coding the stripe above is never told, so its contexts do not depend on samples
    // of a later stripe.
    if (row == 0 && !causal) tellStripe(word - wordStride, kBelow << 3 * kRowShift, negative * kBelowStripeNegative);
    if (row == kStripeRows - 1) tellStripe(word + wordStride, kAbove, negative * kAboveNegative);
  }

  static void tellStripe(uint32_t* word, uint32_t significant, uint32_t negative) {
    // The left column sees the sample diagonally to its right, one bit higher, and the right
    // column one bit lower. Signs go only to the column itself, as diagonals have no part in sign
    // prediction.
    word[-1] |= significant << 1;
    word[0] |= significant | negative;
    word[1] |= significant >> 1;
  }

  template <int row>
  [[gnu::always_inline]] void codeZero(uint32_t* word, uint32_t& state, const uint32_t* column) {
    const uint32_t sample = column[row * sampleStride];
    *out++ = static_cast<Symbol>(zeroCoding[state >> kRowShift * row & kNeighbours] + bitOf(sample));
    if (bitOf(sample)) codeSign<row>(word, state, sample);
  }

  template <int row>
  [[gnu::always_inline]] void propagate(uint32_t* word, uint32_t& state, const uint32_t* column) {
    const uint32_t own = state >> kRowShift * row;
    // A significant sample is left to refinement, and one without significant neighbours to
    // cleanup.
    if ((own & kSelf) || !(own & kNeighbours)) return;
    codeZero<row>(word, state, column);
    // Set whether or not the sample became significant: refinement must pass over a new one, and
    // cleanup must not code a zero twice.
    state |= kVisited << kRowShift * row;
  }

  template <int row>
  [[gnu::always_inline]] void refine(uint32_t state, const uint32_t* column) {
    const uint32_t own = state >> kRowShift * row, sample = column[row * sampleStride];
    const bool coded = (own & (kSelf | kVisited)) == kSelf;
    // At the first refinement the magnitude down to this bit is 2 or 3, as the leading 1 lies one
    // plane higher. From 4 on, the sample has been refined before.
    const bool refinedBefore = (sample & ~kSignBit) >> (31 - toTop) > 3;
    const int context = kFirstRefinementContext + std::max(2 * refinedBefore, own & kNeighbours ? 1 : 0);
    *out = symbolOf(context, bitOf(sample));
    // The symbol is written in any case and kept only if the sample belongs to this pass;
    // otherwise the next one overwrites it. This saves a branch, but needs room for one symbol
    // past the last.
    out += coded;
    distortion += gain[sample << toTop >> (31 - kFractionBits)] * coded;
  }

  // `runEnd` is the row whose bit a run has told already, or -1.
  template <int row>
  [[gnu::always_inline]] void cleanUp(uint32_t* word, uint32_t& state, const uint32_t* column, int runEnd) {
    // The run has already told that this bit is 1, so only the sign is left to code. Rows before
    // it are known to be 0 and give no symbols.
    if (row == runEnd) codeSign<row>(word, state, column[row * sampleStride]);
    if (row > runEnd && !(state >> kRowShift * row & (kSelf | kVisited))) codeZero<row>(word, state, column);
  }

  // Gives the first row whose bit is set, or kStripeRows.
  int codeRun(const uint32_t* column) {
    // The extra bit above the four rows stops the count at kStripeRows when no sample has its bit
    // set.
    uint32_t bits = 1 << kStripeRows;
    for (int row = 0; row < kStripeRows; ++row) bits |= bitOf(column[row * sampleStride]) << row;
    const int end = std::countr_zero(bits);
    *out++ = symbolOf(kRunContext, end < kStripeRows ? 1 : 0);
    // Otherwise the row follows in two bits, the higher first: row 2 gives 1, then 0.
    if (end == kStripeRows) return end;
    *out++ = symbolOf(kUniformContext, end / 2);
    *out++ = symbolOf(kUniformContext, end % 2);
    return end;
  }
};

// The state words carry significance, signs and visits from pass to pass, so a model serves one
// block at a time. Significance and signs last until the next start, visits until the end of a
// cleanup.
class PlainModel final : public PassModel {
 public:
  void start(const J2kCodeBlock& block, int /*planes*/, bool /*measured*/) override {
    // Only the address is kept, so the block must outlive its passes.
    block_ = &block;
    words_.assign((block.stripes() + 2) * (block.width() + 2), 0);
  }

  PassResult j2kSignificancePass(const PassRequest& pass, Symbol* symbols) override {
    return scanColumns(pass, kSignificanceGain, symbols,
                       [](Scan& scan, uint32_t* word, const uint32_t* column, int rows) {
                         uint32_t state = *word;
                         // A zero word has no significant sample or neighbour in any row, so
                         // nothing can propagate.
                         if (state == 0) return;
                         scan.propagate<0>(word, state, column);
                         if (rows > 1) scan.propagate<1>(word, state, column);
                         if (rows > 2) scan.propagate<2>(word, state, column);
                         if (rows > 3) scan.propagate<3>(word, state, column);
                         *word = state;
                       });
  }

  PassResult j2kRefinementPass(const PassRequest& pass, Symbol* symbols) override {
    return scanColumns(pass, kRefinementGain, symbols, [](Scan& scan, uint32_t* word, const uint32_t* column, int) {
      const uint32_t state = *word;
      // Also spares the four rows of a column that has nothing to refine. Otherwise all four are
      // read, even in a shorter last stripe, whose surplus rows never become significant and so
      // yield no symbol.
      if (!(state & inAllRows(kSelf))) return;
      scan.refine<0>(state, column);
      scan.refine<1>(state, column);
      scan.refine<2>(state, column);
      scan.refine<3>(state, column);
    });
  }

  PassResult j2kCleanupPass(const PassRequest& pass, Symbol* symbols) override {
    return scanColumns(pass, kSignificanceGain, symbols,
                       [](Scan& scan, uint32_t* word, const uint32_t* column, int rows) {
                         uint32_t state = *word;
                         // A run needs a full stripe column in which nothing is significant,
                         // visited or next to a significant sample. The word is read here, after
                         // earlier columns of this pass have updated it.
                         const int runEnd = state == 0 && rows == kStripeRows ? scan.codeRun(column) : -1;
                         // The word is still 0, so there is nothing to store and no visit to
                         // clear.
                         if (runEnd == kStripeRows) return;
                         scan.cleanUp<0>(word, state, column, runEnd);
                         if (rows > 1) scan.cleanUp<1>(word, state, column, runEnd);
                         if (rows > 2) scan.cleanUp<2>(word, state, column, runEnd);
                         if (rows > 3) scan.cleanUp<3>(word, state, column, runEnd);
                         *word = state & ~inAllRows(kVisited);
                       });
  }

 private:
  template <class CodeColumn>
  PassResult scanColumns(const PassRequest& pass, const std::array<DistortionTable, 2>& gain, Symbol* symbols,
                         CodeColumn codeColumn) {
    const int width = block_->width();
    Scan scan{.wordStride = width + 2,
              .sampleStride = block_->stride(),
              .zeroCoding = kZeroCoding[block_->orientation].data(),
              .gain = gain[pass.exact].data(),
              .toTop = 31 - pass.bit,
              .raw = pass.raw,
              .causal = (block_->style & kVerticallyCausal) != 0,
              .out = symbols};
    for (int stripe = 0; stripe < block_->stripes(); ++stripe) {
      // Skips the border row and the border column, which let codeSign write to all neighbours
      // without checking for the edges of the block.
      uint32_t* words = &words_[(stripe + 1) * scan.wordStride + 1];
      const uint32_t* samples = &block_->samples[stripe * kStripeRows * scan.sampleStride];
      // A block 10 samples high leaves 10 - 8 = 2 rows for its third stripe.
      const int rows = std::min(block_->height() - stripe * kStripeRows, kStripeRows);
      for (int x = 0; x < width; ++x) codeColumn(scan, words + x, samples + x, rows);
    }
    return {static_cast<size_t>(scan.out - symbols), scan.distortion};
  }

  const J2kCodeBlock* block_ = nullptr;
  std::vector<uint32_t> words_;  // with a border all round
};

}  // namespace

std::unique_ptr<PassModel> makePlainModel() { return std::make_unique<PlainModel>(); }

}  // namespace vexo::j2k
