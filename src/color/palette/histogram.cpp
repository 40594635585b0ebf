#include "color/palette/histogram.h"

#include <algorithm>
#include <utility>

#include "kernel/palette/color_value.h"
#include "kernel/palette/direct_color.h"
#include "kernel/palette/dither.h"

namespace vexo::color {
namespace {

constexpr uint32_t kFullBin = 32768;
constexpr uint32_t kAxes = 3;
constexpr uint32_t kChannelBits = 5;
constexpr uint32_t kChannelMax = (1u << kChannelBits) - 1;

// From this many colours on, those that dominate the picture get a box each unasked.
constexpr size_t kLargePalette = 64;

uint32_t channelOf(uint16_t key, size_t axis) { return key >> kChannelBits * (kAxes - 1 - axis) & kChannelMax; }

bool splitsLater(const ColorBox& a, const ColorBox& b) {
  return std::pair(a.totalVariance(), a.keys.size()) < std::pair(b.totalVariance(), b.keys.size());
}

// Parts two or more keys at the box's mean on its widest axis, and gives the size of the lower part. The key at which
// the two ends meet goes to the upper part, so neither is empty.
size_t partition(const ColorBox& box) {
  const size_t axis = std::ranges::max_element(box.variance) - box.variance.begin();
  const auto isLow = [&](size_t at) { return channelOf(box.keys[at], axis) <= box.mean[axis]; };
  size_t left = 0;
  for (size_t right = box.keys.size() - 1; left < right;) {
    if (isLow(left)) {
      ++left;
    } else if (!isLow(right)) {
      --right;
    } else {
      std::swap(box.keys[left++], box.keys[right--]);
    }
  }
  return left;
}

}  // namespace

RGBQUAD ColorBox::meanColor() const {
  return rgbQuad(widenFiveBits(mean[0]), widenFiveBits(mean[1]), widenFiveBits(mean[2]));
}

ColorHistogram::ColorHistogram() : bins_(InverseColorTable::kCells) { keys_.reserve(InverseColorTable::kCells); }

void ColorHistogram::add(const uint8_t* pixels, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x, pixels += 3) {
    const auto key = static_cast<uint16_t>(InverseColorTable::keyOf(rgbQuad(pixels[2], pixels[1], pixels[0])));
    if (bins_[key] == 0) keys_.push_back(key);
    if (bins_[key] == kFullBin) {
      // Rounding up keeps every colour that was seen.
      for (const uint16_t seen : keys_) bins_[seen] = (bins_[seen] + 1) / 2;
    }
    ++bins_[key];
  }
}

ColorBox ColorHistogram::boxOf(std::span<uint16_t> keys) const {
  ColorBox box{keys};
  uint64_t weight = 0;
  std::array<uint64_t, kAxes> sums{};
  std::array<uint64_t, kAxes> squareSums{};
  for (const uint16_t key : keys) {
    const uint64_t bin = bins_[key];
    weight += bin;
    for (size_t axis = 0; axis < kAxes; ++axis) {
      const uint32_t channel = channelOf(key, axis);
      sums[axis] += bin * channel;
      squareSums[axis] += bin * channel * channel;
    }
  }
  for (size_t axis = 0; axis < kAxes; ++axis) {
    const uint64_t mean = sums[axis] / weight;
    box.mean[axis] = static_cast<uint32_t>(mean);
    box.variance[axis] =
        static_cast<uint32_t>((squareSums[axis] + mean * mean * weight - 2 * mean * sums[axis]) / weight);
  }
  return box;
}

// Moves a key that is more than twice as frequent as any other to the front. False when there is none.
bool ColorHistogram::raiseDominantKey(std::span<uint16_t> keys) const {
  const auto top = std::ranges::max_element(keys, {}, [&](uint16_t key) { return bins_[key]; });
  const auto rivals = [&](uint16_t key) { return key != *top && 2 * bins_[key] >= bins_[*top]; };
  if (keys.size() < 2 || std::ranges::any_of(keys, rivals)) return false;
  std::swap(keys.front(), *top);
  return true;
}

std::vector<ColorBox> ColorHistogram::cut(uint32_t colorCount, bool dominantOption) {
  std::vector<ColorBox> boxes;
  if (keys_.empty()) return boxes;

  const size_t keptForTheRest = dominantOption ? 1 : kLargePalette - 1;
  std::span<uint16_t> rest = keys_;
  while (boxes.size() + keptForTheRest < colorCount && raiseDominantKey(rest)) {
    boxes.push_back(boxOf(rest.first(1)));
    rest = rest.subspan(1);
  }
  boxes.push_back(boxOf(rest));

  while (boxes.size() < colorCount) {
    ColorBox& widest = *std::ranges::max_element(boxes, splitsLater);
    const std::span<uint16_t> keys = widest.keys;
    if (keys.size() < 2) break;
    const size_t lower = partition(widest);
    widest = boxOf(keys.first(lower));
    boxes.push_back(boxOf(keys.subspan(lower)));
  }
  return boxes;
}

}  // namespace vexo::color
