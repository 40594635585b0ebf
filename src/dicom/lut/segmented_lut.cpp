/*
 * Expands segmented palette data into a plain table of 16-bit entries. An element's value is read
 * into words, the table is cleared, and a single pass over the segments appends entries until the
 * data end or the table is full. Discrete and linear segments write entries themselves, while an
 * indirect one replays earlier segments through the same code. The position in the table is shared
 * by all of them, because a linear segment starts from the entry written last.
 */
#include "dicom/lut/segmented_lut.h"

#include <algorithm>

#include "dicom/base/codes.h"
#include "dicom/element/value_store.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

// The values are the opcodes as they stand in the data, so their order matters.
enum Opcode : uint16_t { kDiscrete, kLinear, kIndirect };

class Expansion {
 public:
  Expansion(std::span<const uint8_t> segments, std::span<uint16_t> table) : segments_(segments), table_(table) {}

  uint16_t run() {
    // A full table ends the run with success, and whatever segments follow are not looked at.
    for (ByteReader reader(segments_); !reader.atEnd() && !full();) {
      const auto opcode = reader.little<uint16_t>();
      const uint16_t code = opcode == kIndirect ? ExpandIndirectSegment(reader) : expandDirect(opcode, reader);
      if (code != DCM_SUCCESS) return code;
    }
    return DCM_SUCCESS;
  }

 private:
  bool full() const { return written_ == table_.size(); }

  // An empty segment is refused, so that the table's size bounds the work.
  uint16_t expandDirect(uint16_t opcode, ByteReader& reader) {
    const int64_t count = reader.little<uint16_t>();
    // A linear segment needs an entry to start from, so it cannot come first. An indirect opcode
    // met during a replay is refused here as well, which keeps replays from nesting.
    if (count == 0 || opcode > kLinear || (opcode == kLinear && written_ == 0)) return DCM_BAD_LUT;
    if (opcode == kDiscrete) {
      for (int64_t index = 0; index < count && !full(); ++index) table_[written_++] = reader.little<uint16_t>();
    } else {
      const int64_t from = table_[written_ - 1];
      const int64_t to = reader.little<uint16_t>();
      for (int64_t step = 1; step <= count && !full(); ++step) {
        // The start value itself is not repeated, and half the count is added to round. From 0 to
        // 10 in 4 steps gives 3, 5, 8 and 10. The product of two 16-bit values can exceed 32 bits
        // signed, hence the 64-bit operands.
        table_[written_++] = static_cast<uint16_t>((from * (count - step) + to * step + count / 2) / count);
      }
    }
    return reader.failed() ? DCM_BAD_LUT : DCM_SUCCESS;
  }

  uint16_t ExpandIndirectSegment(ByteReader& reader) {
    auto count = reader.little<uint16_t>();
    ByteReader repeated(segments_);
    // The offset counts bytes from the start of all the segments, not from here. Its lowest bit is
    // cleared to stay on 16-bit words, so 7 becomes 6.
    repeated.skip(reader.little<uint32_t>() & ~1u);
    if (reader.failed()) return DCM_BAD_LUT;
    for (; count > 0 && !full(); --count) {
      const auto opcode = repeated.little<uint16_t>();
      if (const uint16_t code = expandDirect(opcode, repeated); code != DCM_SUCCESS) return code;
    }
    return DCM_SUCCESS;
  }

  std::span<const uint8_t> segments_;
  std::span<uint16_t> table_;
  size_t written_ = 0;
};

}  // namespace

uint16_t ExpandSegmentedLut(std::span<const uint16_t> segments, std::span<uint16_t> table) {
  std::fill(table.begin(), table.end(), 0);
  return Expansion({reinterpret_cast<const uint8_t*>(segments.data()), segments.size_bytes()}, table).run();
}

uint16_t expandSegmentedElement(const DicomElement& element, std::span<uint16_t> table) {
  if (!element.hasValue()) return DCM_READ_FAILED;
  DicomArray<uint16_t> segments;
  if (!segments.resize(element.length / 2)) return DCM_NO_MEMORY;
  // An odd last byte is left out: a length of 7 gives 3 words, read from 6 bytes.
  if (!ValueReader(element).read(segments.data(), element.length / 2 * 2)) return DCM_READ_FAILED;
  return ExpandSegmentedLut(segments, table);
}

}  // namespace vexo
