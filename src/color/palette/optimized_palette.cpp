/*
 * Finds a palette for one bitmap or for a list of them. An exact palette is tried first, from the
 * bitmaps' own palettes or, for a single bitmap, from the colours it uses. If these exceed the
 * room in `*count`, the pixels of all the bitmaps go into one histogram, whose boxes give the
 * colours and, on request, an inverse table. The failed attempt leaves `*count` as it was, since
 * the histogram step takes its palette size from it.
 */
#include "color/palette/optimized_palette.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <tuple>
#include <vector>

#include "color/palette/histogram.h"
#include "color/rows/source_view.h"
#include "kernel/base/progress.h"
#include "kernel/palette/color_search.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/rows.h"
#include "kernel/pixels/used_colors.h"

namespace vexo {
namespace {

using color::ColorBox;
using color::ColorHistogram;
using color::SourceView;

// Gives each entry's former index.
std::vector<uint32_t> sortColors(std::span<RGBQUAD> colors) {
  std::vector<uint32_t> order(colors.size());
  clrSortPalette(colors.data(), static_cast<uint32_t>(colors.size()), order.data());
  return order;
}

// Checks the arguments that all builders have, and sets the results to "reduced, without a table".
int32_t startBuilding(const RGBQUAD* palette, const uint32_t* count, InverseColorTable** table, uint32_t* reduced) {
  if (!palette || !count || *count == 0 || !reduced) return ERR_INVALID_PARAMETER;
  // Cleared before any work, so that an exact palette or a later failure leaves null and not a
  // stale pointer.
  if (table) *table = nullptr;
  *reduced = 1;
  return SUCCESS;
}

// False when there are more colours than *count, or when they cannot be counted.
bool findExactPalette(const BitmapDesc& bitmap, RGBQUAD* palette, uint32_t* count) {
  // Entries after the last colour found are thus black, and not what the caller had there.
  std::fill_n(palette, *count, RGBQUAD{});
  // Such a palette is taken whole and in its own order, with any unused or repeated entries.
  if (isPaletted(bitmap) && bitmap.colors <= *count) {
    std::ranges::copy(paletteOf(bitmap), palette);
    *count = bitmap.colors;
    return true;
  }
  const StatusPause pause;
  uint32_t used = *count;
  // A failed count is treated like too many colours. `used` is a copy, so the room in `*count`
  // survives for the histogram.
  if (imgGetUsedColors(&SourceView(bitmap).bitmap(), &used, palette) != SUCCESS || used > *count) return false;
  sortColors({palette, used});
  *count = used;
  return true;
}

// False when the union of the palettes has more colours than *count.
bool mergePalettes(std::span<const BitmapDesc> bitmaps, RGBQUAD* palette, uint32_t* count) {
  std::fill_n(palette, *count, RGBQUAD{});
  uint32_t merged = 0;
  for (const BitmapDesc& bitmap : bitmaps) {
    // One item without a palette ends the merging. The entries gathered so far stay in `palette`,
    // which reduceColors then fills anew.
    if (!isPaletted(bitmap) || !clrMergePaletteColors(palette, &merged, bitmap.palette, bitmap.colors, count)) {
      return false;
    }
  }
  sortColors({palette, merged});
  *count = merged;
  return true;
}

int32_t addPixels(ColorHistogram& histogram, const BitmapDesc& bitmap) {
  const SourceView source(bitmap);
  RowConverter converter(source.conversionTo({24, PIXORDER_BGR}));
  std::vector<uint8_t> row;
  if (const int32_t code = source.sizeRow(row, 24); code != SUCCESS) return code;
  RowReader rows(bitmap);
  for (int32_t y = 0; y < bitmap.height && bitmap.width > 0; ++y) {
    const uint8_t* pixels = rows.read(y);
    if (!pixels) return rows.error();
    // The conversion works in place and may widen the row, so it needs a buffer with room for 24
    // bits a pixel. The order is BGR because the histogram reads blue first.
    std::copy_n(pixels, bitmap.bytesPerLine, row.data());
    if (const int32_t code = converter.convert(row.data(), bitmap.width); code != SUCCESS) return code;
    histogram.add(row.data(), bitmap.width);
  }
  return SUCCESS;
}

int32_t reduceColors(std::span<const BitmapDesc> bitmaps, std::span<RGBQUAD> palette, InverseColorTable** table,
                     bool dominantOption) {
  ColorHistogram histogram;
  for (const BitmapDesc& bitmap : bitmaps) {
    if (const int32_t code = addPixels(histogram, bitmap); code != SUCCESS) return code;
  }
  // The boxes point into the histogram's keys, so it must live until the table is filled. Keys
  // from all bitmaps are counted together, and a larger bitmap therefore weighs more.
  const std::vector<ColorBox> boxes = histogram.cut(static_cast<uint32_t>(palette.size()), dominantOption);
  std::ranges::fill(palette, RGBQUAD{});
  std::ranges::transform(boxes, palette.begin(), &ColorBox::meanColor);
  // The black entries that no box filled are sorted too and move to the front, so a box no longer
  // has the index of its colour. `order` leads back to it.
  const std::vector<uint32_t> order = sortColors(palette);
  if (!table) return SUCCESS;

  OwnedInverseTable inverse = makeEmptyInverseTable();
  if (!inverse) return ERR_NO_MEMORY;
  for (uint32_t entry = 0; entry < order.size(); ++entry) {
    // With 3 boxes in a palette of 4, the former index 3 is a filler without a box.
    if (order[entry] >= boxes.size()) continue;
    // A colour is sent to the mean of its own box, even if another entry should be nearer. Cells
    // of colours that the picture lacks stay 0, for unknown.
    for (const uint16_t key : boxes[order[entry]].keys) inverse->cells[key] = entry + 1;
  }
  *table = inverse.release();
  return SUCCESS;
}

int32_t readItems(BitmapList list, std::vector<BitmapDesc>& items) {
  uint32_t count = 0;
  if (const int32_t code = imgGetBitmapListCount(list, &count); code != SUCCESS) return code;
  items.resize(count);
  for (uint32_t index = 0; index < count; ++index) {
    const int32_t code = imgGetBitmapListItem(list, index, &items[index], sizeof(BitmapDesc));
    if (code != SUCCESS) return code;
    if (!isAllocated(&items[index])) return ERR_NOT_ALLOCATED;
  }
  // Merging no palettes at all would count as success with 0 colours, so an empty list is refused
  // here.
  return items.empty() ? ERR_NOT_ALLOCATED : SUCCESS;
}

}  // namespace

void WINAPI clrSortPalette(RGBQUAD* colors, uint32_t count, uint32_t* order) {
  if (!colors || !order) return;
  // Red decides first, then green, then blue. rgbReserved is not compared, but moves with its
  // entry.
  const auto rank = [colors](uint32_t i) {
    return std::tuple(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
  };
  std::iota(order, order + count, 0);
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t j = i + 1; j < count; ++j) {
      // Place i is compared afresh after each swap and ends with the smallest colour left. Reds of
      // 9, 1 and 5 become 1, 5 and 9, with an order of 1, 2, 0.
      if (rank(i) <= rank(j)) continue;
      std::swap(colors[i], colors[j]);
      std::swap(order[i], order[j]);
    }
  }
}

BOOL WINAPI clrMergePaletteColors(RGBQUAD* list, uint32_t* listCount, const RGBQUAD* colors, uint32_t count,
                                  const uint32_t* limit) {
  if (!list || !listCount || !colors || !limit) return FALSE;
  for (const RGBQUAD& color : std::span(colors, count)) {
    if (imgFindExactColor(list, *listCount, color.rgbRed, color.rgbGreen, color.rgbBlue) != COLOR_NOT_FOUND) continue;
    // Tested after the search, so a full list still takes colours it already has. With a limit of
    // 2 and red and blue listed, red passes and green gives FALSE; colours added earlier in the
    // call remain.
    if (*listCount >= *limit) return FALSE;
    list[(*listCount)++] = color;
  }
  return TRUE;
}

int32_t WINAPI clrGetExactPalette(BitmapDesc* bitmap, RGBQUAD* palette, uint32_t* count, InverseColorTable** table,
                                  uint32_t* reduced) {
  if (!bitmap) return ERR_INVALID_PARAMETER;
  if (const int32_t code = startBuilding(palette, count, table, reduced); code != SUCCESS) return code;
  return guarded([&] {
    *reduced = !findExactPalette(*bitmap, palette, count);
    return SUCCESS;
  });
}

int32_t WINAPI clrBuildHistogramPalette(BitmapDesc* bitmap, RGBQUAD* palette, uint32_t* count,
                                        InverseColorTable** table, uint32_t* reduced, uint32_t dominantOption) {
  if (!isAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  const int32_t code = clrGetExactPalette(bitmap, palette, count, table, reduced);
  // An exact palette ends the work here, with the table still null.
  if (code != SUCCESS || *reduced == 0) return code;
  return guarded([&] { return reduceColors({bitmap, 1}, {palette, *count}, table, dominantOption != 0); });
}

int32_t WINAPI clrBuildListHistogramPalette(BitmapList list, RGBQUAD* palette, uint32_t* count,
                                            InverseColorTable** table, uint32_t* reduced) {
  if (const int32_t code = startBuilding(palette, count, table, reduced); code != SUCCESS) return code;
  return guarded([&] {
    std::vector<BitmapDesc> items;
    if (const int32_t code = readItems(list, items); code != SUCCESS) return code;
    // A single item can also have its used colours counted, so it may get an exact palette without
    // being paletted; merging needs a palette in each item.
    if (items.size() == 1) return clrBuildHistogramPalette(items.data(), palette, count, table, reduced, FALSE);
    return mergePalettes(items, palette, count) ? SUCCESS : reduceColors(items, {palette, *count}, table, false);
  });
}

}  // namespace vexo
