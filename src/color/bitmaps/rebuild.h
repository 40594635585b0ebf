// The steps that every conversion of a whole bitmap takes.
#pragma once

#include <cstdint>
#include <functional>

#include "color/bitmaps/bit_depth.h"
#include "color/rows/source_view.h"

namespace vexo::color {

// Signed samples can be converted only through a LUT, which says what each bit pattern looks like.
inline bool isSignedWithoutLut(const BitmapDesc& bitmap) {
  return (bitmap.flags & (BMF_SIGNED | BMF_LUT)) == BMF_SIGNED;
}

// Describes a bitmap of the source's size, perspective and resolution, without storage.
int32_t describeLike(BitmapDesc& target, const BitmapDesc& source, int32_t bits);

// On disk if the source is.
int32_t allocateLike(BitmapDesc& target, const BitmapDesc& source);

struct RowListener {
  ConvertRowCallback callback = nullptr;
  UserData userData = 0;
};

// Turns a source row into a target row in place, in a buffer that also has room for 24 bits a pixel.
using RowWork = std::function<int32_t(uint8_t* row)>;

// Takes every row through `work` to the listener, and into the target if that has storage. Reports progress.
int32_t convertRows(const SourceView& source, BitmapDesc& target, const RowWork& work, RowListener listener = {});

// For a conversion that finds nothing to do, and so cannot be stopped.
int32_t reportNoWork();

}  // namespace vexo::color
