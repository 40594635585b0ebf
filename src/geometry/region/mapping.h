// Between a bitmap's stored coordinates and a caller's, through a RegionTransform, and the scaling of regions.
//
// Inward the steps are offset, scale, perspective, and outward perspective, scale, offset. Both ways multiply by the
// same fractions and add the same offsets, so one undoes the other only with reciprocal fractions and negated offsets.
#pragma once

#include <cstdint>

#include "kernel/descriptor/region.h"

namespace vexo {

// These work in place, and a null transform changes nothing. After a failure the region may be half mapped.
int32_t WINAPI rgnMapFromTransform(const BitmapDesc* bitmap, const RegionTransform* transform, BitmapRegion* region);
int32_t WINAPI rgnMapToTransform(const BitmapDesc* bitmap, const RegionTransform* transform, BitmapRegion* region);
int32_t WINAPI rgnMapRectToTransform(const BitmapDesc* bitmap, const RegionTransform* transform, RECT* rect);

// The transform, or for null the one that leaves this bitmap's coordinates as they are.
RegionTransform rgnTransformOrIdentity(const BitmapDesc& bitmap, const RegionTransform* transform);

// (value * numerator + (roundUp ? denominator - 1 : 0)) / denominator, held to 32 bits. The denominator is not 0.
int32_t rgnMulDiv(int32_t value, int32_t numerator, int32_t denominator, bool roundUp);

// Every edge is rounded up, but in the second the rows' only with `roundUpY`. A failure leaves the region as it was.
int32_t WINAPI rgnScale(BitmapRegion* region, int32_t xNum, int32_t xDen, int32_t yNum, int32_t yDen);
int32_t WINAPI rgnScaleRounded(BitmapRegion* region, int32_t xNum, int32_t xDen, int32_t yNum, int32_t yDen,
                               BOOL roundUpY);

// From the size that the bitmap still has to the one that it is about to get.
int32_t WINAPI rgnScaleToSize(BitmapDesc* bitmap, int32_t width, int32_t height);

}  // namespace vexo
