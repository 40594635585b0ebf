// The region that a flood covers: the pixels that join a seed side by side, and whose every channel lies within the
// tolerances below and above the seed's. A failure keeps the bitmap's region.
#pragma once

#include <cstdint>

#include "kernel/descriptor/region.h"

namespace vexo {

int32_t WINAPI rgnSetFloodRegion(BitmapDesc* bitmap, int32_t x, int32_t y, COLORREF lowTolerance,
                                 COLORREF highTolerance, uint32_t mode);

// Pixels of the border's colour stop the flood too.
int32_t WINAPI rgnSetFloodBorderRegion(BitmapDesc* bitmap, int32_t x, int32_t y, COLORREF border, COLORREF lowTolerance,
                                       COLORREF highTolerance, uint32_t mode);

int32_t WINAPI rgnFloodFill(BitmapDesc* bitmap, int32_t x, int32_t y, COLORREF border, COLORREF lowTolerance,
                            COLORREF highTolerance, uint32_t mode, BOOL borderMode);

}  // namespace vexo
