// Brings rows from one bitmap's pixel format to another's, for loads and saves alike.
#pragma once

#include <cstdint>
#include <optional>

#include "color/rows/source_view.h"

namespace vexo::fileformat {

// Neither bitmap needs pixels. Making one may throw std::bad_alloc.
class RowRecoder {
 public:
  enum class Method {
    convert,
    widenIndices,  // the palette stays, and so does every index
    toGrayBytes,
    dither,  // to the target's palette, by the source's method
  };

  // The rows have the target's width. The source's LUT and the target's palette are borrowed.
  RowRecoder(const BitmapDesc& source, const BitmapDesc& target, Method method);
  RowRecoder(const RowRecoder&) = delete;
  RowRecoder& operator=(const RowRecoder&) = delete;
  ~RowRecoder();

  int32_t status() const { return status_; }

  // In place, in a buffer that holds the larger of the two rows.
  int32_t recode(uint8_t* row);

 private:
  color::SourceView source_;
  Method method_;
  int32_t targetBits_;
  std::optional<RowConverter> converter_;
  std::optional<RowConverter> widener_;
  int32_t status_ = SUCCESS;
};

}  // namespace vexo::fileformat
