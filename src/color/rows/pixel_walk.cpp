/*
 * Unpacks packed rows into samples or 16-bit channels, and packs them again. The depth known at
 * run time first picks an instantiation, so that the loop over the pixels works with a constant.
 * Colours pass through ordered() in both directions, which lets the rules in between count on
 * blue, green, red whatever the row's order.
 */
#include "color/rows/pixel_walk.h"

#include <type_traits>
#include <utility>

#include "kernel/palette/direct_color.h"

namespace vexo::color {
namespace {

// Calls `work` with the depth as a constant, for which the accessors fold to shifts and masks.
template <uint32_t... kDepths, class Work>
void withConstant(uint32_t bits, Work work) {
  ((bits == kDepths ? work(std::integral_constant<uint32_t, kDepths>{}) : void()), ...);
}

// A depth outside the list matches no constant, so `work` does not run and the output stays as it
// was.
template <class Work>
void withSampleDepth(uint32_t bits, Work work) {
  withConstant<1, 2, 3, 4, 5, 6, 7, 8, 12, 16>(bits, work);
}

template <class Work>
void withColorDepth(uint32_t bits, Work work) {
  withConstant<16, 24, 32, 48, 64>(bits, work);
}

constexpr bool hasFourthChannel(uint32_t bits) { return bits == 32 || bits == 64; }

// The top bit of a 5-5-5 word stands for the fourth channel.
template <uint32_t kBits>
Color loadColor(const uint8_t* at) {
  const auto channel = [at](uint32_t index) {
    // The product binds before the shift: index 2 moves the word down by 10.
    if constexpr (kBits == 16) return widenByte(widenFiveBits(loadLittle<uint16_t>(at) >> 5 * index));
    return kBits <= 32 ? widenByte(at[index]) : loadLittle<uint16_t>(at + 2 * index);
  };
  Color color{channel(0), channel(1), channel(2), 0};
  // Read as signed, a word with its top bit set is negative, so 0x8000 gives a fourth channel of
  // 0xFFFF.
  if constexpr (kBits == 16) color.fourth = loadLittle<int16_t>(at) < 0 ? UINT16_MAX : 0;
  if constexpr (hasFourthChannel(kBits)) color.fourth = channel(3);
  return color;
}

template <uint32_t kBits>
void storeColor(uint8_t* at, Color color) {
  if constexpr (kBits == 16) {
    // Each channel keeps its top five bits: a red of 0xFFFF becomes 31, then 0x7C00.
    storeLittle<uint16_t>(at,
                          color.blue >> 11 | color.green >> 11 << 5 | color.red >> 11 << 10 | color.fourth >> 15 << 15);
  } else {
    const auto store = [at](uint32_t index, uint16_t channel) {
      if constexpr (kBits <= 32) {
        at[index] = channel >> 8;
      } else {
        storeLittle<uint16_t>(at + 2 * index, channel);
      }
    };
    store(0, color.blue);
    store(1, color.green);
    store(2, color.red);
    // At 24 and 48 bits the fourth channel is dropped.
    if constexpr (hasFourthChannel(kBits)) store(3, color.fourth);
  }
}

Color ordered(Color color, bool redFirst) {
  // The swap is its own inverse, so unpacking and packing share it.
  if (redFirst) std::swap(color.blue, color.red);
  return color;
}

}  // namespace

void unpack(const uint8_t* row, Packing packing, std::span<Sample> samples) {
  withSampleDepth(packing.bits, [=](auto bits) {
    for (size_t x = 0; x < samples.size(); ++x) samples[x] = static_cast<Sample>(getSample(row, x, bits));
  });
}

void unpack(const uint8_t* row, Packing packing, std::span<Color> colors) {
  withColorDepth(packing.bits, [=](auto bits) {
    for (size_t x = 0; x < colors.size(); ++x) {
      colors[x] = ordered(loadColor<decltype(bits)::value>(row + x * (bits / 8)), packing.redFirst);
    }
  });
}

void pack(std::span<const Sample> samples, Packing packing, uint8_t* row) {
  withSampleDepth(packing.bits, [=](auto bits) {
    for (size_t x = 0; x < samples.size(); ++x) setSample(row, x, bits, samples[x]);
  });
}

void pack(std::span<const Color> colors, Packing packing, uint8_t* row) {
  withColorDepth(packing.bits, [=](auto bits) {
    for (size_t x = 0; x < colors.size(); ++x) {
      storeColor<decltype(bits)::value>(row + x * (bits / 8), ordered(colors[x], packing.redFirst));
    }
  });
}

}  // namespace vexo::color
