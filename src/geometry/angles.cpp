/*
 * Sines come from a compile-time table of one quadrant, and cosines, slants and turned points are
 * derived from it in fixed point, so they agree with one another. Angles are first reduced to one
 * turn. For rectangles, the four corners are turned, their extremes give float bounds, and a
 * separate step makes whole pixels of such bounds.
 */
#include "geometry/angles.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numbers>

#include "geometry/arithmetic.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

// A left side of 4.95 becomes 5, as too little of pixel 4 is covered, while 4.85 becomes 4. A
// right side of 7.05 becomes 7, and 7.15 becomes 8.
constexpr float kNearSideMargin = 0.1F;
constexpr float kFarSideMargin = 0.9F;

// The series is exact to a double's last digits over the first quadrant, and gives every build the same table.
constexpr double sineOf(double radians) {
  constexpr int kLastPower = 21;
  double sum = 1;
  for (int power = kLastPower; power > 1; power -= 2) sum = 1 - sum * radians * radians / (power * (power - 1));
  return sum * radians;
}

constexpr auto SineTable = [] {
  std::array<int16_t, kQuarterTurn + 1> table{};
  int angle = 0;
  for (int16_t& entry : table) {
    // Twice the value is cut, then halved with 1 added, which rounds to nearest: angle 1 gives
    // 5.7, cut to 5, and (5 + 1) / 2 = 3.
    const auto halves = static_cast<int32_t>(2 * kFixedOne * sineOf(std::numbers::pi * angle++ / kHalfTurn));
    entry = static_cast<int16_t>((halves + 1) / 2);
  }
  return table;
}();

// The clamp works in double, since a float cannot hold INT32_MAX exactly and converting an
// out-of-range value is undefined.
int32_t truncated(float value) { return static_cast<int32_t>(std::clamp<double>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

int32_t WINAPI geoSine(int32_t angle) {
  const int32_t inTurn = reducedAngle(angle);
  const int32_t inHalf = inTurn % kHalfTurn;
  // The second quadrant mirrors the first, and the second half turn is negated: 21000 leaves 3000,
  // whose entry is 8192, and gives -8192.
  const int32_t magnitude = SineTable[std::min(inHalf, kHalfTurn - inHalf)];
  return inTurn < kHalfTurn ? magnitude : -magnitude;
}

// Reduced before the addition, so that an angle near INT32_MAX does not overflow.
int32_t WINAPI geoCosine(int32_t angle) { return geoSine(reducedAngle(angle) + kQuarterTurn); }

POINT centredTurnOffset(int32_t turnedWidth, int32_t turnedHeight, int32_t frameWidth, int32_t frameHeight,
                        int32_t clockwise) {
  // A frame's column runs against the source's rows after a quarter turn, and its row against the source's columns
  // after three; a half turn reverses both. The lower source pixel is then the higher one in the frame.
  const int32_t angle = reducedAngle(clockwise);
  const bool columnsAgainst = angle == kQuarterTurn || angle == kHalfTurn;
  const bool rowsAgainst = angle == kHalfTurn || angle == kThreeQuarterTurn;
  // Only odd differences depend on the direction: 3 becomes 1 when it runs against the source and
  // 2 otherwise, -3 becomes -2 or -1.
  const auto half = [](int64_t difference, bool against) {
    return saturated(against ? difference >> 1 : -(-difference >> 1));
  };
  return {half(int64_t{frameWidth} - turnedWidth, columnsAgainst),
          half(int64_t{frameHeight} - turnedHeight, rowsAgainst)};
}

// The angle must satisfy isSlant, since the cosine is 0 at a quarter turn.
int64_t slantOver(int64_t rows, int32_t angle) { return rows * std::abs(geoSine(angle)) / geoCosine(angle); }

int64_t slantShift(int64_t rows, int32_t angle) {
  const int64_t sine = std::abs(geoSine(angle));
  const int64_t cosine = geoCosine(angle);
  // The tangent is split into whole pixels per row and a remainder over the cosine. With a
  // remainder of 5 over 10, two rows gather exactly 10 and (10 - 1) / 10 adds nothing, while three
  // gather 15 and add 1.
  const int64_t remainders = rows * (sine % cosine);
  const int64_t carries = remainders > 0 ? (remainders - 1) / cosine : -ceilDivide(-remainders, cosine);
  return rows * (sine / cosine) + carries;
}

void WINAPI geoRotatePoint(FloatPoint* point, float centreX, float centreY, int32_t angle) {
  const float sine = static_cast<float>(geoSine(angle)) / kFixedOne;
  const float cosine = static_cast<float>(geoCosine(angle)) / kFixedOne;
  const float dx = point->x - centreX;
  const float dy = point->y - centreY;
  *point = {cosine * dx + sine * dy + centreX, cosine * dy - sine * dx + centreY};
}

void WINAPI geoGetPointBounds(const FloatPoint points[4], FloatBounds* out) {
  const auto [left, right] = std::minmax({points[0].x, points[1].x, points[2].x, points[3].x});
  const auto [top, bottom] = std::minmax({points[0].y, points[1].y, points[2].y, points[3].y});
  *out = {left, top, right, bottom};
}

void WINAPI geoGetRotatedRectBounds(int32_t x, int32_t y, int32_t width, int32_t height, float centreX, float centreY,
                                    int32_t angle, FloatBounds* out) {
  const auto left = static_cast<float>(x);
  const auto top = static_cast<float>(y);
  // Added in 64 bits, because x + width may exceed an int32_t.
  const auto right = static_cast<float>(int64_t{x} + width);
  const auto bottom = static_cast<float>(int64_t{y} + height);
  FloatPoint corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  for (FloatPoint& corner : corners) geoRotatePoint(&corner, centreX, centreY, angle);
  geoGetPointBounds(corners, out);
}

void WINAPI geoRoundBoundsOut(const FloatBounds* bounds, RECT* out) {
  *out = {truncated(bounds->left + kNearSideMargin), truncated(bounds->top + kNearSideMargin),
          truncated(bounds->right + kFarSideMargin), truncated(bounds->bottom + kFarSideMargin)};
}

}  // namespace vexo
