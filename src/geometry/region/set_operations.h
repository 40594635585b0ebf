// A new region from two others, which stay as they are.
#pragma once

#include <cstdint>

#include "kernel/descriptor/region.h"

namespace vexo {

int32_t WINAPI rgnIntersect(BitmapRegion** out, const BitmapRegion* a, const BitmapRegion* b);
int32_t WINAPI rgnUnion(BitmapRegion** out, const BitmapRegion* a, const BitmapRegion* b);
int32_t WINAPI rgnSubtract(BitmapRegion** out, const BitmapRegion* a, const BitmapRegion* b);
int32_t WINAPI rgnXor(BitmapRegion** out, const BitmapRegion* a, const BitmapRegion* b);

}  // namespace vexo
