// Bitmaps from DIBs: plain, with bit fields, run-length coded, or video frames in YUV or JPEG.
//
// `out` receives a new bitmap, and what it held is not freed. A block is checked against its size, and one that is too
// short for what its header says gives ERR_INVALID_PARAMETER. A failure leaves the block as it was, and the caller's.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// Takes the block over: it becomes the bitmap's storage, or is freed when it had to be decoded.
int32_t WINAPI imgConvertFromDIB(BitmapDesc* out, uint32_t structSize, HGLOBAL packedDib);

// The block stays the caller's. Uncompressed pixels are used where they are, so it must outlive the bitmap.
int32_t WINAPI imgConvertFromDIBPointer(BitmapDesc* out, uint32_t structSize, HGLOBAL packedDib);

// Decodes into new storage, and trusts the caller that the table and the bits are as long as the header says. With null
// bits it only describes the bitmap. JPEG frames need the host program to export the CMP buffer codec.
int32_t WINAPI imgDecodeDIB(BitmapDesc* out, uint32_t structSize, const BITMAPINFOHEADER* header, const void* bits);

// The same for a block that may come from anywhere.
int32_t WINAPI dspDecodeDibHandle(BitmapDesc* out, uint32_t structSize, HGLOBAL packedDib);

}  // namespace vexo
