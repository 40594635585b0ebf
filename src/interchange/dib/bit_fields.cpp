/*
 * Rewrites masked pixels so that each channel has the same width and a fixed place. The
 * constructor turns the masks into bit ranges once and notes whether the layout already fits;
 * convert then repacks a row with those ranges. accepts has to come first, because the constructor
 * relies on masks that are not zero.
 */
#include "interchange/dib/bit_fields.h"

#include <algorithm>
#include <bit>

#include "platform/bytes.h"

namespace vexo::interchange {
namespace {

constexpr int32_t channelBitsOf(uint32_t pixelBits) { return pixelBits == 16 ? 5 : 8; }

// The top bits of the field that spans a mask.
BitRange fieldOf(uint32_t mask, int32_t channelBits) {
  // For mask 0x07E0 low is 5 and high is 10, a field of 6 bits.
  const int32_t low = std::countr_zero(mask);
  const int32_t high = static_cast<int32_t>(std::bit_width(mask)) - 1;
  BitRange field{};
  clrCalcBitRange(high - low + 1, channelBits, low, high, &field.count, &field.mask, &field.shift);
  return field;
}

}  // namespace

bool BitFields::accepts(const Dib& dib) {
  return (dib.bitCount == 16 || dib.bitCount == 32) && std::ranges::count(dib.masks, 0u) == 0;
}

BitFields::BitFields(const Dib& accepted)
    : bits_(accepted.bitCount),
      colorOrder_(bits_ == 32 && accepted.masks == kMasksRgb32 ? PIXORDER_RGB : PIXORDER_BGR),
      native_(colorOrder_ == PIXORDER_RGB || accepted.masks == (bits_ == 16 ? kMasksBgr555 : kMasksBgr32)) {
  std::ranges::transform(accepted.masks, fields_.begin(),
                         [&](uint32_t mask) { return fieldOf(mask, channelBitsOf(bits_)); });
}

template <class Pixel>
void BitFields::repack(uint8_t* row, uint32_t width) const {
  constexpr uint32_t kChannelBits = channelBitsOf(8 * sizeof(Pixel));
  constexpr uint32_t kFull = (1u << kChannelBits) - 1;
  for (uint32_t x = 0; x < width; ++x, row += sizeof(Pixel)) {
    const uint32_t pixel = loadLittle<Pixel>(row);
    uint32_t packed = 0;
    for (const BitRange& field : fields_) {
      const uint32_t value = field.valueOf(pixel);
      // A field narrower than the channel is stretched so that its largest value becomes the full
      // one: in a 5-bit channel, 5 out of 7 becomes 5 * 31 / 7 = 22.
      packed = packed << kChannelBits | (field.mask < kFull ? value * kFull / field.mask : value);
    }
    storeLittle<Pixel>(row, static_cast<Pixel>(packed));
  }
}

void BitFields::convert(uint8_t* row, uint32_t width) const {
  if (native_) return;
  if (bits_ == 16) {
    repack<uint16_t>(row, width);
  } else {
    repack<uint32_t>(row, width);
  }
}

}  // namespace vexo::interchange
