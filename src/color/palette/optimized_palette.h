// Chooses the colours that represent a bitmap, or all the bitmaps of a list.
//
// `palette` has room for *count entries. *reduced becomes 0 when they hold the picture's colours exactly, and *count is
// then their number. Otherwise all *count entries are written, black where there was no colour to give. `table` may be
// null; it receives a table of the colours that occur, which the caller frees, or null when no histogram was needed.
#pragma once

#include <cstdint>

#include "color/palette/inverse_table.h"
#include "kernel/bitmap/list.h"

namespace vexo {

// With `dominantOption` a colour that dominates the picture gets an entry of its own even in a palette under 64.
int32_t WINAPI clrBuildHistogramPalette(BitmapDesc* bitmap, RGBQUAD* palette, uint32_t* count,
                                        InverseColorTable** table, uint32_t* reduced, uint32_t dominantOption);

// Several palette bitmaps whose palettes fit together give their union and its size, though *reduced stays 1.
int32_t WINAPI clrBuildListHistogramPalette(BitmapList list, RGBQUAD* palette, uint32_t* count,
                                            InverseColorTable** table, uint32_t* reduced);

// Only the exact case: the bitmap's own palette if it fits, else the colours that it uses, sorted, if they do.
int32_t WINAPI clrGetExactPalette(BitmapDesc* bitmap, RGBQUAD* palette, uint32_t* count, InverseColorTable** table,
                                  uint32_t* reduced);

// Ascending by red, then green, then blue. `order` receives each entry's former index.
void WINAPI clrSortPalette(RGBQUAD* colors, uint32_t count, uint32_t* order);

// Appends the colours that the list lacks. False when one would take it beyond *limit.
BOOL WINAPI clrMergePaletteColors(RGBQUAD* list, uint32_t* listCount, const RGBQUAD* colors, uint32_t count,
                                  const uint32_t* limit);

}  // namespace vexo
