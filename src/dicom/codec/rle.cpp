#include "dicom/codec/rle.h"

#include <algorithm>

#include "platform/bytes.h"

namespace vexo {
namespace {

constexpr uint32_t kHeaderBytes = (1 + kMaxRleSegments) * sizeof(uint32_t);
constexpr uint32_t kLongestRun = 128;
constexpr uint8_t kNoOperation = 128;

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

struct Output {
  uint8_t* bytes;
  uint64_t size = 0;

  void put(uint32_t byte) {
    if (bytes) bytes[size] = static_cast<uint8_t>(byte);
    ++size;
  }
};

// Two equal bytes amid others cost less inside a literal run, so only three end one.
void packRow(Plane<const uint8_t> plane, size_t at, size_t end, Output& out) {
  const auto startsTriple = [&](size_t x) {
    return x + 2 < end && plane[x] == plane[x + 1] && plane[x] == plane[x + 2];
  };
  while (at < end) {
    const size_t limit = std::min<size_t>(end, at + kLongestRun);
    size_t next = at + 1;
    while (next < limit && plane[next] == plane[at]) ++next;
    if (next - at > 1) {
      out.put(static_cast<uint32_t>(257 - (next - at)));
      out.put(plane[at]);
    } else {
      while (next < limit && !startsTriple(next)) ++next;
      out.put(static_cast<uint32_t>(next - at - 1));
      for (size_t x = at; x < next; ++x) out.put(plane[x]);
    }
    at = next;
  }
}

bool unpackSegment(ByteReader reader, Plane<uint8_t> plane, size_t count) {
  for (size_t at = 0; at < count;) {
    const uint8_t control = reader.byte();
    if (control < kNoOperation) {
      for (const uint8_t byte : reader.take(std::min<size_t>(control + 1, count - at))) plane[at++] = byte;
    } else if (control > kNoOperation) {
      const uint8_t byte = reader.byte();
      for (const size_t end = std::min<size_t>(count, at + 257 - control); at < end;) plane[at++] = byte;
    }
    if (reader.failed()) return false;
  }
  return true;
}

}  // namespace

uint64_t encodeRle(std::span<const uint8_t> pixels, const RleShape& shape, uint8_t* out) {
  if (out) {
    std::fill_n(out, kHeaderBytes, 0);
    storeLittle<uint32_t>(out, shape.segments());
  }
  Output output{out, kHeaderBytes};
  for (uint32_t segment = 0; segment < shape.segments(); ++segment) {
    if (out) storeLittle<uint32_t>(out + (1 + segment) * sizeof(uint32_t), static_cast<uint32_t>(output.size));
    const auto plane = planeOf(pixels.data(), shape, segment);
    for (size_t row = 0; row < shape.rows; ++row) {
      packRow(plane, row * shape.columns, (row + 1) * shape.columns, output);
    }
    if (output.size % 2 != 0) output.put(0);
  }
  return output.size;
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
    if (!unpackSegment(reader, planeOf(pixels.data(), shape, segment), size_t{shape.columns} * shape.rows)) {
      return false;
    }
  }
  return true;
}

}  // namespace vexo
