// Storage in compressed bands of sixteen rows, one of which is held decompressed. Apart from the first, these functions
// refuse any bitmap that is not stored so.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

inline constexpr uint32_t kBandRows = 16;

int32_t WINAPI imgAllocSuperCompressed(BitmapDesc* bitmap);
int32_t WINAPI imgFreeSuperCompressed(BitmapDesc* bitmap);
int32_t WINAPI imgSetBandedHeight(BitmapDesc* bitmap, int32_t height);

uint32_t bandCount(const BitmapDesc& bitmap);

// Loading discards whatever the cache holds; flushing compresses it.
BOOL WINAPI imgLoadBand(const BitmapDesc* bitmap, int32_t firstRow);
BOOL WINAPI imgFlushBand(const BitmapDesc* bitmap);

// These run on across rows, and give the number of bytes copied before any failure of the codec.
int32_t WINAPI imgReadBandedRow(const BitmapDesc* bitmap, uint8_t* buffer, int32_t row, uint32_t column,
                                uint32_t bytes);
int32_t WINAPI imgWriteBandedRow(BitmapDesc* bitmap, const uint8_t* buffer, int32_t row, uint32_t column,
                                 uint32_t bytes);

// Writes one whole byte (1 bit) or three (24 bits) into each of `count` rows, from the first or from the last.
int32_t WINAPI imgWriteBandedColumn(BitmapDesc* bitmap, const uint8_t* buffer, uint32_t column, uint32_t count,
                                    BOOL fromBottom);

// Valid until another band is touched. Null when the row's band cannot be brought in.
uint8_t* WINAPI imgGetBandedPixelPointer(const BitmapDesc* bitmap, int32_t row, uint32_t column, BOOL readOnly);

}  // namespace vexo
