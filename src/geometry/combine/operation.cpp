/*
 * Decodes an operation into a plan that the row code can carry out. Where each bit can be treated
 * alone, the whole operation, with its inversions and constants, shrinks to a four-bit truth
 * table; otherwise the plan names an arithmetic function and flags for the inversions. Both kinds
 * also record which operands have to be read, which lets callers do without a source.
 */
#include "geometry/combine/operation.h"

namespace vexo {
namespace {

using geometry::Arithmetic;

// The truth nibbles of a single operand.
constexpr uint32_t kZeros = 0x0;
constexpr uint32_t kOnes = 0xF;
// Bit 3 of a nibble is the result for source 1 and destination 1, bit 2 for 1 and 0, bit 1 for 0
// and 1, bit 0 for 0 and 0. AND of the two nibbles is thus 0x8, and OR 0xE.
constexpr uint32_t kSource = 0xC;
constexpr uint32_t kDestination = 0xA;

// The four fields of an operation, a nibble each from the lowest: source, destination, method and result.
constexpr uint32_t kFieldMask = 0xF;
constexpr uint32_t kDestinationShift = 4;
constexpr uint32_t kMethodShift = 8;
constexpr uint32_t kResultShift = 12;

// How an operand enters, or how the result leaves.
enum class Form : uint32_t { asItIs, inverted, zeros, ones };

struct Fields {
  // The method stays in its place, to be compared with the CMB_ values. The result is not masked,
  // so that stray higher bits make it invalid.
  explicit Fields(uint32_t operation)
      : source(static_cast<Form>(operation & kFieldMask)),
        destination(static_cast<Form>(operation >> kDestinationShift & kFieldMask)),
        method(operation & kFieldMask << kMethodShift),
        result(static_cast<Form>(operation >> kResultShift)) {}

  Form source;
  Form destination;
  uint32_t method;
  Form result;
};

bool isConstant(Form form) { return form == Form::zeros || form == Form::ones; }
bool isInverted(Form form) { return form == Form::inverted || form == Form::ones; }

// Ones are inverted zeros: an inverted source is 0xC ^ 0xF = 0x3, and ones are 0x0 ^ 0xF = 0xF.
uint32_t formed(uint32_t truth, Form form) {
  return (isConstant(form) ? kZeros : truth) ^ (isInverted(form) ? kOnes : kZeros);
}

// What the method comes to for single bits.
uint32_t combinedTruth(uint32_t method, uint32_t s, uint32_t d) {
  // Subtraction stops at 0, so only 1 - 0 leaves a 1.
  switch (method) {
    case CMB_AND:
    case CMB_MULTIPLY:
    case CMB_MIN: return d & s;
    case CMB_XOR: return d ^ s;
    case CMB_SUBTRACT_SRC: return d & ~s;
    case CMB_SUBTRACT_DST: return s & ~d;
    case CMB_DIVIDE_SRC: return d;
    case CMB_DIVIDE_DST: return s;
    default: return d | s;
  }
}

// With an operand of 0 or max, all arithmetic but division and averaging treats every bit alike.
bool isBitwise(const Fields& fields) {
  // These comparisons rely on the numeric order of the CMB_ values.
  if (fields.method <= CMB_XOR || isConstant(fields.result)) return true;
  if (fields.method >= CMB_DIVIDE_SRC && fields.method <= CMB_AVERAGE) return false;
  return isConstant(fields.source) || isConstant(fields.destination);
}

CombinePlan bitwisePlan(uint32_t truth) {
  // An operand matters if flipping it changes the table. For 0xA the halves for source 1 and
  // source 0 are both binary 10, so the source is not read.
  const bool dependsOnSource = (truth & kSource) >> 2 != (truth & ~kSource);
  const bool dependsOnDestination = (truth & kDestination) >> 1 != (truth & ~kDestination);
  return PLAN_BITWISE | truth | (dependsOnSource ? PLAN_READS_SOURCE : 0) |
         (dependsOnDestination ? PLAN_READS_DESTINATION : 0);
}

CombinePlan arithmeticPlan(const Fields& fields) {
  // Arithmetic must list its functions in the order of the CMB_ methods from CMB_ADD on.
  CombinePlan plan = static_cast<uint32_t>(Arithmetic::add) + ((fields.method - CMB_ADD) >> kMethodShift);
  // A constant operand is not read; its inversion flag alone tells max from 0.
  if (!isConstant(fields.source)) plan |= PLAN_READS_SOURCE;
  if (!isConstant(fields.destination)) plan |= PLAN_READS_DESTINATION;
  if (isInverted(fields.source)) plan |= PLAN_INVERTS_SOURCE;
  if (isInverted(fields.destination)) plan |= PLAN_INVERTS_DESTINATION;
  if (isInverted(fields.result)) plan |= PLAN_INVERTS_RESULT;
  return plan;
}

}  // namespace

bool geometry::isValidOperation(uint32_t operation) {
  const Fields fields(operation);
  return fields.source <= Form::ones && fields.destination <= Form::ones && fields.method <= CMB_MAX &&
         fields.result <= Form::ones;
}

bool geometry::isValidPlan(CombinePlan plan) {
  if (plan & PLAN_BITWISE) return (plan & PLAN_FUNCTION) <= kOnes;
  const auto function = static_cast<Arithmetic>(plan & PLAN_FUNCTION);
  return function >= Arithmetic::add && function <= Arithmetic::maximum;
}

// This also finds operations that only amount to the destination, such as OR with a source of
// zeros.
bool geometry::changesNothing(CombinePlan plan) { return plan == bitwisePlan(kDestination); }

CombinePlan WINAPI imgDecodeCombineOperation(uint16_t operation, BOOL oneBitDestination) {
  const Fields fields(operation);
  // With one bit per pixel every method has a truth table, so arithmetic is never planned there.
  if (!oneBitDestination && !isBitwise(fields)) return arithmeticPlan(fields);
  const uint32_t truth =
      combinedTruth(fields.method, formed(kSource, fields.source), formed(kDestination, fields.destination));
  return bitwisePlan(formed(truth, fields.result));
}

}  // namespace vexo
