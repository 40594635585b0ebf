// Single pixels, as colour values and as bytes. Rows and columns are the stored ones.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"
#include "kernel/palette/color_value.h"

namespace vexo {

// An RGB value, or a gray level for deep gray without a LUT. COLOR_INVALID when the pixel cannot be read.
uint32_t WINAPI imgGetPixelColor(const BitmapDesc* bitmap, int32_t row, int32_t column);

// ERR_ZERO_SIZE for a place outside the bitmap or its region.
int32_t WINAPI imgSetPixelColor(BitmapDesc* bitmap, int32_t row, int32_t column, uint32_t color);

// These move the whole bytes that the pixel has bits in.
int32_t WINAPI imgGetPixelData(const BitmapDesc* bitmap, void* buffer, int32_t row, int32_t column, uint32_t size);
int32_t WINAPI imgSetPixelData(BitmapDesc* bitmap, const void* data, int32_t row, int32_t column, uint32_t size);

// Fills a buffer with pixels of the bitmap's format. At 1, 2 and 4 bits the last byte is filled whole.
int32_t WINAPI imgFillColorRow(const BitmapDesc* bitmap, uint32_t color, uint8_t* row, uint32_t pixels);

}  // namespace vexo
