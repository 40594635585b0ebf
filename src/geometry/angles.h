// Angles in hundredths of a degree, their sines in fixed point, and the bounds of turned rectangles.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

inline constexpr int32_t kAngleUnitsPerDegree = 100;
inline constexpr int32_t kQuarterTurn = 9000;
inline constexpr int32_t kHalfTurn = 18000;
inline constexpr int32_t kThreeQuarterTurn = 27000;
inline constexpr int32_t kFullTurn = 36000;

// Sines, and fractions of a pixel, count in this many parts of one.
inline constexpr int32_t kFixedBits = 14;
inline constexpr int32_t kFixedOne = 1 << kFixedBits;

// The same direction, from 0 to 35999.
constexpr int32_t reducedAngle(int64_t angle) {
  return static_cast<int32_t>((angle % kFullTurn + kFullTurn) % kFullTurn);
}

// Times kFixedOne, for any angle.
int32_t WINAPI geoSine(int32_t angle);
int32_t WINAPI geoCosine(int32_t angle);

// Where a picture that has been turned clockwise by a right angle lies in a frame that shares its middle: the place of
// its top-left corner. Where a side cannot be centred, the offset rounds as the rotation's nearest pixel breaks a tie,
// toward the lower pixel of the source.
POINT centredTurnOffset(int32_t turnedWidth, int32_t turnedHeight, int32_t frameWidth, int32_t frameHeight,
                        int32_t clockwise);

// Whether rows can be slanted by the angle.
constexpr bool isSlant(int32_t angle) { return angle > -kQuarterTurn && angle < kQuarterTurn; }

// How far a slant moves a row that is `rows` away from the one that stays, cut toward zero. The angle's sign does not
// count.
int64_t slantOver(int64_t rows, int32_t angle);

// Where a shear puts that row: the remainders of the tangent add a pixel only once they have passed a whole one, so a
// row that the tangent takes exactly to a pixel's edge stays short of it. Rows before the one that stays go the other
// way.
int64_t slantShift(int64_t rows, int32_t angle);

struct FloatPoint {
  float x, y;
};

struct FloatBounds {
  float left, top, right, bottom;
};

// Counter-clockwise when y grows downward.
void WINAPI geoRotatePoint(FloatPoint* point, float centreX, float centreY, int32_t angle);

void WINAPI geoGetPointBounds(const FloatPoint points[4], FloatBounds* out);
void WINAPI geoGetRotatedRectBounds(int32_t x, int32_t y, int32_t width, int32_t height, float centreX, float centreY,
                                    int32_t angle, FloatBounds* out);

// Takes in every pixel that the bounds cover a tenth of. Negative sides are cut toward zero.
void WINAPI geoRoundBoundsOut(const FloatBounds* bounds, RECT* out);

}  // namespace vexo
