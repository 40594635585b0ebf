#include "dicom/codec/rle.h"

#include <algorithm>
#include <type_traits>

#include "platform/bytes.h"

namespace vexo {
namespace {

constexpr uint32_t kHeaderBytes = (1 + kMaxRleSegments) * sizeof(uint32_t);
constexpr uint32_t kLongestRun = 128;
constexpr uint8_t kNoOperation = 128;
// A control byte above kNoOperation repeats the next byte this many times less its own value.
constexpr uint32_t kRepeatBase = 257;

// The bytes of one segment, which lie a pixel apart.
template <class Byte>
struct Plane {
  Byte* first;
  size_t step;

  Byte& operator[](size_t index) const { return first[index * step]; }
};

template <class Byte>
Plane<Byte> planeOf(Byte* pixels, const RleShape& shape, uint32_t segment) {
  const uint32_t sample = segment / shape.sampleBytes;
  const uint32_t byte = shape.sampleBytes - 1 - segment % shape.sampleBytes;
  return {pixels + sample * shape.sampleBytes + byte, shape.segments()};
}

// Two equal bytes amid others cost less inside a literal run, so only three end one. `line` is a pointer, or a Plane.
template <class Line>
uint8_t* packRow(Line line, size_t length, uint8_t* out) {
  for (size_t at = 0; at < length;) {
    const size_t limit = std::min(length, at + kLongestRun);
    size_t next = at + 1;
    while (next < limit && line[next] == line[at]) ++next;
    if (next - at > 1) {
      *out++ = static_cast<uint8_t>(kRepeatBase - (next - at));
      *out++ = line[at];
      at = next;
      continue;
    }
    while (next < limit) {
      if (next + 2 >= length) {
        next = limit;
      } else if (line[next + 1] != line[next + 2]) {
        next += 2;  // neither this byte nor the next starts three alike
      } else if (line[next] == line[next + 1]) {
        break;
      } else {
        ++next;
      }
    }
    next = std::min(next, limit);
    *out++ = static_cast<uint8_t>(next - at - 1);
    for (; at < next; ++at) *out++ = line[at];
  }
  return out;
}

// `line` is a pointer, or a Plane.
template <class Line>
bool unpackSegment(ByteReader reader, Line line, size_t count) {
  for (size_t at = 0; at < count;) {
    const uint8_t control = reader.byte();
    if (control < kNoOperation) {
      const std::span literal = reader.take(std::min<size_t>(control + 1, count - at));
      if constexpr (std::is_pointer_v<Line>) {
        std::copy(literal.begin(), literal.end(), line + at);
        at += literal.size();
      } else {
        for (const uint8_t byte : literal) line[at++] = byte;
      }
    } else if (control > kNoOperation) {
      const uint8_t byte = reader.byte();
      const size_t end = std::min<size_t>(count, at + kRepeatBase - control);
      if constexpr (std::is_pointer_v<Line>) {
        std::fill(line + at, line + end, byte);
        at = end;
      } else {
        while (at < end) line[at++] = byte;
      }
    }
    if (reader.failed()) return false;
  }
  return true;
}

}  // namespace

uint64_t maxRleSize(const RleShape& shape) {
  return kHeaderBytes + uint64_t{shape.segments()} * (2 * uint64_t{shape.columns} * shape.rows + 1);
}

uint64_t encodeRle(std::span<const uint8_t> pixels, const RleShape& shape, uint8_t* out) {
  std::fill_n(out, kHeaderBytes, 0);
  storeLittle<uint32_t>(out, shape.segments());
  uint8_t* end = out + kHeaderBytes;
  for (uint32_t segment = 0; segment < shape.segments(); ++segment) {
    storeLittle<uint32_t>(out + (1 + segment) * sizeof(uint32_t), static_cast<uint32_t>(end - out));
    const auto plane = planeOf(pixels.data(), shape, segment);
    for (size_t row = 0; row < shape.rows; ++row) {
      const Plane<const uint8_t> line{&plane[row * shape.columns], plane.step};
      end = line.step == 1 ? packRow(line.first, shape.columns, end) : packRow(line, shape.columns, end);
    }
    if ((end - out) % 2 != 0) *end++ = 0;
  }
  return static_cast<uint64_t>(end - out);
}

// The header's own count of segments is not asked: some writers get it wrong, and the image says how many there are.
bool decodeRle(std::span<const uint8_t> stream, const RleShape& shape, std::span<uint8_t> pixels) {
  if (stream.size() < kHeaderBytes || shape.segments() > kMaxRleSegments || pixels.size() < shape.size()) return false;
  const auto offsetOf = [&](uint32_t segment) {
    return loadLittle<uint32_t>(&stream[(1 + segment) * sizeof(uint32_t)]);
  };
  for (uint32_t segment = 0; segment < shape.segments(); ++segment) {
    const size_t begin = offsetOf(segment);
    const size_t end = segment + 1 < shape.segments() ? offsetOf(segment + 1) : stream.size();
    if (begin < kHeaderBytes || begin > end || end > stream.size()) return false;
    const ByteReader reader(stream.subspan(begin, end - begin));
    const auto plane = planeOf(pixels.data(), shape, segment);
    const size_t count = size_t{shape.columns} * shape.rows;
    if (!(plane.step == 1 ? unpackSegment(reader, plane.first, count) : unpackSegment(reader, plane, count))) {
      return false;
    }
  }
  return true;
}

}  // namespace vexo
