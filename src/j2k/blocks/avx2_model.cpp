// The model that decides a whole stripe at once, with logic on bit masks.
//
// An encoder knows a pass's outcome beforehand. A sample sees the neighbours that precede it in coding order as they
// will be after the pass, and the others as they were before it, so no context has to wait for another.
#include <array>
#include <bit>

#include "j2k/blocks/pass_model.h"
#include "j2k/blocks/stripe_mask.h"

namespace vexo::j2k {
namespace {

using namespace stripe;

constexpr int kMaxStripes = kAvx2ModelSide / kStripeRows;

// A byte shuffle that packs the symbols that are present, for each mask of those that are absent.
template <size_t width>
struct Packings {
  alignas(16) std::array<std::array<uint8_t, width>, 256> order{};
  std::array<uint8_t, 256> count{};
};

constexpr auto kRefinementPackings = [] {
  Packings<8> packings;
  for (int absent = 0; absent < 256; ++absent) {
    for (uint8_t slot = 0; slot < 8; ++slot) {
      if (!(absent >> slot & 1)) packings.order[absent][packings.count[absent]++] = slot;
    }
  }
  return packings;
}();

// A column has eight slots: each row's zero coding symbol and its sign. A sign without the symbol before it marks the
// end of a run, whose own three symbols come from the further slots.
constexpr uint8_t kRunEndsSlot = 8, kUniformZeroSlot = 9;
constexpr auto kColumnPackings = [] {
  Packings<16> packings;
  for (int absent = 0; absent < 256; ++absent) {
    const auto append = [&](int slot) {
      packings.order[absent][packings.count[absent]++] = static_cast<uint8_t>(slot);
    };
    for (int slot = 0; slot < 8; ++slot) {
      if (absent >> slot & 1) continue;
      if (slot % 2 == 1 && packings.count[absent] == 0) {
        const int row = slot / 2;
        for (const int prefix : {int{kRunEndsSlot}, kUniformZeroSlot + row / 2, kUniformZeroSlot + row % 2}) {
          append(prefix);
        }
      }
      append(slot);
    }
  }
  return packings;
}();

// Which neighbours of each sample are significant at the moment when it is coded.
struct Neighbours {
  Mask north, south, west, east;
  Mask northWest, northEast, southWest, southEast;
};

// The significance around a stripe during a pass. The stripe above is done, and the one below is not begun.
struct Surroundings {
  Mask before, after, stripeAbove, stripeBelow;
};

VEXO_AVX2_INLINE Neighbours neighboursOf(const Surroundings& state) {
  const Mask north = above(state.after, state.stripeAbove), south = below(state.before, state.stripeBelow);
  return {north,
          south,
          left(state.after),
          right(state.before),
          left(north),
          right(above(state.before, state.stripeAbove)),
          left(below(state.after, state.stripeBelow)),
          right(south)};
}

// T.800 Table D.1, as the four bits of the context's number.
VEXO_AVX2_INLINE void zeroCodingContexts(const Neighbours& n, Orientation band, Mask* bits) {
  const Mask upperOne = n.northWest | n.northEast, upperTwo = n.northWest & n.northEast;
  const Mask lowerOne = n.southWest | n.southEast, lowerTwo = n.southWest & n.southEast;
  const Mask diagonalOne = upperOne | lowerOne, diagonalTwo = upperTwo | lowerTwo | (upperOne & lowerOne);
  const Mask horizontalOne = n.west | n.east, horizontalTwo = n.west & n.east;
  const Mask verticalOne = n.north | n.south, verticalTwo = n.north & n.south;

  if (band == kHH) {
    const Mask diagonalThree = (upperTwo & lowerOne) | (lowerTwo & upperOne);
    const Mask straightOne = horizontalOne | verticalOne;
    const Mask straightTwo = horizontalTwo | verticalTwo | (horizontalOne & verticalOne);
    const Mask justOneStraight = straightOne & ~straightTwo;
    const Mask from3 = diagonalOne & ~diagonalTwo, from6 = diagonalTwo & ~diagonalThree;
    bits[0] = (~diagonalOne & justOneStraight) | (from3 & ~justOneStraight) | (from6 & straightOne);
    bits[1] = (~diagonalOne & straightTwo) | (from3 & ~straightOne) | from6;
    bits[2] = (from3 & straightOne) | from6;
    bits[3] = diagonalThree;
    return;
  }
  const bool turned = band == kHL;
  const Mask alongOne = turned ? verticalOne : horizontalOne, alongTwo = turned ? verticalTwo : horizontalTwo;
  const Mask acrossOne = turned ? horizontalOne : verticalOne, acrossTwo = turned ? horizontalTwo : verticalTwo;
  const Mask from5 = alongOne & ~alongTwo, from0 = ~(alongOne | acrossOne), is3 = ~alongOne & acrossOne & ~acrossTwo;
  bits[0] = (from5 & (acrossOne | ~diagonalOne)) | is3 | (from0 & diagonalOne & ~diagonalTwo);
  bits[1] = (from5 & (acrossOne | diagonalOne)) | is3 | (from0 & diagonalTwo);
  bits[2] = from5 | (~alongOne & acrossTwo);
  bits[3] = alongTwo;
}

// The signs of the samples, and of their neighbours whether significant or not.
struct Signs {
  Mask own, north, south, west, east;
};

// T.800 Table D.3, as the decision and the three bits of 1 + the context's number among those of signs.
VEXO_AVX2_INLINE void signContexts(const Neighbours& n, const Signs& signs, bool raw, Mask coded, Mask* bits) {
  const Mask horizontalMinus = (n.west & signs.west) | (n.east & signs.east);
  const Mask horizontalPlus = (n.west & ~signs.west) | (n.east & ~signs.east);
  const Mask verticalMinus = (n.north & signs.north) | (n.south & signs.south);
  const Mask verticalPlus = (n.north & ~signs.north) | (n.south & ~signs.south);
  const Mask horizontal = horizontalMinus ^ horizontalPlus, vertical = verticalMinus ^ verticalPlus;
  const Mask opposed = horizontal & vertical & (horizontalMinus ^ verticalMinus);
  const Mask predictedMinus = (horizontal & horizontalMinus) | (~horizontal & vertical & verticalMinus);
  bits[0] = coded & (raw ? signs.own : signs.own ^ predictedMinus);
  bits[1] = coded & ~(horizontal ^ vertical);
  bits[2] = coded & ((~horizontal & vertical) | opposed);
  bits[3] = coded & horizontal & ~opposed;
}

// Lists a stripe's symbols. The first four masks are the zero coding or run context, or all set for none; the others
// are the sign's, or all clear for none. A sample's bit is set if and only if it has a sign.
VEXO_AVX2_INLINE Symbol* listColumns(Mask* masks, uint32_t groups, Symbol* out) {
  constexpr char kAbsent = -128, kSign = 2 * (kFirstSignContext - 1);
  const __m256i zeroCoding = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 16, 2 * kRunContext, 0, 0, 0, 0, 0, kAbsent));
  const __m256i signCoding = _mm256_broadcastsi128_si256(
      _mm_add_epi8(_mm_setr_epi8(kAbsent, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), _mm_set1_epi8(kSign)));
  const __m128i runSymbols = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, symbolOf(kRunContext, 1),
                                           symbolOf(kUniformContext, 0), symbolOf(kUniformContext, 1), 0, 0, 0, 0, 0);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  transpose(masks);
  for (; groups != 0; groups &= groups - 1) {
    const __m256i packed = masks[std::countr_zero(groups)];
    const __m256i signCode = _mm256_srli_epi16(packed, 4) & nibble;
    const __m256i zeros =
        _mm256_shuffle_epi8(zeroCoding, packed & nibble) | _mm256_min_epu8(signCode, _mm256_set1_epi8(1));
    const __m256i signs = _mm256_shuffle_epi8(signCoding, signCode);
    const __m256i slots[] = {_mm256_unpacklo_epi8(zeros, signs), _mm256_unpackhi_epi8(zeros, signs)};
    const int absent[] = {_mm256_movemask_epi8(slots[0]), _mm256_movemask_epi8(slots[1])};
#pragma GCC unroll 8
    for (int column = 0; column < 8; ++column) {
      // Unpacking has left columns 0, 1, 4 and 5 in the first register.
      const int which = column / 2 % 2;
      const __m128i two = column < 4 ? _mm256_castsi256_si128(slots[which]) : _mm256_extracti128_si256(slots[which], 1);
      const __m128i own =
          column % 2 == 0 ? _mm_blend_epi32(two, runSymbols, 0b1100) : _mm_unpackhi_epi64(two, runSymbols);
      const auto key = static_cast<uint8_t>(absent[which] >> (column / 4 * 16 + column % 2 * 8));
      const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kColumnPackings.order[key].data()));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(own, order));
      out += kColumnPackings.count[key];
    }
  }
  return out;
}

// The masks are the bits of the symbol counted from the first of refinement, and last the samples that have none.
VEXO_AVX2_INLINE Symbol* listRefinements(Mask* masks, uint32_t groups, Symbol* out) {
  transpose(masks);
  for (; groups != 0; groups &= groups - 1) {
    const __m256i slots =
        _mm256_add_epi8(masks[std::countr_zero(groups)], _mm256_set1_epi8(symbolOf(kFirstRefinementContext, 0)));
    const int absent = _mm256_movemask_epi8(slots);
#pragma GCC unroll 4
    for (int quarter = 0; quarter < 4; ++quarter) {
      const __m128i half = quarter < 2 ? _mm256_castsi256_si128(slots) : _mm256_extracti128_si256(slots, 1);
      const auto key = static_cast<uint8_t>(absent >> 8 * quarter);
      const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kRefinementPackings.order[key].data()));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                       _mm_shuffle_epi8(quarter % 2 == 0 ? half : _mm_srli_si128(half, 8), order));
      out += kRefinementPackings.count[key];
    }
  }
  return out;
}

VEXO_AVX2_INLINE int64_t sumOf(__m256i quarters) {
  const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(quarters), _mm256_extracti128_si256(quarters, 1));
  return _mm_cvtsi128_si32(_mm_add_epi64(halves, _mm_srli_si128(halves, 8)));
}

// The error that a bit removes is linear in the fraction below it, so counting bits sums it for a whole stripe.
struct Tally {
  __m256i samples;
  __m256i fractions;

  // `planes` begins with the one below the coded bit. The fractions of the `inverted` samples count from the top.
  VEXO_AVX2_INLINE void add(Mask coded, const Mask* planes, Mask inverted) {
    __m256i sum = none();
    for (int i = 0; i < kFractionBits; ++i) sum = sum + sum + countBits(coded & (planes[i] ^ inverted));
    fractions += sum + countBits(coded & inverted);
    samples += countBits(coded);
  }

  VEXO_AVX2_INLINE int64_t weighted(int perSample, int perFraction) const {
    return sumOf(samples) * perSample + sumOf(fractions) * (perFraction >> kFractionBits);
  }
};

class Avx2Model final : public PassModel {
 public:
  VEXO_AVX2 void start(const J2kCodeBlock& block, int planes, bool measured) override {
    count_ = block.stripes();
    band_ = block.orientation;
    causal_ = (block.style & kVerticallyCausal) != 0;
    measured_ = measured;
    topBit_ = kMagnitudeBits - 1 - block.zeroPlanes;

    const int bytes = std::min(ceilDivide(1 + planes + (measured ? kFractionBits : 0), 8), 4);
    const Mask columns = columnsUpTo(block.width());
    for (int s = 1; s <= count_; ++s) {
      const int top = (s - 1) * kStripeRows, rows = std::min(block.height() - top, kStripeRows);
      for (int byte = 0; byte < bytes; ++byte) slice(block, top, byte, stripes_[s].planes + 8 * byte);
      stripes_[s].inside = columns & _mm256_set1_epi32(static_cast<int>(~0u >> 8 * (kStripeRows - rows)));
    }
    for (int s = 1; s <= count_ + 1; ++s) {
      stripes_[s].settled = stripes_[s].propagated = stripes_[s].visited = stripes_[s].refined = none();
    }
  }

  VEXO_AVX2 PassResult j2kSignificancePass(const PassRequest& pass, Symbol* symbols) override {
    Symbol* out = symbols;
    Tally tally{};
    for (Stripe* at = stripes_ + 1; at <= stripes_ + count_; ++at) {
      const Mask* plane = planeOf(*at, pass);
      Surroundings state{at->settled, at->settled, at[-1].propagated, causal_ ? none() : at[1].settled};
      at->visited = propagate(state, at->inside & ~state.before, *plane);
      at->propagated = state.after;
      if (!any(at->visited)) continue;

      const Mask fresh = state.after ^ state.before;
      Mask masks[kGroups];
      contextsOf(neighboursOf(state), at, at->visited, fresh, pass.raw, masks);
      out = listColumns(masks, occupiedGroups(at->visited), out);
      if (measured_) tally.add(fresh, plane + 1, none());
    }
    return {static_cast<size_t>(out - symbols), significanceGain(tally, pass)};
  }

  VEXO_AVX2 PassResult j2kRefinementPass(const PassRequest& pass, Symbol* symbols) override {
    Symbol* out = symbols;
    Tally tally{};
    for (Stripe* at = stripes_ + 1; at <= stripes_ + count_; ++at) {
      const Mask coded = at->settled, now = at->propagated, *plane = planeOf(*at, pass);
      if (!any(coded)) continue;
      const Mask vertical = above(now, at[-1].propagated) | below(now, causal_ ? none() : at[1].propagated);
      const Mask accompanied = vertical | left(vertical | now) | right(vertical | now);
      Mask masks[kGroups] = {*plane, accompanied & ~at->refined, at->refined, none(), none(), none(), none(), ~coded};
      out = listRefinements(masks, occupiedGroups(coded), out);
      at->refined = coded;
      if (measured_) tally.add(coded, plane + 1, ~*plane);
    }
    const int64_t gain = tally.weighted(pass.exact ? 0 : -kDistortionUnit / 4, kDistortionUnit);
    return {static_cast<size_t>(out - symbols), gain};
  }

  VEXO_AVX2 PassResult j2kCleanupPass(const PassRequest& pass, Symbol* symbols) override {
    Symbol* out = symbols;
    Tally tally{};
    for (Stripe* at = stripes_ + 1; at <= stripes_ + count_; ++at) {
      const Mask* plane = planeOf(*at, pass);
      const Mask waiting = at->inside & ~(at->propagated | at->visited), fresh = waiting & *plane;
      at->settled = at->propagated | fresh;
      if (!any(waiting)) continue;

      const Neighbours n =
          neighboursOf({at->propagated, at->settled, at[-1].settled, causal_ ? none() : at[1].propagated});
      const Mask disturbed = ~waiting | (n.north & firstRow()) | n.south | n.west | n.east | n.northWest | n.northEast |
                             n.southWest | n.southEast;
      const Mask runs = ~gatherColumn(disturbed) & firstRow(), wholeRuns = runs & ~gatherColumn(fresh);
      const Mask toldByRun = spreadDown(runs) & ~above(spreadDown(fresh), none());

      Mask masks[kGroups];
      contextsOf(n, at, (waiting & ~toldByRun) | wholeRuns, fresh, false, masks);
      static_assert(kRunContext == 0b1001);
      masks[0] |= wholeRuns;
      masks[3] |= wholeRuns;
      out = listColumns(masks, occupiedGroups(waiting), out);
      if (measured_) tally.add(fresh, plane + 1, none());
    }
    return {static_cast<size_t>(out - symbols), significanceGain(tally, pass)};
  }

 private:
  struct Stripe {
    Mask inside;
    Mask settled;     // significant after the last cleanup pass
    Mask propagated;  // significant after the last significance pass
    Mask visited;     // by that pass
    Mask refined;
    Mask planes[32 + kFractionBits];  // the signs, then the magnitudes from the first plane that is not zero
  };

  VEXO_AVX2_INLINE static Mask columnsUpTo(int width) {
    const __m256i lastColumn =
        _mm256_sub_epi32(_mm256_set1_epi32(width + 7), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i one = _mm256_set1_epi32(1);
    return spreadDown(_mm256_sub_epi32(_mm256_sllv_epi32(one, _mm256_srli_epi32(lastColumn, 3)), one));
  }

  // Makes eight planes from one byte of the samples, counted from the top once the zero planes are taken out.
  VEXO_AVX2_INLINE static void slice(const J2kCodeBlock& block, int top, int byte, Mask* planes) {
    const int stride = block.stride();
    const uint32_t* samples = block.samples.data() + top * stride;
    const __m128i toTop = _mm_cvtsi32_si128(block.zeroPlanes + 8 * byte);
    const __m256i sign = _mm256_set1_epi32(byte == 0 ? INT32_MIN : 0), topByte = _mm256_set1_epi32(-0x1000000);
    Mask groups[kGroups] = {};
    for (int x = 0; x < stride; x += J2kCodeBlock::kColumnGroup) {
      __m256i column = none();
#pragma GCC unroll 4
      for (int row = 0; row < kStripeRows; ++row) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + row * stride + x));
        column = _mm256_srli_epi32(column, 8) | (_mm256_sll_epi32(words, toTop) & topByte) | (words & sign);
      }
      groups[x / J2kCodeBlock::kColumnGroup] = column;
    }
    transpose(groups);
#pragma GCC unroll 8
    for (int bit = 0; bit < 8; ++bit) planes[bit] = groups[7 - bit];
  }

  const Mask* planeOf(const Stripe& of, const PassRequest& pass) const { return of.planes + 1 + topBit_ - pass.bit; }

  // Finds the samples that a significance pass visits, and leaves its outcome in `state.after`. A sample that becomes
  // significant draws in those that follow it, so this repeats until nothing more is drawn in.
  VEXO_AVX2_INLINE static Mask propagate(Surroundings& state, Mask candidates, Mask bits) {
    const Mask south = below(state.before, state.stripeBelow);
    const Mask ahead = south | right(above(state.before, state.stripeAbove) | state.before | south);
    while (true) {
      const Mask north = above(state.after, state.stripeAbove);
      const Mask visited =
          candidates & (ahead | north | left(north | state.after | below(state.after, state.stripeBelow)));
      const Mask gained = visited & bits & ~state.after;
      if (!any(gained)) return visited;
      state.after |= gained;
    }
  }

  // Fills in the masks that listColumns takes.
  VEXO_AVX2_INLINE void contextsOf(const Neighbours& n, const Stripe* at, Mask zeroCoded, Mask fresh, bool raw,
                                   Mask* masks) const {
    zeroCodingContexts(n, band_, masks);
    for (int bit = 0; bit < 4; ++bit) masks[bit] |= ~zeroCoded;
    const Mask own = at->planes[0];
    const Signs signs{own, above(own, at[-1].planes[0]), below(own, at[1].planes[0]), left(own), right(own)};
    signContexts(n, signs, raw, fresh, masks + 4);
  }

  VEXO_AVX2_INLINE static int64_t significanceGain(const Tally& tally, const PassRequest& pass) {
    return tally.weighted(pass.exact ? kDistortionUnit : 3 * kDistortionUnit / 4, 3 * kDistortionUnit);
  }

  alignas(32) Stripe stripes_[kMaxStripes + 2] = {};  // with one that stays insignificant at each end
  int count_ = 0;
  int topBit_ = 0;
  Orientation band_ = kLL;
  bool causal_ = false;
  bool measured_ = false;
};

}  // namespace

std::unique_ptr<PassModel> makeAvx2Model() { return std::make_unique<Avx2Model>(); }

}  // namespace vexo::j2k
