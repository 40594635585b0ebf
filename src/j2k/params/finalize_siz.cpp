#include <algorithm>
#include <vector>

#include "j2k/markers.h"
#include "j2k/params/finalize.h"
#include "j2k/params/values.h"

namespace vexo::j2k {
namespace {

// What is known of the image along one axis. Sizes and factors have an entry for each component, or none.
struct Axis {
  Coord offset = 0;
  std::optional<Coord> extent;
  std::vector<Coord> sizes;
  std::vector<Coord> factors;

  Coord sizeAt(Coord factor) const { return ceilDivide(*extent, factor) - ceilDivide(offset, factor); }
};

// This extent and the factor - 1 below it give a component that size.
Coord largestExtent(Coord offset, Coord size, Coord factor) { return (ceilDivide(offset, factor) + size) * factor; }

// Narrows the extents to those that give `size` at some factor.
bool narrowExtents(Coord& lowest, Coord& highest, Coord offset, Coord size) {
  const auto top = [&](Coord factor) { return largestExtent(offset, size, factor); };
  Coord factor = std::clamp<Coord>((lowest - offset) / size, 1, kMaxSubsampling);
  while (factor > 1 && top(factor) > lowest) --factor;
  while (factor <= kMaxSubsampling && top(factor) < lowest) ++factor;
  if (factor > kMaxSubsampling) return false;
  lowest = std::max(lowest, top(factor) - factor + 1);
  while (factor < kMaxSubsampling && top(factor + 1) - factor <= highest) ++factor;
  highest = std::min(highest, top(factor));
  return lowest <= highest;
}

// The factor that comes closest to giving the size.
Coord fitFactor(const Axis& axis, Coord size) {
  Coord factor = std::clamp<Coord>((*axis.extent - axis.offset) / size, 1, kMaxSubsampling);
  while (factor > 1 && axis.sizeAt(factor) < size) --factor;
  while (factor < kMaxSubsampling && axis.sizeAt(factor) > size) ++factor;
  return factor;
}

bool complete(Axis& axis) {
  if (axis.sizes.empty()) {
    if (!axis.extent) return false;
    for (const Coord factor : axis.factors) axis.sizes.push_back(axis.sizeAt(factor));
  } else if (axis.factors.empty()) {
    if (!axis.extent) axis.extent = j2kParamFitExtent(axis.sizes, axis.offset);
    if (!axis.extent || *std::min_element(axis.sizes.begin(), axis.sizes.end()) < 1) return false;
    for (const Coord size : axis.sizes) axis.factors.push_back(fitFactor(axis, size));
  } else if (!axis.extent) {
    axis.extent = INT32_MIN;
    for (size_t c = 0; c < axis.sizes.size(); ++c) {
      const Coord factor = axis.factors[c];
      axis.extent = std::max(*axis.extent, largestExtent(axis.offset, axis.sizes[c], factor) - factor + 1);
    }
  }
  return !axis.sizes.empty() && *axis.extent > axis.offset && *axis.extent <= INT32_MAX &&
         std::equal(axis.sizes.begin(), axis.sizes.end(), axis.factors.begin(),
                    [&](Coord size, Coord factor) { return axis.sizeAt(factor) == size; });
}

// One field of every component's record, none when the attribute is not given, nothing when it has a gap.
std::optional<std::vector<Coord>> fieldOfEach(const J2kParamCluster& siz, std::string_view name, int field, int count) {
  std::vector<Coord> values;
  if (!j2kParamGetInt(siz, name)) return values;
  for (int c = 0; c < count; ++c) {
    const std::optional<int32_t> value = j2kParamGetInt(siz, name, c, field);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

std::optional<Axis> completedAxis(const J2kParamCluster& siz, int field, int components) {
  auto sizes = fieldOfEach(siz, "Canvas", field, components);
  auto factors = fieldOfEach(siz, "XYRsiz", field, components);
  const auto invalid = [](Coord factor) { return factor < 1 || factor > kMaxSubsampling; };
  if (!sizes || !factors || std::any_of(factors->begin(), factors->end(), invalid)) return std::nullopt;
  Axis axis{j2kParamGetInt(siz, "XYOsiz", 0, field).value_or(0), std::nullopt, std::move(*sizes), std::move(*factors)};
  if (j2kParamGetPair(siz, "XYsiz")) axis.extent = j2kParamGetInt(siz, "XYsiz", 0, field);
  return complete(axis) ? std::optional(std::move(axis)) : std::nullopt;
}

int countComponents(const J2kParamCluster& siz) {
  const int withFactors = j2kParamCountRecords(siz, "XYRsiz", kOwnRecord);
  return j2kParamGetInt(siz, "Csiz")
      .value_or(withFactors > 0 ? withFactors : j2kParamCountRecords(siz, "Canvas", kOwnRecord));
}

Pair pairOrDefault(J2kParamCluster& siz, std::string_view name, Pair fallback) {
  const Pair value = j2kParamGetPair(siz, name).value_or(fallback);
  j2kParamSetPair(siz, name, 0, value);
  return value;
}

}  // namespace

std::optional<Coord> j2kParamFitExtent(std::span<const Coord> sizes, Coord offset) {
  if (sizes.empty() || *std::min_element(sizes.begin(), sizes.end()) < 1) return std::nullopt;
  const Coord largest = *std::max_element(sizes.begin(), sizes.end());
  for (Coord factor = 1; factor <= kMaxSubsampling; ++factor) {
    Coord highest = largestExtent(offset, largest, factor), lowest = highest - factor + 1;
    const auto fits = [&](Coord size) { return narrowExtents(lowest, highest, offset, size); };
    if (std::all_of(sizes.begin(), sizes.end(), fits)) return lowest;
  }
  return std::nullopt;
}

int32_t j2kParamFinalizeSiz(J2kParamCluster& siz) {
  const Pair offset = pairOrDefault(siz, "XYOsiz", {0, 0});
  const int components = countComponents(siz);
  if (components < 1 || components > kMaxComponents) return ERR_J2K_OPTIONS;

  const std::optional<Axis> rows = completedAxis(siz, 0, components), columns = completedAxis(siz, 1, components);
  if (!rows || !columns) return ERR_J2K_OPTIONS;
  const Pair extent = pairOrDefault(siz, "XYsiz", {*rows->extent, *columns->extent});
  for (int c = 0; c < components; ++c) {
    j2kParamSetPair(siz, "Canvas", c, {rows->sizes[c], columns->sizes[c]});
    j2kParamSetPair(siz, "XYRsiz", c, {rows->factors[c], columns->factors[c]});
  }

  Partition tiles{pairOrDefault(siz, "XYTOsiz", offset)};
  tiles.size = pairOrDefault(siz, "XYTsiz", {extent.v - tiles.origin.v, extent.h - tiles.origin.h});
  if (!tiles.cell({0, 0}).holds(offset)) return ERR_J2K_OPTIONS;

  const int profile = j2kParamGetInt(siz, "Rsiz").value_or(kUnrestricted);
  j2kParamSetInt(siz, "Rsiz", 0, 0, profile);
  return profile >= kProfile0 && profile <= kUnrestricted ? SUCCESS : ERR_J2K_OPTIONS;
}

}  // namespace vexo::j2k
