// A bitmap's region as GDI objects in the caller's coordinates, and the two that the region caches. For Windows only.
#pragma once

#include <cstdint>

#include "kernel/descriptor/region.h"
#include "platform/gdi.h"
#include "platform/guard.h"

namespace vexo {

using OwnedHrgn = Owned<HRGN, platform::deleteGdiObject>;

// Null for a null source, and when GDI refuses.
HRGN WINAPI rgnCopyGdiRegion(HRGN source);

// Unless `mustDelete` is set the result is the cached one: good until the region changes or is asked for again.
int32_t WINAPI rgnGetHrgn(BitmapDesc* bitmap, const RegionTransform* transform, HRGN* out, uint32_t* mustDelete);

// The caller deletes the result.
int32_t WINAPI rgnCopyHrgn(BitmapDesc* bitmap, const RegionTransform* transform, HRGN* out);

// Gives the bytes written or, for a size of 0, the bytes needed. 0 when the bitmap has no region.
int32_t WINAPI rgnGetRegionData(const BitmapDesc* bitmap, const RegionTransform* transform, int32_t size,
                                RGNDATA* buffer);

// The region's `maskCache` is a monochrome bitmap of its mapped bounds, white inside it. Offsets never make it stale,
// and building replaces the one that there was.
BOOL WINAPI rgnIsMaskCacheValid(BitmapRegion* region, const BitmapDesc* bitmap, const RegionTransform* transform);
int32_t WINAPI rgnBuildMaskCache(BitmapDesc* bitmap, const RegionTransform* transform);

}  // namespace vexo
