// The flags and the callback of the operations that turn bitmaps into frames and back.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// For both directions: the overlays go along.
inline constexpr uint32_t DCM_FRAME_OVERLAYS = 0x1;

// For encoding
inline constexpr uint32_t DCM_FRAME_STORE_LUT = 0x2;               // a gray bitmap's LUT becomes a window or a VOI LUT
inline constexpr uint32_t DCM_FRAME_KEEP_ATTRIBUTES = 0x20000000;  // a new image leaves window, range and palette alone

// For decoding. They go into the LUT or the palette of a gray bitmap, whose samples stay as they are stored.
inline constexpr uint32_t DCM_FRAME_MODALITY_LUT = 0x2;
inline constexpr uint32_t DCM_FRAME_VOI_LUT = 0x4;

// Sees each row of the working copy, which it may change, before it is encoded. Any result but SUCCESS stops the
// operation, which returns it in 16 bits, or DCM_OPERATION_FAILED where that would read as a success.
using DicomRowCallback = int32_t(WINAPI*)(BitmapDesc* bitmap, uint8_t* row, uint32_t rowIndex, uint32_t reserved,
                                          UserData);

// The targets of ChangeTransferSyntaxByIndex
enum DicomSyntaxIndex : uint32_t {
  DCM_SYNTAX_IMPLICIT_LITTLE_ENDIAN,
  DCM_SYNTAX_EXPLICIT_LITTLE_ENDIAN,
  DCM_SYNTAX_EXPLICIT_BIG_ENDIAN,
  DCM_SYNTAX_RLE,
  DCM_SYNTAX_JPEG_BASELINE,
  DCM_SYNTAX_JPEG_EXTENDED,
  DCM_SYNTAX_JPEG_LOSSLESS,
  DCM_SYNTAX_JPEG_LOSSLESS_FIRST_ORDER,
  DCM_SYNTAX_J2K_LOSSLESS,
  DCM_SYNTAX_J2K,
};

}  // namespace vexo
