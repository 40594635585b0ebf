// Choosing a routine by the size of a pixel. Private to the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vexo::geometry {

template <size_t kBytes>
using PixelSize = std::integral_constant<size_t, kBytes>;

// Calls `whole` with the PixelSize of a depth of whole bytes, and `packed` for any other.
template <class Whole, class Packed>
auto byPixelSize(int32_t bits, Whole whole, Packed packed) {
  switch (bits) {
    case 8: return whole(PixelSize<1>());
    case 16: return whole(PixelSize<2>());
    case 24: return whole(PixelSize<3>());
    case 32: return whole(PixelSize<4>());
    case 48: return whole(PixelSize<6>());
    case 64: return whole(PixelSize<8>());
    default: return packed();
  }
}

}  // namespace vexo::geometry
