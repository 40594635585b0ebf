/*
 * Builds run lists and turns them back into packed bits, where a byte's top bit is its first
 * pixel. An entry's value follows from its index, 0 at even and 1 at odd ones, so a change of
 * value means a new entry. The append functions all end in appendRun(), which merges a run into a
 * last one of equal value.
 */
#include "kernel/storage/run_list.h"

#include <bit>

namespace vexo {
namespace {

constexpr uint32_t kLongestRun = UINT16_MAX;

constexpr uint8_t byteOf(bool bit) { return bit ? 0xFF : 0x00; }

// The first column from `column` on whose pixel is not `bit`, or `end`.
uint32_t endOfRun(const uint8_t* row, uint32_t column, uint32_t end, bool bit) {
  for (; column < end; column += 8 - column % 8) {
    // Shifting drops the pixels before `column`, and the first set bit left marks the change. For
    // the end of the zeros from column 3 in 00000100, the shifted byte is 00100000 and the answer
    // 3 + 2 = 5.
    const auto differing = static_cast<uint8_t>((row[column / 8] ^ byteOf(bit)) << column % 8);
    if (differing != 0) return std::min<uint32_t>(end, column + std::countl_zero(differing));
  }
  return end;
}

// `count` must not be 0, which forEachRun() ensures by leaving out empty runs. Columns 3 to 6 lie
// in one byte and get the mask 0x1E.
void fillBits(uint8_t* row, uint32_t column, uint32_t count, bool bit) {
  const auto merge = [bit](uint8_t& byte, uint32_t mask) { byte = (byte & ~mask) | (byteOf(bit) & mask); };
  const uint32_t last = column + count - 1;
  const uint32_t headMask = 0xFF >> column % 8;
  const uint32_t tailMask = 0xFF << (7 - last % 8);
  if (column / 8 == last / 8) return merge(row[column / 8], headMask & tailMask);
  merge(row[column / 8], headMask);
  std::fill(row + column / 8 + 1, row + last / 8, byteOf(bit));
  merge(row[last / 8], tailMask);
}

}  // namespace

void appendRun(RunList& list, bool bit, uint32_t length) {
  if (length == 0) return;
  if (list.empty()) list.push_back(0);
  const bool lastBit = list.size() % 2 == 0;
  if (bit != lastBit) list.push_back(0);
  // 70000 zeros in an empty list become 65535, 0, 4465.
  while (length > kLongestRun - list.back()) {
    length -= kLongestRun - list.back();
    list.back() = kLongestRun;
    list.insert(list.end(), 2, 0);
  }
  list.back() += length;
}

void appendRuns(RunList& list, RunSpan runs, uint32_t column, uint32_t count) {
  forEachRun(runs, column, count, [&](bool bit, uint32_t length) { appendRun(list, bit, length); });
}

void appendBits(RunList& list, const uint8_t* row, uint32_t column, uint32_t count) {
  const uint32_t end = column + count;
  for (bool bit = false; column < end; bit = !bit) {
    const uint32_t next = endOfRun(row, column, end, bit);
    appendRun(list, bit, next - column);
    column = next;
  }
}

void expandRuns(RunSpan runs, uint32_t column, uint32_t count, uint8_t* row, uint32_t rowColumn) {
  forEachRun(runs, column, count, [&](bool bit, uint32_t length) {
    fillBits(row, rowColumn, length, bit);
    rowColumn += length;
  });
}

}  // namespace vexo
