/*
 * Counts the distinct colours in a bitmap's region and, on request, lists them. The entry point
 * picks one of three counters by pixel format. Each turns pixels into integer keys, sizes a Census
 * for them, and gives scan a callback that notes one run of pixels. scan walks the region's rows
 * and stops early once the census is complete. The caller's count is replaced only when the scan
 * succeeds.
 */
#include "kernel/pixels/used_colors.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kernel/base/progress.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/descriptor/region.h"
#include "kernel/palette/color_search.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/direct_color.h"
#include "kernel/palette/dither.h"
#include "kernel/palette/palette.h"
#include "kernel/palette/wide_rgb.h"
#include "kernel/pixels/rows.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

constexpr uint32_t kRgbKeys = 1 << 24;

// Remembers the colours met, with one bit for each possible key.
class Census {
 public:
  // `possible` is the most colours that the bitmap can have. Once they are all found, or one more than there is room
  // for, no pixel can change the answer.
  Census(uint32_t keys, uint32_t possible, RGBQUAD* colors, uint32_t room)
      : seen_(keys),
        colors_(colors),
        room_(room),
        enough_(colors ? std::min<uint64_t>(uint64_t{room} + 1, possible) : possible) {}

  uint32_t found() const { return found_; }

  // Whether further pixels could change the answer.
  bool isComplete() const { return found_ >= enough_; }

  // With room for 4 of 256 possible colours, enough_ is 5: the fifth new key raises found_ to 5
  // but is not stored, which tells the caller that there are more. Without an array room_ is 0, so
  // colors_ is never written through.
  void note(uint32_t key, RGBQUAD color) {
    if (seen_[key] || isComplete()) return;
    seen_[key] = true;
    if (found_ < room_) colors_[found_] = color;
    ++found_;
  }

 private:
  std::vector<bool> seen_;
  RGBQUAD* colors_;
  uint32_t room_;
  // Wider than room_, because room + 1 would wrap to 0 for the largest room and the census would
  // count as complete before the first pixel.
  uint64_t enough_;
  uint32_t found_ = 0;
};

// Calls noteRun(row, start, end) for the runs of the bitmap's region.
template <class NoteRun>
int32_t scan(const BitmapDesc& bitmap, const Census& census, uint32_t& found, NoteRun noteRun) {
  uint32_t mostCoordinates = 0;
  RECT bounds{};
  int32_t code = imgGetMaxRowRunSize(&bitmap, &mostCoordinates);
  if (code == SUCCESS) code = imgGetRegionBounds(&bitmap, nullptr, &bounds, TRUE);
  if (code != SUCCESS) return code;
  std::vector<int32_t> runs(mostCoordinates);
  RowReader rows(bitmap);
  Progress progress(bounds.bottom - bounds.top);
  code = progress.start();
  for (int32_t y = bounds.top; y < bounds.bottom && code == SUCCESS && !census.isComplete(); ++y) {
    const uint8_t* row = rows.read(y);
    if (!row) return rows.error();
    uint32_t coordinates = 0;
    if (code = imgGetRegionRowRuns(&bitmap, y, runs.data(), &coordinates); code != SUCCESS) return code;
    for (uint32_t i = 0; i + 1 < coordinates; i += 2) {
      // Runs are pairs of a start and an end, the end excluded. At width 4 the run -3 to 5 becomes
      // 0 to 4. The end is held at or above the start, so a run wholly outside becomes empty and
      // its length is never negative.
      const int32_t start = std::clamp(runs[i], 0, bitmap.width);
      noteRun(row, start, std::clamp(runs[i + 1], start, bitmap.width));
    }
    code = census.isComplete() ? progress.finish() : progress.step();
  }
  if (code == SUCCESS) found = census.found();
  return code;
}

// Entries of one colour count once, under the index of the first.
int32_t countPaletted(const BitmapDesc& bitmap, uint32_t& count, RGBQUAD* colors, uint32_t room) {
  const uint32_t entries = 1u << bitmap.bitsPerPixel;
  std::array<RGBQUAD, kMaxPaletteColors> palette{};
  imgGetBitmapColors(&bitmap, 0, entries, palette.data());
  std::array<uint8_t, kMaxPaletteColors> keys{};
  uint32_t distinct = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    // For entries A, B, A, B the keys are 0, 1, 0, 1 and distinct is 2, so the scan can stop after
    // two colours although there are four entries.
    keys[i] = imgFindExactColor(palette.data(), entries, palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue);
    distinct += keys[i] == i;
  }
  Census census(entries, distinct, colors, room);
  return scan(bitmap, census, count, [&](const uint8_t* row, uint32_t start, uint32_t end) {
    for (uint32_t x = start; x < end; ++x) {
      const uint32_t index = getSample(row, x, bitmap.bitsPerPixel);
      census.note(keys[index], palette[index]);
    }
  });
}

// Grays that are delivered differ only in their top eight bits.
int32_t countGray(const BitmapDesc& bitmap, uint32_t& count, RGBQUAD* colors, uint32_t room) {
  // An RGBQUAD has eight bits a channel, so a listing compares grays at eight bits, while a bare
  // count uses the bitmap's full depth. The two calls can therefore give different counts.
  const auto range = colorBits(bitmap, colors ? 8 : bitmap.bitsPerPixel);
  if (!range) return ERR_INVALID_PARAMETER;
  const RGBQUAD* lut = hasLut(bitmap) ? bitmap.lut : nullptr;
  // With a lookup table the key is the resulting colour, since several gray values may map to one.
  // Without it the gray value itself is the key, which needs far fewer bits.
  Census census(lut ? kRgbKeys : range->mask + 1, 1u << bitmap.bitsPerPixel, colors, room);
  return scan(bitmap, census, count, [&](const uint8_t* row, uint32_t start, uint32_t end) {
    for (uint32_t x = start; x < end; ++x) {
      const uint32_t value = range->valueOf(getSample(row, x, bitmap.bitsPerPixel));
      const RGBQUAD color = lut ? lut[value] : grayQuad(range->levelOf(value));
      census.note(lut ? colorValueOf(color) : value, color);
    }
  });
}

// Wide pixels are delivered in their own primaries.
int32_t countDirect(const BitmapDesc& bitmap, uint32_t& count, RGBQUAD* colors, uint32_t room) {
  const int32_t bits = bitmap.bitsPerPixel;
  const bool wide = bitmap.colorOrder == PIXORDER_WIDE_RGB && isWideRgbDepth(bits);
  const uint32_t order = wide || bitmap.colorOrder == PIXORDER_BGR ? PIXORDER_BGR : PIXORDER_RGB;
  const uint32_t keys = bits == 16 ? InverseColorTable::kCells : kRgbKeys;
  Census census(keys, keys, colors, room);
  std::vector<RGBQUAD> buffer(bitmap.width);
  return scan(bitmap, census, count, [&](const uint8_t* row, uint32_t start, uint32_t end) {
    // The buffer holds one full row. That is enough because scan clamps each run to the bitmap's
    // width.
    const std::span run(buffer.data(), end - start);
    readDirectColors(row + size_t{start} * (bits / 8), bits, order, run);
    for (const RGBQUAD color : run) {
      census.note(bits == 16 ? InverseColorTable::keyOf(color) : colorValueOf(color), color);
    }
  });
}

}  // namespace

int32_t WINAPI imgGetUsedColors(const BitmapDesc* bitmap, uint32_t* count, RGBQUAD* colors) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if (!count) return ERR_INVALID_PARAMETER;
  if (!isValidDepth(bitmap->bitsPerPixel)) return ERR_INVALID_BITS;
  // Read before the scan, because the same variable receives the result.
  const uint32_t room = colors ? *count : 0;
  return guarded([&] {
    if (isPaletted(*bitmap)) return countPaletted(*bitmap, *count, colors, room);
    return isDeepGray(*bitmap) ? countGray(*bitmap, *count, colors, room) : countDirect(*bitmap, *count, colors, room);
  });
}

}  // namespace vexo
