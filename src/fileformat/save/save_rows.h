// How a filter that saves gets its rows in the depth, colour order and palette that its format stores.
#pragma once

#include <cstdint>

#include "dicom/codec/filter_records.h"
#include "fileformat/save/save_flags.h"
#include "kernel/palette/palette.h"

namespace vexo {

struct SaveRowsWork {
  uint32_t reserved[2];
  RGBQUAD targetPalette[kMaxPaletteColors];
  RGBQUAD sourcePalette[kMaxPaletteColors];
  uint32_t targetColors;
};

static_assert(sizeof(SaveRowsWork) == 2060);

// Describes the rows in a new descriptor without pixels, and adds to the SAVE_ flags what will be done to them. With
// `rowBuffer` it also allocates room for `rows` rows. Call fmtEndSaveRows even after a failure.
int32_t WINAPI fmtBeginSaveRows(BitmapDesc* source, BitmapDesc** target, int32_t targetBits, uint32_t* flags,
                                uint8_t** rowBuffer, int32_t rows, uint32_t reserved1, uint32_t reserved2,
                                SaveRowsWork** work);

// The rows come from the callback if there is one. Gives 0 when one cannot be read from the bitmap.
int32_t WINAPI fmtGetSaveRows(BitmapDesc* source, const BitmapDesc* target, uint8_t* buffer, int32_t firstRow,
                              int32_t rowCount, uint32_t flags, SaveRowCallback callback, UserData userData,
                              SaveRowsWork* work);

// Leaves only the caller's byte of the flags, and gives that.
uint32_t WINAPI fmtEndSaveRows(BitmapDesc* source, BitmapDesc** target, uint32_t* flags, uint8_t** rowBuffer,
                               SaveRowsWork** work);

}  // namespace vexo
