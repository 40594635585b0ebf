// Scaling rows of any depth by the nearest pixel.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

// Writes `count` pixels. After each the source position moves on by `step`, and by one more whenever `phase`, which
// grows by `remainder`, reaches `denominator`. `source` points at pixel `startX`; for packed depths at the group of
// whole bytes that holds it: four pixels at 2 bits, two at 4 and 12, and otherwise eight. At those depths the first
// `clearBytes` bytes of the destination are zeroed beforehand; at 4 bits only those that receive a pixel.
void WINAPI geoScaleRowNearest(int32_t bitsPerPixel, uint32_t clearBytes, int32_t startX, int32_t step, int32_t phase,
                               int32_t remainder, const uint8_t* source, uint8_t* destination, uint32_t count,
                               int32_t denominator, BOOL enlarging);

// Here the rows may be one buffer, so nothing is cleared and an enlargement is written from its end. The second takes
// that end to lie `first + span` steps into the walk.
void WINAPI geoScaleRowNearestInPlace(int32_t bitsPerPixel, uint32_t clearBytes, int32_t startX, int32_t step,
                                      int32_t phase, int32_t remainder, const uint8_t* source, uint8_t* destination,
                                      uint32_t count, int32_t denominator, BOOL enlarging);
void WINAPI geoScaleRowNearestInPlaceWindow(int32_t bitsPerPixel, uint32_t clearBytes, int32_t startX, int32_t step,
                                            int32_t phase, int32_t remainder, int32_t first, int32_t span,
                                            const uint8_t* source, uint8_t* destination, uint32_t count,
                                            int32_t denominator, BOOL enlarging);

// A scaler that is fed source rows, in any order. One target side may be 0, and is completed from the aspect ratio.
struct NearestScaleContext;

int32_t WINAPI geoStartNearestScale(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                                    int32_t targetHeight, NearestScaleContext** out);
int32_t WINAPI geoStopNearestScale(NearestScaleContext* context);

// Scales the row in place, in a buffer for the greater width, and gives the number of target rows that it fills. A row
// that fills none is not touched.
int32_t WINAPI geoNearestScaleSourceRow(uint8_t* row, int32_t sourceRow, int32_t bitsPerPixel, int32_t* targetWidth,
                                        int32_t* targetRows, NearestScaleContext* context);
int32_t WINAPI geoNearestScaleSourceRowWindow(uint8_t* row, int32_t sourceRow, int32_t bitsPerPixel, int32_t first,
                                              int32_t span, int32_t* targetWidth, int32_t* targetRows,
                                              NearestScaleContext* context);

}  // namespace vexo
