// Scaling rows of 8-bit or 16-bit samples, with 1, 3 or 4 to a pixel, through a filter. They write `count` pixels.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

// Shrinking averages areas from the start of the row. Enlarging interpolates linearly from pixel `startIndex`, at which
// `source` points: each pixel gets `quotient` target pixels, and one more whenever `phase`, which grows by `remainder`,
// reaches the source width. From pixel 0 the picture is shifted by half such an interval.
void WINAPI geoScaleRowAverage8(int32_t startIndex, int32_t quotient, int32_t phase, int32_t remainder,
                                const uint8_t* source, uint8_t* target, uint32_t count, int32_t sourceWidth,
                                int32_t targetWidth, BOOL enlarging, int32_t channels);
void WINAPI geoScaleRowAverage16(int32_t startIndex, int32_t quotient, int32_t phase, int32_t remainder,
                                 const uint16_t* source, uint16_t* target, uint32_t count, int32_t sourceWidth,
                                 int32_t targetWidth, BOOL enlarging, int32_t channels);

// The pixels that the spline of a row's part wants on its left.
inline constexpr int32_t kSplineContext = 5;

// These shrink alike. Enlarging solves the natural spline over `sourceCount` pixels, which begin with the context of
// pixel `startIndex`, and follows it from target pixel `targetStart` on. `moments` and `sweep` hold a float for each of
// those samples.
void WINAPI geoScaleRowCubic8(int32_t startIndex, int32_t quotient, int32_t phase, int32_t remainder,
                              int32_t targetStart, const uint8_t* source, int32_t sourceCount, uint32_t count,
                              int32_t sourceWidth, int32_t targetWidth, BOOL enlarging, uint8_t* target, float* moments,
                              float* sweep, int32_t channels);
void WINAPI geoScaleRowCubic16(int32_t startIndex, int32_t quotient, int32_t phase, int32_t remainder,
                               int32_t targetStart, const uint16_t* source, int32_t sourceCount, uint32_t count,
                               int32_t sourceWidth, int32_t targetWidth, BOOL enlarging, uint16_t* target,
                               float* moments, float* sweep, int32_t channels);

namespace resize {

// What the four have in common, and shrinking from any target pixel.
struct RowJob {
  int32_t sourceWidth;
  int32_t targetWidth;
  int32_t channels;
  uint32_t count;
  int32_t startIndex = 0;
  int32_t targetStart = 0;
  int32_t quotient = 0;
  int32_t phase = 0;
  int32_t remainder = 0;
  int32_t sourceCount = 0;
};

// `source` points at the first pixel that target pixel `targetStart` covers.
template <class Sample>
void shrinkRow(const RowJob& job, const Sample* source, Sample* target);

template <class Sample>
void interpolateRow(const RowJob& job, const Sample* source, Sample* target);

template <class Sample>
void splineRow(const RowJob& job, const Sample* source, Sample* target, float* moments, float* sweep);

}  // namespace resize
}  // namespace vexo
