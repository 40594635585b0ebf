// The module's two codec exports: one image in memory to a JPEG, lossless JPEG or CMP stream in memory, and back.
// Calls share nothing, so any number may run at once.
#pragma once

#include <cstdint>

#include "platform/result.h"
#include "platform/windows_types.h"

namespace vexo {

// The file format numbers that the codec takes. In their names "411" stands for 4:2:0.
inline constexpr int32_t FMT_CMP = 5;
inline constexpr int32_t FMT_CMP_20 = 20;
inline constexpr int32_t FMT_CMP_138 = 138;
inline constexpr int32_t FMT_CMW = 165;  // a CMP payload with neither header nor mask
inline constexpr int32_t FMT_JPEG_444 = 10;
inline constexpr int32_t FMT_JPEG_411 = 21;
inline constexpr int32_t FMT_JPEG_422 = 23;

// The three JPEG formats, coded with the plain kernels only.
inline constexpr int32_t FMT_JPEG_444_171 = 171;
inline constexpr int32_t FMT_JPEG_411_172 = 172;
inline constexpr int32_t FMT_JPEG_422_173 = 173;

// CMP streams with the sampling and quality scale of the JPEG formats. They load as FMT_CMP.
inline constexpr int32_t FMT_JPEG_444_11 = 11;
inline constexpr int32_t FMT_JPEG_411_22 = 22;
inline constexpr int32_t FMT_JPEG_411_101 = 101;
inline constexpr int32_t FMT_JPEG_422_24 = 24;
inline constexpr int32_t FMT_JPEG_422_98 = 98;

// For loading only. -FMT_CMP and -FMT_CMP_20 load a video frame that a CmpFrameDescriptor describes.
inline constexpr int32_t FLT_FORMAT_DETECT = 0;

// A quality from 2 to 255 scales the quantisation steps, so a higher one gives a smaller and coarser stream.
inline constexpr int32_t FLT_QUALITY_LOSSLESS = 0;  // the JPEG formats only
inline constexpr int32_t FLT_QUALITY_FINEST = 2;
inline constexpr int32_t FLT_QUALITY_COARSEST = 255;
inline constexpr int32_t FLT_QUALITY_FINEST_PRESET = -1;  // the CMP formats only, down to the coarsest
inline constexpr int32_t FLT_QUALITY_COARSEST_PRESET = -9;

inline constexpr uint32_t FLT_SAVE_NO_APP = 0x2000;       // no APPn segment and no maker comment
inline constexpr uint32_t FLT_SAVE_TWO_FIELDS = 0x10000;  // the image is an interlaced frame
inline constexpr uint32_t FLT_SAVE_FRAME_MODE = 0x20000;  // "AVI1" for "JFIF", or the short CMP frame header
inline constexpr uint32_t FLT_SAVE_NO_DHT = 0x40000;      // omits standard Huffman tables: not lossless or 12-bit ones
inline constexpr uint32_t FLT_SAVE_FRAME_BIT = 0x80000;   // becomes bit 0 of the CMP frame header's flags

// How the rows of a stream lie in the rows of a frame. The loader adds what the stream itself says.
inline constexpr uint32_t FLT_ROWS_EVERY_SECOND = 0x1;
inline constexpr uint32_t FLT_ROWS_REVERSED = 0x2;
inline constexpr uint32_t FLT_ROWS_FROM_SECOND = 0x4;
inline constexpr uint32_t FLT_ROWS_BOTH_FIELDS = 0x8;  // the even rows, then the odd ones

inline constexpr uint32_t FLT_LOAD_ROW_PREDICTOR_RESET = 0x10000000;  // lossless rows ignore the row above at column 0
inline constexpr uint32_t FLT_LOAD_WHOLE_SCANS = 0x20000000;          // scan data that breaks off is ERR_FILE_READ
inline constexpr uint32_t FLT_LOAD_RGB_UNLESS_TOLD = 0x40000000;      // what a stream that names no colour space holds
inline constexpr uint32_t FLT_LOAD_FIRST_FIELD = 0x80000000;          // leaves the other field's rows alone

// What the caller keeps about CMP video frames, which do not describe themselves.
struct CmpFrameDescriptor {
  uint32_t size;
  uint32_t width;
  uint32_t height;  // of the frame, also when it is coded as fields
  uint8_t reserved[2];
  uint16_t qualityFactor;
  uint8_t colourByte;
  uint8_t framePrefix;
  uint8_t format;
  uint8_t callerByte;
};
static_assert(sizeof(CmpFrameDescriptor) == 20);

extern "C" {

// Compresses rows that are padded to four bytes: gray of 8, 12 (packed) or 16 bits, BGR of 24 or 32, "YUY2" or "UYVY".
// A positive height means bottom-up, but top-down for "YUY2", "UYVY" and "VGRY". Sixteen bits can only be lossless,
// and YUV cannot; YUV has studio levels, which are coded as full ones. `destSize` brings the capacity and takes the
// size; output that does not fit gives ERR_FILE_WRITE.
// The `extraLines` top-down rows of `extraBits`, if any, are coded in place of the image's first rows.
int32_t WINAPI fltSaveBufferCMP(const void* bits, const BITMAPINFOHEADER* header, void* dest, uint32_t* destSize,
                                int32_t quality, uint32_t flags, int32_t format, const void* extraBits,
                                int32_t extraLines);

// Decompresses into |height| rows that are padded to four bytes; here a positive height means top-down. The image must
// fit (ERR_BAD_DIMENSIONS), and one of half the height is taken as a field and doubled. The depth must be the stream's
// (ERR_INVALID_BITS): 24 for colour, and 8, 12 (packed) or 16 for gray, where 16 also takes 12-bit and lossless samples
// as words. Scan data that breaks off, or input that ends with scans to come and no EOI, is no error unless
// FLT_LOAD_WHOLE_SCANS says so: the rows that it did not reach keep their contents. Three components are YCbCr unless
// an Adobe segment or their names say otherwise, or, with FLT_LOAD_RGB_UNLESS_TOLD, unless neither of those nor a JFIF
// segment says anything.
int32_t WINAPI fltLoadBufferCMP(const void* source, uint32_t sourceSize, void* dest, int32_t format, int32_t width,
                                int32_t height, int32_t bitsPerPixel, const CmpFrameDescriptor* descriptor,
                                uint32_t flags);

}  // extern "C"

}  // namespace vexo
