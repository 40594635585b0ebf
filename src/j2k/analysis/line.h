// Lines of samples, and the one block of memory that all lines of a tile-component lie in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/row_layout.h"

namespace vexo::j2k {

// An integer in reversible coding, and the bits of a float in irreversible coding.
using Sample = int32_t;

// Everything is reserved first and then allocated at once. The block is kept from tile to tile.
struct J2kLineStore {
  size_t reserved = 0;
  std::vector<Sample> block;
};

// Has room for one more sample on each side.
struct J2kLine {
  J2kLineStore* store = nullptr;
  size_t offset = 0;
  int count = 0;
  bool reversible = false;

  // Valid once the store is allocated.
  Sample* samples() const { return store->block.data() + offset; }
};

inline constexpr int kLineMargin = 8;

constexpr int64_t rowStrideOf(int count) { return roundUp<int64_t>(count, kLineMargin) + 2 * kLineMargin; }

// Gives the first of the rows, which lie rowStrideOf(count) apart.
inline J2kLine j2kLineStoreReserveRows(J2kLineStore& store, int count, int rows, bool reversible) {
  const J2kLine first{&store, store.reserved + kLineMargin, count, reversible};
  // A size that would overflow becomes one that cannot be allocated.
  const uint64_t end = uint64_t{store.reserved} + rows * rowStrideOf(count);
  store.reserved = static_cast<size_t>(std::min<uint64_t>(end, SIZE_MAX / 2));
  return first;
}

inline J2kLine j2kLineReserve(J2kLineStore& store, int count, bool reversible) {
  return j2kLineStoreReserveRows(store, count, 1, reversible);
}

inline void j2kLineStoreAllocate(J2kLineStore& store) {
  if (store.block.size() < store.reserved) store.block = std::vector<Sample>(store.reserved);
}

inline void j2kLineStoreReset(J2kLineStore& store) { store.reserved = 0; }

}  // namespace vexo::j2k
