// Copying pictures, with their regions, to the clipboard and pasting them. For Windows only. The calling thread must
// own the window.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

inline constexpr uint32_t CLIP_EMPTY = 0x01;  // empty the clipboard first
inline constexpr uint32_t CLIP_DIB = 0x02;
inline constexpr uint32_t CLIP_DDB = 0x04;      // for the window's device
inline constexpr uint32_t CLIP_PALETTE = 0x08;  // the one to paint with on that device, where there is any
inline constexpr uint32_t CLIP_REGION = 0x10;   // where the bitmap has one: the packed DIB of its mask

// All formats are made before the clipboard is touched. ERR_INVALID_PARAMETER when that cannot be opened, and
// ERR_NO_MEMORY when a format cannot be made or is not taken.
int32_t WINAPI dspCopyToClipboard(HWND window, BitmapDesc* bitmap, uint32_t flags);

// Takes a DIB, or else a device-dependent bitmap, or else a metafile. What `out` held is not freed.
BOOL WINAPI dspPasteFromClipboard(HWND window, BitmapDesc* out, uint32_t structSize);

BOOL WINAPI dspIsClipboardReady();

}  // namespace vexo
