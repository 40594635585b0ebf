// The distinct colours of a bitmap, inside its region when it has one.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// With an array, `count` brings its room and the colours come in the order met; a count of room + 1 means "more".
int32_t WINAPI imgGetUsedColors(const BitmapDesc* bitmap, uint32_t* count, RGBQUAD* colors);

}  // namespace vexo
