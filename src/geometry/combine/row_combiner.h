// Carries out a plan on one stretch of pixels at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/combine/operation.h"
#include "kernel/descriptor/descriptor.h"

namespace vexo::geometry {

// How arithmetic sees the pixels: each is `perPixel` samples, and a sample is (field >> shift) & max.
struct SampleLayout {
  enum class Kind { whole, gray, rgb555 };

  Kind kind;
  uint32_t perPixel;
  uint32_t fieldBits;
  uint32_t max;
  uint32_t shift = 0;
};

// Nothing for gray whose bit range is empty or lies outside the sample.
std::optional<SampleLayout> sampleLayoutOf(const BitmapDesc& bitmap);

// Making one may throw std::bad_alloc.
class RowCombiner {
 public:
  RowCombiner(CombinePlan plan, const SampleLayout& layout, uint32_t bitsPerPixel, uint32_t pixels);

  // The rows that the plan does not read may be null, and the two may be one. The result starts at the first bit of the
  // buffer, and is valid until the next call. Gray has zeros outside its bit range.
  const uint8_t* combine(const uint8_t* sourceRow, uint32_t sourceColumn, const uint8_t* destinationRow,
                         uint32_t destinationColumn);

 private:
  void combineBits();
  void combineSamples();
  void unpack(const std::vector<uint8_t>& pixels, bool inverted, std::vector<uint16_t>& samples) const;
  void pack(const std::vector<uint16_t>& samples, bool inverted);

  CombinePlan plan_;
  SampleLayout layout_;
  uint32_t bitsPerPixel_;
  uint32_t pixels_;
  std::vector<uint8_t> source_;  // an operand that is not read stays zero
  std::vector<uint8_t> destination_;
  std::vector<uint8_t> result_;
  std::vector<uint16_t> sourceSamples_;
  std::vector<uint16_t> samples_;
};

}  // namespace vexo::geometry
