// The word that says how two bitmaps are combined, and the plan that it comes down to.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

// An operation is one value of each group. S and D are samples of the source and the destination, and max is the
// largest that the format holds.
enum CombineOperation : uint32_t {
  CMB_SRC = 0x0000,
  CMB_SRC_NOT = 0x0001,
  CMB_SRC_ZERO = 0x0002,
  CMB_SRC_ONES = 0x0003,

  CMB_DST = 0x0000,
  CMB_DST_NOT = 0x0010,
  CMB_DST_ZERO = 0x0020,
  CMB_DST_ONES = 0x0030,

  CMB_AND = 0x0000,
  CMB_OR = 0x0100,
  CMB_XOR = 0x0200,
  CMB_ADD = 0x0300,           // results stop at 0 and max
  CMB_SUBTRACT_SRC = 0x0400,  // D - S
  CMB_SUBTRACT_DST = 0x0500,  // S - D
  CMB_MULTIPLY = 0x0600,      // S x D / max
  CMB_DIVIDE_SRC = 0x0700,    // D x max / S, and max when S is 0; at 1 bit, D
  CMB_DIVIDE_DST = 0x0800,    // S x max / D, and max when D is 0; at 1 bit, S
  CMB_AVERAGE = 0x0900,       // rounded down; at 1 bit, up
  CMB_MIN = 0x0A00,
  CMB_MAX = 0x0B00,

  CMB_RESULT = 0x0000,
  CMB_RESULT_NOT = 0x1000,
  CMB_RESULT_ZERO = 0x2000,
  CMB_RESULT_ONES = 0x3000,
};

// The function of a bitwise plan is a truth nibble, whose bit 2 x s + d is the result for the bits s and d. That of any
// other is an Arithmetic, to which an operand that is not read is zero before its inversion.
using CombinePlan = uint32_t;

inline constexpr CombinePlan PLAN_FUNCTION = 0x00FF;
inline constexpr CombinePlan PLAN_INVERTS_SOURCE = 0x0100;
inline constexpr CombinePlan PLAN_INVERTS_DESTINATION = 0x0200;
inline constexpr CombinePlan PLAN_INVERTS_RESULT = 0x0400;
inline constexpr CombinePlan PLAN_READS_SOURCE = 0x1000;
inline constexpr CombinePlan PLAN_READS_DESTINATION = 0x2000;
inline constexpr CombinePlan PLAN_BITWISE = 0x4000;

CombinePlan WINAPI imgDecodeCombineOperation(uint16_t operation, BOOL oneBitDestination);

namespace geometry {

enum class Arithmetic : uint32_t {
  add = 16,
  subtractSource,
  subtractDestination,
  multiply,
  divideBySource,
  divideByDestination,
  average,
  minimum,
  maximum,
};

bool isValidOperation(uint32_t operation);
bool isValidPlan(CombinePlan plan);
bool changesNothing(CombinePlan plan);

}  // namespace geometry
}  // namespace vexo
