/*
 * Multiplies each pixel in place, taken as blue, green and red channels, by a 3 x 3 matrix of
 * fixed-point weights; the four entry points differ only in channel width and matrix.
 */
#include "kernel/palette/wide_rgb.h"

#include <algorithm>
#include <limits>

#include "platform/bytes.h"

namespace vexo {
namespace {

using Matrix = int32_t[3][3];

constexpr int32_t kOne = 8192;
// One short of half, so an exact half rounds down: 4096 + 4095 gives 0, 4097 + 4095 gives 1.
constexpr int32_t kRounding = kOne / 2 - 1;
// A row for each output channel. Rows add up to 8192, give or take 1, so an 8-bit gray comes out
// unchanged.
constexpr Matrix kToWide = {{7151, 897, 145}, {394, 7067, 731}, {1067, 2841, 4284}};
constexpr Matrix kFromWide = {{9467, -1151, -125}, {-305, 10232, -1735}, {-2156, -6498, 16846}};

// The pixels need no alignment.
template <class Channel>
void transform(void* pixels, uint32_t count, const Matrix& matrix) {
  constexpr size_t kStep = sizeof(Channel);
  for (auto* pixel = static_cast<uint8_t*>(pixels); count > 0; --count, pixel += 3 * kStep) {
    // All three channels are loaded before the first store overwrites one.
    const int32_t blue = loadLittle<Channel>(pixel);
    const int32_t green = loadLittle<Channel>(pixel + kStep);
    const int32_t red = loadLittle<Channel>(pixel + 2 * kStep);
    for (size_t channel = 0; channel < 3; ++channel) {
      const auto& weights = matrix[channel];
      const int32_t value = (weights[0] * blue + weights[1] * green + weights[2] * red + kRounding) / kOne;
      // Negative weights can lead out of range: red 255 alone gives green -54 under kFromWide,
      // stored as 0.
      storeLittle<Channel>(pixel + channel * kStep, std::clamp<int32_t>(value, 0, std::numeric_limits<Channel>::max()));
    }
  }
}

}  // namespace

void WINAPI clrBgrToWideRgb8(uint8_t* pixels, uint32_t count) { transform<uint8_t>(pixels, count, kToWide); }

void WINAPI clrBgrToWideRgb16(uint16_t* pixels, uint32_t count) { transform<uint16_t>(pixels, count, kToWide); }

void WINAPI clrWideRgbToBgr8(uint8_t* pixels, uint32_t count) { transform<uint8_t>(pixels, count, kFromWide); }

void WINAPI clrWideRgbToBgr16(uint16_t* pixels, uint32_t count) { transform<uint16_t>(pixels, count, kFromWide); }

}  // namespace vexo
