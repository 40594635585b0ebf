/*
 * Combines one stretch of pixels from two rows as a plan says. Each operand that the plan reads is
 * first copied to the start of a buffer of the object's own, so the rows may begin at any column.
 * A bitwise plan then works on whole words of packed pixels, while any other is unpacked into
 * 16-bit samples, calculated and packed again. Both ways end in the same result buffer, which the
 * next call overwrites. The layout has to fit the pixel format of the rows, as it alone decides
 * how they are cut into samples.
 */
#include "geometry/combine/row_combiner.h"

#include <algorithm>
#include <span>

#include "kernel/descriptor/bit_range.h"
#include "kernel/pixels/rows.h"
#include "platform/row_layout.h"

namespace vexo::geometry {
namespace {

using Kind = SampleLayout::Kind;
using Word = uintptr_t;  // bitwise plans work on so many bytes at once

constexpr uint32_t kChannelBits555 = 5;

// The product fits in 32 bits even for 16-bit samples: 65535 x 65535 is 4294836225. With max 255,
// 50 by 100 gives 12750 / 100 = 127, while 100 by 50 would give 510 and stops at 255.
uint32_t quotient(uint32_t dividend, uint32_t divisor, uint32_t max) {
  return divisor == 0 ? max : std::min(dividend * max / divisor, max);
}

// The results take the place of the destination's samples.
void calculate(Arithmetic function, uint32_t max, std::span<const uint16_t> source, std::span<uint16_t> destination) {
  // While both operands are at most max, so is the result of every formula, and pack can shift it
  // into its field without touching a neighbour.
  const auto each = [&](auto formula) {
    for (size_t i = 0; i < source.size(); ++i) {
      destination[i] = static_cast<uint16_t>(formula(source[i], destination[i]));
    }
  };
  switch (function) {
    case Arithmetic::add: return each([=](uint32_t s, uint32_t d) { return std::min(d + s, max); });
    // Taking away the smaller of the two stops at 0 where unsigned numbers would wrap: d = 10 and
    // s = 30 give 10 - 10.
    case Arithmetic::subtractSource: return each([](uint32_t s, uint32_t d) { return d - std::min(s, d); });
    case Arithmetic::subtractDestination: return each([](uint32_t s, uint32_t d) { return s - std::min(s, d); });
    case Arithmetic::multiply: return each([=](uint32_t s, uint32_t d) { return s * d / max; });
    case Arithmetic::divideBySource: return each([=](uint32_t s, uint32_t d) { return quotient(d, s, max); });
    case Arithmetic::divideByDestination: return each([=](uint32_t s, uint32_t d) { return quotient(s, d, max); });
    case Arithmetic::average: return each([](uint32_t s, uint32_t d) { return (d + s) / 2; });
    case Arithmetic::minimum: return each([](uint32_t s, uint32_t d) { return std::min(s, d); });
    case Arithmetic::maximum: return each([](uint32_t s, uint32_t d) { return std::max(s, d); });
  }
}

}  // namespace

std::optional<SampleLayout> sampleLayoutOf(const BitmapDesc& bitmap) {
  const uint32_t bits = bitmap.bitsPerPixel;
  if (isDeepGray(bitmap)) {
    const auto range = significantBits(bitmap, bitmap.bitsPerPixel);
    if (!range) return std::nullopt;
    return SampleLayout{Kind::gray, 1, bits, range->mask, range->shift};
  }
  if (bits == 16) return SampleLayout{Kind::rgb555, 3, kChannelBits555, (1u << kChannelBits555) - 1};
  // So 48 bits make 3 samples of 16, 24 bits make 3 of 8, and 4 bits make 1 of 4.
  const uint32_t fieldBits = bits > 32 ? 16 : std::min(bits, 8u);
  return SampleLayout{Kind::whole, bits / fieldBits, fieldBits, (1u << fieldBits) - 1};
}

// Sizes are rounded up to whole words because combineBits loads nothing smaller. destination_,
// result_ and samples_ take their sizes from members that must stay declared before them.
RowCombiner::RowCombiner(CombinePlan plan, const SampleLayout& layout, uint32_t bitsPerPixel, uint32_t pixels)
    : plan_(plan),
      layout_(layout),
      bitsPerPixel_(bitsPerPixel),
      pixels_(pixels),
      source_(static_cast<size_t>(roundUp(packedBytes(pixels, bitsPerPixel), sizeof(Word)))),
      destination_(source_.size()),
      result_(source_.size()),
      sourceSamples_(plan & PLAN_BITWISE ? 0 : size_t{pixels} * layout.perPixel),
      samples_(sourceSamples_.size()) {}

void RowCombiner::combineBits() {
  // Widens one truth bit to a whole word, so that the loop needs no branches. The nibble 6, binary
  // 0110, fills onlyDestination and onlySource, which is XOR.
  const auto outcome = [this](uint32_t s, uint32_t d) { return plan_ >> (2 * s + d) & 1 ? ~Word{0} : Word{0}; };
  const Word neither = outcome(0, 0);
  const Word onlyDestination = outcome(0, 1);
  const Word onlySource = outcome(1, 0);
  const Word both = outcome(1, 1);
  for (size_t at = 0; at < result_.size(); at += sizeof(Word)) {
    const auto s = loadLittle<Word>(&source_[at]);
    const auto d = loadLittle<Word>(&destination_[at]);
    storeLittle<Word>(&result_[at],
                      (~s & ((~d & neither) | (d & onlyDestination))) | (s & ((~d & onlySource) | (d & both))));
  }
  // A plan such as NOT also sets the bits outside the gray range, so they are cleared here. The
  // shift binds tighter than the &.
  if (layout_.kind != Kind::gray) return;
  for (size_t x = 0; x < pixels_; ++x) {
    const uint32_t significant = getSample(result_.data(), x, bitsPerPixel_) & layout_.max << layout_.shift;
    setSample(result_.data(), x, bitsPerPixel_, significant);
  }
}

void RowCombiner::unpack(const std::vector<uint8_t>& pixels, bool inverted, std::vector<uint16_t>& samples) const {
  const uint32_t flip = inverted ? layout_.max : 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    // Sample 4 of rgb555 lies in pixel 1, and is shifted down by 4 % 3 * 5 = 5 bits.
    const uint32_t field = layout_.kind == Kind::rgb555
                               ? getSample(pixels.data(), i / 3, 16) >> i % 3 * kChannelBits555
                               : getSample(pixels.data(), i, layout_.fieldBits) >> layout_.shift;
    samples[i] = static_cast<uint16_t>((field & layout_.max) ^ flip);
  }
}

void RowCombiner::pack(const std::vector<uint16_t>& samples, bool inverted) {
  if (layout_.kind == Kind::rgb555) {
    for (size_t x = 0; x < pixels_; ++x) {
      const uint16_t* channels = &samples[3 * x];
      // Bit 15 belongs to no channel, so it does not survive from the operands.
      const uint32_t pixel = (channels[2] << kChannelBits555 | channels[1]) << kChannelBits555 | channels[0];
      setSample(result_.data(), x, 16, inverted ? ~pixel : pixel);
    }
    return;
  }
  const uint32_t flip = inverted ? layout_.max : 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    setSample(result_.data(), i, layout_.fieldBits, (samples[i] ^ flip) << layout_.shift);
  }
}

void RowCombiner::combineSamples() {
  unpack(source_, plan_ & PLAN_INVERTS_SOURCE, sourceSamples_);
  unpack(destination_, plan_ & PLAN_INVERTS_DESTINATION, samples_);
  // samples_ goes in as the destination and comes out as the result, so it must be unpacked anew
  // for each row.
  calculate(static_cast<Arithmetic>(plan_ & PLAN_FUNCTION), layout_.max, sourceSamples_, samples_);
  pack(samples_, plan_ & PLAN_INVERTS_RESULT);
}

const uint8_t* RowCombiner::combine(const uint8_t* sourceRow, uint32_t sourceColumn, const uint8_t* destinationRow,
                                    uint32_t destinationColumn) {
  // A row that is not read is not touched, not even its pointer, and its buffer keeps the zeros it
  // was made with.
  if (plan_ & PLAN_READS_SOURCE) copyPixels(source_.data(), 0, sourceRow, sourceColumn, pixels_, bitsPerPixel_);
  if (plan_ & PLAN_READS_DESTINATION) {
    copyPixels(destination_.data(), 0, destinationRow, destinationColumn, pixels_, bitsPerPixel_);
  }
  if (plan_ & PLAN_BITWISE) {
    combineBits();
  } else {
    combineSamples();
  }
  return result_.data();
}

}  // namespace vexo::geometry
