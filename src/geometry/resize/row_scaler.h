// The horizontal half of a resample: which source columns a window of target columns needs, and scaling them into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/resize/filtered_rows.h"

namespace vexo::resize {

enum class Filter { nearest, average, cubic };

// Rows are filtered as unsigned samples of one or two bytes, each channel by itself.
struct WorkingFormat {
  int32_t channels;
  int32_t sampleBytes;

  int32_t bits() const { return channels * sampleBytes * 8; }
  size_t samples(int32_t pixels) const { return static_cast<size_t>(pixels) * channels; }
  size_t bytes(int32_t pixels) const { return samples(pixels) * sampleBytes; }

  // Calls `work` with a value of the sample's type.
  template <class Work>
  auto visit(Work&& work) const {
    return sampleBytes == 1 ? work(uint8_t{}) : work(uint16_t{});
  }

  // Inverts each sample's top bit, which takes two's complement to unsigned order and back.
  void flipSigns(uint8_t* row, int32_t pixels) const;
};

struct Columns {
  int32_t first = 0;
  int32_t count = 0;

  bool operator==(const Columns&) const = default;
};

// Making one may throw std::bad_alloc.
class RowScaler {
 public:
  RowScaler(int32_t sourceWidth, int32_t targetWidth, WorkingFormat format, Filter filter);

  // It starts as the whole row.
  void setWindow(Columns window);
  Columns window() const { return window_; }
  Columns sourceColumns() const { return sourceColumns_; }

  // `source` holds the source columns, and `target` has room for a whole row. Gives where in it the window lies.
  const uint8_t* scale(const uint8_t* source, uint8_t* target);

 private:
  enum class Method { nearest, shrink, linear, spline };

  static Method methodFor(int32_t sourceWidth, int32_t targetWidth, Filter filter);
  void planNearest();
  void planShrink();
  void planEnlargement();

  WorkingFormat format_;
  Method method_;
  RowJob job_;
  Columns window_;
  Columns sourceColumns_;
  std::vector<float> moments_;
  std::vector<float> sweep_;
};

}  // namespace vexo::resize
