// Regions from GDI's shapes and regions, given in the caller's coordinates. For Windows only. A failure keeps the
// bitmap's region.
#pragma once

#include <cstdint>

#include "geometry/region/curves.h"
#include "kernel/descriptor/region.h"

namespace vexo {

int32_t WINAPI rgnSetEllipseRegion(BitmapDesc* bitmap, const RegionTransform* transform, const RECT* box,
                                   uint32_t mode);
int32_t WINAPI rgnSetRoundRectRegion(BitmapDesc* bitmap, const RegionTransform* transform, const RECT* box,
                                     int32_t ellipseWidth, int32_t ellipseHeight, uint32_t mode);
int32_t WINAPI rgnSetPolygonRegion(BitmapDesc* bitmap, const RegionTransform* transform, const POINT* points,
                                   int32_t count, uint32_t fillMode, uint32_t mode);
int32_t WINAPI rgnSetCurveRegion(BitmapDesc* bitmap, const RegionTransform* transform, const CurveRecord* curve,
                                 uint32_t mode);

// The caller keeps the source. A null one, like a size of 0, removes the bitmap's region.
int32_t WINAPI rgnSetFromHrgn(BitmapDesc* bitmap, const RegionTransform* transform, HRGN source, uint32_t mode);
int32_t WINAPI rgnSetFromRegionData(BitmapDesc* bitmap, const RegionTransform* transform, int32_t size,
                                    const RGNDATA* data, uint32_t mode);

}  // namespace vexo
