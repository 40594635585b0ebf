// The region of a bitmap: giving it one, moving and removing it, and asking about it. A bitmap without a region answers
// as if it covered every pixel. A null transform is the identity, and a mode is a RegionMode.
#pragma once

#include <cstdint>

#include "kernel/descriptor/region.h"

namespace vexo {

// Maps the region in from the caller's coordinates, combines it with the bitmap's and clips it. It is consumed, unless
// the descriptor itself is refused. A null region removes the bitmap's, and a failure keeps it.
int32_t WINAPI rgnSetRegion(BitmapDesc* bitmap, const RegionTransform* transform, BitmapRegion* region, uint32_t mode);

// They differ in the code for a null bitmap.
int32_t WINAPI rgnSetRectRegion(BitmapDesc* bitmap, const RegionTransform* transform, const RECT* rect, uint32_t mode);
int32_t WINAPI rgnSetFromRect(BitmapDesc* bitmap, const RegionTransform* transform, const RECT* rect, uint32_t mode);

BOOL WINAPI rgnHasRegion(const BitmapDesc* bitmap);
int32_t WINAPI rgnRemoveRegion(BitmapDesc* bitmap);
int32_t WINAPI rgnOffsetBitmapRegion(BitmapDesc* bitmap, int32_t dx, int32_t dy);

// Whether regions are cut to the bitmap from now on. The present one stays as it is.
int32_t WINAPI rgnSetClipToBitmap(BitmapDesc* bitmap, BOOL clip);
int32_t WINAPI rgnGetClipToBitmap(const BitmapDesc* bitmap, uint32_t* clip);

// Cuts a region to the bitmap, unless that has BMF_REGION_NOCLIP.
int32_t clipToBitmap(BitmapRegion& region, const BitmapDesc& bitmap);

// The most coordinates that a row can have, and those of one row. They never reach outside the bitmap.
int32_t WINAPI rgnGetMaxRowRunSize(const BitmapDesc* bitmap, uint32_t* size);
int32_t WINAPI rgnGetRegionRowRuns(const BitmapDesc* bitmap, int32_t row, int32_t* coordinates, uint32_t* count);
void WINAPI rgnClipRowRuns(uint32_t* count, int32_t* coordinates, int32_t width);

BOOL WINAPI rgnContainsPoint(const BitmapDesc* bitmap, int32_t row, int32_t column);

// In pixels, and at most UINT32_MAX.
int32_t WINAPI rgnGetArea(const BitmapDesc* bitmap, uint32_t* area);

// In the caller's coordinates. The second then cuts them to the bitmap's rectangle, which it does not map.
int32_t WINAPI rgnGetRegionBounds(const BitmapDesc* bitmap, const RegionTransform* transform, RECT* out);
int32_t WINAPI rgnGetClippedBounds(const BitmapDesc* bitmap, const RegionTransform* transform, RECT* out);

}  // namespace vexo
