// Makes any target row from the few source rows that it needs. Whole bitmaps and the streaming resize both use it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/resize/row_scaler.h"
#include "geometry/resize/weights.h"
#include "platform/result.h"

namespace vexo::resize {

struct Size {
  int32_t width;
  int32_t height;
};

// How a filter that shrinks the height counts a source row that two target rows share.
enum class SharedRows { split, toTheLater };

// Points `pixels` at some columns of a source row, in the working format. They are needed until the next call.
using FetchRow = std::function<int32_t(int32_t row, Columns columns, const uint8_t*& pixels)>;

// Whether rows of either width can be sized at all.
bool rowsFit(int32_t sourceWidth, int32_t targetWidth);

// A row depends on its number alone, not on those asked before. Making one may throw std::bad_alloc.
class Resampler {
 public:
  Resampler(Size source, Size target, WorkingFormat format, Filter filter, SharedRows sharedRows, FetchRow fetch);

  // The pixels are valid until the next call. Rows asked in order fetch each source row once, and in order.
  int32_t makeRow(int32_t row, Columns window, const uint8_t*& pixels);

 private:
  static constexpr int32_t kNoRow = -1;
  static constexpr int32_t kSplineRows = 4;

  struct ScaledRow {
    int32_t row = kNoRow;
    const uint8_t* pixels = nullptr;
    std::vector<uint8_t> buffer;
  };

  // A row beyond the source is its nearest edge row. Neighbouring rows stay valid together, four at most.
  int32_t scaledRow(int32_t row, const uint8_t*& pixels);

  Coverage coverageOf(int32_t row) const;
  size_t samples() const { return format_.samples(scaler_.window().count); }

  template <class Sample>
  int32_t average(int32_t row, Sample* out);
  template <class Sample>
  int32_t interpolate(int32_t row, Sample* out);
  template <class Sample>
  int32_t followSpline(int32_t row, Sample* out);

  Intervals heights_;
  WorkingFormat format_;
  Filter filter_;
  SharedRows sharedRows_;
  FetchRow fetch_;
  RowScaler scaler_;
  std::array<ScaledRow, kSplineRows> scaled_;
  std::vector<uint8_t> result_;
  int32_t resultRow_ = kNoRow;
  std::vector<uint64_t> sums_;
  std::vector<float> upperMoments_;
  std::vector<float> lowerMoments_;
  int32_t momentsRow_ = kNoRow;
};

}  // namespace vexo::resize
