// Rectangles on the reference grid and its sub-sampled images, and the views that mirror and transpose them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/row_layout.h"

namespace vexo::j2k {

// A codestream's coordinates have 32 bits. Their sums, and their products with cell sizes, need more.
using Coord = int64_t;

constexpr Coord floorDivide(Coord value, Coord divisor) { return -ceilDivide(-value, divisor); }

// A point, a size or a pair of factors: vertical first, as everywhere in the encoder.
struct Pair {
  Coord v = 0;
  Coord h = 0;

  bool operator==(const Pair&) const = default;
};

struct Range {
  Coord first = 0;
  Coord count = 0;

  static constexpr Range between(Coord first, Coord end) { return {first, std::max<Coord>(end - first, 0)}; }

  constexpr Coord end() const { return first + count; }
  constexpr bool holds(Coord at) const { return at >= first && at < end(); }
  bool operator==(const Range&) const = default;
};

struct Rect {
  Range rows;
  Range columns;

  constexpr Pair origin() const { return {rows.first, columns.first}; }
  constexpr Pair size() const { return {rows.count, columns.count}; }
  constexpr Coord area() const { return rows.count * columns.count; }
  constexpr bool empty() const { return rows.count < 1 || columns.count < 1; }
  constexpr bool holds(Pair at) const { return rows.holds(at.v) && columns.holds(at.h); }

  // The points in raster order.
  constexpr Coord indexOf(Pair at) const { return (at.v - rows.first) * columns.count + at.h - columns.first; }
  constexpr Pair pointAt(Coord index) const {
    return {rows.first + index / columns.count, columns.first + index % columns.count};
  }

  bool operator==(const Rect&) const = default;
};

constexpr Rect intersection(const Rect& a, const Rect& b) {
  const auto common = [](Range x, Range y) {
    return Range::between(std::max(x.first, y.first), std::min(x.end(), y.end()));
  };
  return {common(a.rows, b.rows), common(a.columns, b.columns)};
}

constexpr bool j2kRectsIntersect(const Rect& a, const Rect& b) { return !intersection(a, b).empty(); }

// The samples that remain of a rectangle when only every factor-th row and column is kept.
constexpr Rect subsampled(const Rect& rect, Pair factors) {
  const auto divided = [](Range range, Coord factor) {
    return Range::between(ceilDivide(range.first, factor), ceilDivide(range.end(), factor));
  };
  return {divided(rect.rows, factors.v), divided(rect.columns, factors.h)};
}

// Bit 0 is set for horizontal and bit 1 for vertical high-pass filtering.
enum Orientation : uint8_t { kLL, kHL, kLH, kHH };

constexpr Pair highPassOf(Orientation orientation) { return {orientation >> 1, orientation & 1}; }

// The band's share of a resolution. That of kLL is the next lower resolution.
constexpr Rect j2kSubbandRect(const Rect& parent, Orientation orientation) {
  const auto half = [](Range range, Coord high) {
    return Range::between((range.first - high + 1) >> 1, (range.end() - high + 1) >> 1);
  };
  const Pair high = highPassOf(orientation);
  return {half(parent.rows, high.v), half(parent.columns, high.h)};
}

// Tiles, precincts and code-blocks are all cells of a partition.
struct Partition {
  Pair origin;
  Pair size;

  constexpr Rect cell(Pair index) const {
    return {{origin.v + index.v * size.v, size.v}, {origin.h + index.h * size.h, size.h}};
  }
};

// The indices of the cells that a rectangle touches.
constexpr Rect j2kCellGrid(const Partition& partition, const Rect& rect) {
  const auto cells = [](Range range, Coord origin, Coord size) {
    const Coord first = floorDivide(range.first - origin, size);
    return Range::between(first, range.count > 0 ? ceilDivide(range.end() - origin, size) : first);
  };
  return {cells(rect.rows, partition.origin.v, partition.size.v),
          cells(rect.columns, partition.origin.h, partition.size.h)};
}

// The picture as a caller sees it: transposed first, then mirrored. Mirroring negates a coordinate, which keeps it even
// or odd, so the wavelet transform of the view is the view of the transform.
struct View {
  bool transpose = false;
  bool flipVertical = false;
  bool flipHorizontal = false;

  constexpr bool plain() const { return !transpose && !flipVertical && !flipHorizontal; }

  constexpr Pair exchanged(Pair pair) const { return transpose ? Pair{pair.h, pair.v} : pair; }
  constexpr Rect exchanged(const Rect& rect) const { return transpose ? Rect{rect.columns, rect.rows} : rect; }
  constexpr Orientation exchanged(Orientation band) const {
    return transpose && (band == kHL || band == kLH) ? static_cast<Orientation>(kHL + kLH - band) : band;
  }

  constexpr Pair mirrored(Pair at) const { return {flipVertical ? -at.v : at.v, flipHorizontal ? -at.h : at.h}; }
  constexpr Rect mirrored(Rect rect) const {
    if (flipVertical) rect.rows.first = 1 - rect.rows.end();
    if (flipHorizontal) rect.columns.first = 1 - rect.columns.end();
    return rect;
  }

  template <class Shape>
  constexpr Shape toView(const Shape& shape) const {
    return mirrored(exchanged(shape));
  }

  template <class Shape>
  constexpr Shape fromView(const Shape& shape) const {
    return exchanged(mirrored(shape));
  }
};

}  // namespace vexo::j2k
