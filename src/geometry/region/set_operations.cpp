/*
 * Combines two regions row by row. The four operations differ only in the rule they give to
 * combine, which cuts each pair of rows into pieces and keeps those the rule accepts.
 */
#include "geometry/region/set_operations.h"

#include "geometry/region/builder.h"

namespace vexo {
namespace {

// `keeps` tells from a pixel's being in the two regions whether it is in the result.
int32_t combine(BitmapRegion** out, const BitmapRegion* a, const BitmapRegion* b, bool (*keeps)(bool inA, bool inB)) {
  if (!out || !a || !b) return ERR_INVALID_PARAMETER;
  // Asks the rule whether a pixel in b alone can survive. If not, the rows of a are enough. With a
  // on rows 0–10 and b on 5–20, a union or xor visits 0–20, an intersection or difference 0–10.
  // Rows outside one region's bounds simply have no runs there.
  const RECT reach = keeps(false, true) ? enclosingRect(a->bounds, b->bounds) : a->bounds;
  RegionPtr built;
  const int32_t code =
      region::buildRegion(built, reach.top, reach.bottom, [&](region::RegionBuilder& builder, int32_t row) {
        region::forEachPiece(runsOf(*a, row), runsOf(*b, row), [&](int32_t start, int32_t end, bool inA, bool inB) {
          if (keeps(inA, inB)) rgnBuilderAddRun(builder, start, end);
        });
        return SUCCESS;
      });
  *out = built.release();
  return code;
}

}  // namespace

int32_t WINAPI rgnIntersect(BitmapRegion** out, const BitmapRegion* a, const BitmapRegion* b) {
  return combine(out, a, b, [](bool inA, bool inB) { return inA && inB; });
}

int32_t WINAPI rgnUnion(BitmapRegion** out, const BitmapRegion* a, const BitmapRegion* b) {
  return combine(out, a, b, [](bool inA, bool inB) { return inA || inB; });
}

int32_t WINAPI rgnSubtract(BitmapRegion** out, const BitmapRegion* a, const BitmapRegion* b) {
  return combine(out, a, b, [](bool inA, bool inB) { return inA && !inB; });
}

int32_t WINAPI rgnXor(BitmapRegion** out, const BitmapRegion* a, const BitmapRegion* b) {
  return combine(out, a, b, [](bool inA, bool inB) { return inA != inB; });
}

}  // namespace vexo
