/*
 * Makes and frees tables that give the nearest palette entry for each 5-5-5 colour.
 */
#include "color/palette/inverse_table.h"

#include "kernel/base/memory.h"
#include "kernel/palette/color_search.h"
#include "kernel/palette/color_value.h"

namespace vexo {

OwnedInverseTable makeEmptyInverseTable() {
  return OwnedInverseTable(static_cast<InverseColorTable*>(imgAllocZeroed(1, sizeof(InverseColorTable))));
}

InverseColorTable* WINAPI clrBuildInverseColorTable(const RGBQUAD* palette, uint32_t count) {
  OwnedInverseTable table = palette ? makeEmptyInverseTable() : nullptr;
  for (uint32_t key = 0; table && key < InverseColorTable::kCells; ++key) {
    // Only the low byte of each channel counts: key 0x7FFF gives 248 for all three.
    const RGBQUAD corner = rgbQuad(key >> 10 << 3, key >> 5 << 3, key << 3);
    // One is added because 0 marks a cell that is not known yet.
    table->cells[key] = findNearestColor(palette, count, corner) + 1;
  }
  return table.release();
}

int32_t WINAPI clrFreeInverseColorTable(InverseColorTable* table) {
  imgFreeMemory(table);
  return SUCCESS;
}

}  // namespace vexo
