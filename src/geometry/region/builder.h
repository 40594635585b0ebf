// How every region is made: row after row, and each row's runs from left to right.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "geometry/region/record.h"

namespace vexo::region {

// The sizes of a record's two tables are 32-bit numbers of bytes.
inline constexpr int64_t kMostRows = UINT32_MAX / sizeof(RegionRow);
inline constexpr size_t kMostRuns = UINT32_MAX / sizeof(RegionRun);

// Adding to it may throw std::bad_alloc.
struct RegionBuilder {
  int32_t row = 0;  // the one that is open
  RECT bounds{};
  std::vector<RegionRow> rows;
  std::vector<RegionRun> runs;
  size_t rowStart = 0;  // the first run of the open row
};

// An empty run is dropped, and one that touches the run before it is joined to that.
void rgnBuilderAddRun(RegionBuilder& builder, int32_t start, int32_t end);
void rgnBuilderEndRow(RegionBuilder& builder);
int32_t rgnBuilderFinish(const RegionBuilder& builder, RegionPtr& out);

// Calls addRuns(builder, row) for the rows from `top` up to `bottom`, until one does not give SUCCESS.
template <class AddRuns>
int32_t buildRegion(RegionPtr& out, int32_t top, int32_t bottom, AddRuns&& addRuns) {
  if (int64_t{bottom} - top > kMostRows) return ERR_NO_MEMORY;
  return guarded([&] {
    RegionBuilder builder{.row = top};
    while (builder.row < bottom) {
      if (const int32_t code = addRuns(builder, builder.row); code != SUCCESS) return code;
      rgnBuilderEndRow(builder);
    }
    return rgnBuilderFinish(builder, out);
  });
}

// The same for a record that is there, which `addRuns` may read. It is replaced only when all went well.
template <class AddRuns>
int32_t rebuildRegion(BitmapRegion& region, int32_t top, int32_t bottom, AddRuns&& addRuns) {
  RegionPtr built;
  const int32_t code = buildRegion(built, top, bottom, addRuns);
  if (code == SUCCESS) std::swap(region, *built);
  return code;
}

// Calls emit(start, end) for each longest run of columns that pass the test.
template <class Test, class Emit>
void forEachPassingRun(int32_t left, int32_t right, Test&& passes, Emit&& emit) {
  int32_t start = left;
  for (int32_t x = left; x < right; ++x) {
    if (passes(x)) continue;
    if (start < x) emit(start, x);
    start = x + 1;
  }
  if (start < right) emit(start, right);
}

// Cuts two rows at every edge that either has, and calls visit(start, end, inA, inB) for the pieces in order.
template <class Visit>
void forEachPiece(std::span<const RegionRun> a, std::span<const RegionRun> b, Visit&& visit) {
  const auto isInside = [](std::span<const RegionRun> runs, int32_t x) { return !runs.empty() && runs[0].start <= x; };
  const auto nextEdge = [](std::span<const RegionRun> runs, bool inside) {
    if (runs.empty()) return INT32_MAX;
    return inside ? runs[0].end : runs[0].start;
  };
  for (int32_t x = INT32_MIN; !a.empty() || !b.empty();) {
    const bool inA = isInside(a, x);
    const bool inB = isInside(b, x);
    const int32_t edge = std::min(nextEdge(a, inA), nextEdge(b, inB));
    visit(x, edge, inA, inB);
    if (inA && a[0].end == edge) a = a.subspan(1);
    if (inB && b[0].end == edge) b = b.subspan(1);
    x = edge;
  }
}

// A record without caches that has its own copy of the tables.
int32_t makeRecord(RegionPtr& out, const RECT& bounds, std::span<const RegionRow> rows,
                   std::span<const RegionRun> runs);

}  // namespace vexo::region
