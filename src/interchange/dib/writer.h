// Packed DIBs from bitmaps: uncompressed, bottom-up, of 1, 4, 8, 16, 24 or 32 bits, in a movable global block that the
// caller frees. Null for every refusal and failure.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// Any other value acts as the first.
enum DibHeaderKind : uint32_t { DIB_HEADER_INFO = 0, DIB_HEADER_V4 = 1, DIB_HEADER_V5 = 2 };

// Frees the bitmap, and hands its own block on where that holds the right rows. A failure leaves it allocated, but
// perhaps in another view perspective. Signed and locked bitmaps are refused.
HGLOBAL WINAPI imgConvertToDIB(BitmapDesc* bitmap, uint32_t headerKind);

// Leaves the bitmap as it is.
HGLOBAL WINAPI imgConvertToDIBHeader(const BitmapDesc* bitmap, uint32_t headerKind);

}  // namespace vexo
