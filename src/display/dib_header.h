// The headers of packed DIBs: a header, its masks and colour table, and the pixels, in one block.
//
// These trust the header. Check a block from outside against its size before following the offsets that they give.
#pragma once

#include <array>
#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

inline constexpr uint32_t kDibCoreHeaderSize = 12;
inline constexpr uint32_t kDibCoreEntryBytes = 3;  // a core header's colours have no fourth byte

// The masks of BI_BITFIELDS: red, green and blue. They follow a header that is too short to hold them.
inline constexpr uint32_t kDibMaskCount = 3;
using ColorMasks = std::array<uint32_t, kDibMaskCount>;
inline constexpr uint32_t kDibHeaderWithMasksSize = sizeof(BITMAPINFOHEADER) + sizeof(ColorMasks);

inline constexpr ColorMasks kMasksBgr555 = {0x7C00, 0x03E0, 0x001F};
inline constexpr ColorMasks kMasksRgb555 = {0x001F, 0x03E0, 0x7C00};
inline constexpr ColorMasks kMasksBgr32 = {0xFF0000, 0x00FF00, 0x0000FF};
inline constexpr ColorMasks kMasksRgb32 = {0x0000FF, 0x00FF00, 0xFF0000};

// The entries between the header and the pixels: the colour table, and before it the three masks of BI_BITFIELDS
// where the header is too short to hold them. Both saturate at UINT32_MAX.
uint32_t WINAPI dspGetDibColorsUsed(const BITMAPINFOHEADER* header);
uint32_t WINAPI dspGetDibPaletteBytes(const BITMAPINFOHEADER* header);

uint8_t* WINAPI dspGetDibBits(const BITMAPINFOHEADER* header);

// Depths up to 8 are raised to 1, 4 or 8. For 16 and 32 bits four words follow the header, and need room: the masks
// (5-5-5, or red in the lowest byte) and a zero. The image size is 0 when it does not fit.
void WINAPI dspInitDibHeader(BITMAPINFOHEADER* header, int32_t width, int32_t height, int32_t bits);

}  // namespace vexo
