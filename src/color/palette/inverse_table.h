// Whole inverse colour tables, for many conversions to one palette to share.
#pragma once

#include <cstdint>

#include "kernel/palette/dither.h"
#include "platform/guard.h"

namespace vexo {

// Every cell is filled. Null for a null palette or when memory runs out.
InverseColorTable* WINAPI clrBuildInverseColorTable(const RGBQUAD* palette, uint32_t count);
int32_t WINAPI clrFreeInverseColorTable(InverseColorTable* table);

using OwnedInverseTable = Owned<InverseColorTable*, clrFreeInverseColorTable>;

// No cell is known yet. Null when memory runs out.
OwnedInverseTable makeEmptyInverseTable();

}  // namespace vexo
