// The record that describes every image of the toolkit.
#pragma once

#include <cstdint>

#include "platform/result.h"
#include "platform/windows_types.h"

namespace vexo {

struct BitmapRegion;
struct DitherContext;
struct OverlayBlock;

enum BitmapFlags : uint32_t {
  BMF_ALLOCATED = 0x00001,
  BMF_MEMORY = 0x00002,  // the pixels, or the table that leads to them, are in memory
  BMF_DISK = 0x00004,
  BMF_LOCKED = 0x00010,  // the global block is locked, so `data` is valid
  BMF_COLOR_KEY_A = 0x00040,
  BMF_COLOR_KEY_B = 0x00080,
  BMF_COMPRESSED = 0x00100,  // 1-bit rows as runs
  BMF_SIGNED = 0x00200,      // samples are two's complement
  BMF_USER_MEMORY = 0x00400,
  BMF_LUT = 0x00800,        // `lut` is valid
  BMF_GLOBAL = 0x01000,     // the pixels are in a movable global block
  BMF_PAINT_LUT = 0x02000,  // `paintLut` is not the identity
  BMF_TILED = 0x04000,
  BMF_SUPER_COMPRESSED = 0x08000,  // compressed bands
  BMF_REGION_NOCLIP = 0x10000,     // the region may reach outside the bitmap
};

enum ColorOrder : uint32_t {
  PIXORDER_RGB = 0,
  PIXORDER_BGR = 1,
  PIXORDER_GRAY = 2,
  PIXORDER_WIDE_RGB = 5,  // blue first, in wider primaries
};

// Where the first stored row and the first stored column are shown, numbered as TIFF's Orientation.
enum ViewPerspective : uint32_t {
  PERSP_TOP_LEFT = 1,
  PERSP_TOP_RIGHT = 2,
  PERSP_BOTTOM_RIGHT = 3,
  PERSP_BOTTOM_LEFT = 4,
  PERSP_LEFT_TOP = 5,
  PERSP_RIGHT_TOP = 6,
  PERSP_RIGHT_BOTTOM = 7,
  PERSP_LEFT_BOTTOM = 8,
};

inline constexpr uint32_t kPaintLutSize = 256;
inline constexpr int32_t kNeutralGamma = 100;

// The caller owns the record. The record owns its storage (but for a caller's buffer), palette, region, overlays and
// both LUTs, and a copy of it shares them all. The palette and the LUTs are global blocks.
struct BitmapDesc {
  uint32_t size = sizeof(BitmapDesc);
  HANDLE storageHandle = nullptr;  // the mapping, the global block or the disk file
  uint8_t* data = nullptr;         // row 0 of flat memory; for tiles, runs and bands a table private to the kernel
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  uint32_t bytesPerLine = 0;            // a multiple of four
  mutable uint32_t rowCacheOffset = 0;  // the row that the row functions last addressed
  mutable uint32_t rowCacheIndex = 0;
  uint32_t flags = 0;
  uint32_t colors = 0;
  RGBQUAD* palette = nullptr;
  uint32_t viewPerspective = 0;
  uint32_t colorOrder = 0;
  mutable uint32_t dataSize = 0;  // even a read may compress a band, and so change it
  DitherContext* ditherContext = nullptr;
  uint32_t ditherMethod = 0;
  BitmapRegion* region = nullptr;
  int32_t xResolution = 0;  // dots per inch
  int32_t yResolution = 0;
  uint32_t colorFields[6] = {};
  int32_t lowBit = 0;  // the significant bits of a sample; a negative limit means no limit
  int32_t highBit = 0;
  RGBQUAD* lut = nullptr;
  uint32_t lutEntries = 0;
  uint32_t alignOffset = 0;  // from the start of the view or global block to `data`
  int32_t minValue = 0;
  int32_t maxValue = 0;
  int32_t displayLowBit = 0;
  int32_t displayHighBit = 0;
  int32_t paintGamma = 0;
  int32_t paintContrast = 0;  // -1000 to 1000
  int32_t paintIntensity = 0;
  uint8_t* paintLut = nullptr;
  OverlayBlock* overlays = nullptr;
  uint32_t reserved = 0;
};

static_assert(!kIs32Bit || sizeof(BitmapDesc) == 164);

constexpr bool isValidDepth(int32_t bits) {
  return (bits >= 1 && bits <= 8) || bits == 12 || bits == 16 || bits == 24 || bits == 32 || bits == 48 || bits == 64;
}

constexpr bool isValidPerspective(uint32_t perspective) {
  return perspective >= PERSP_TOP_LEFT && perspective <= PERSP_LEFT_BOTTOM;
}

inline bool isAllocated(const BitmapDesc* bitmap) { return bitmap && (bitmap->flags & BMF_ALLOCATED); }
inline bool isPaletted(const BitmapDesc& bitmap) { return bitmap.bitsPerPixel <= 8; }
inline bool hasLut(const BitmapDesc& bitmap) { return bitmap.lut && (bitmap.flags & BMF_LUT); }

// Whether a pixel is one gray sample of 12 or 16 bits.
inline bool isDeepGray(const BitmapDesc& bitmap) {
  return bitmap.bitsPerPixel == 12 || (bitmap.bitsPerPixel == 16 && bitmap.colorOrder == PIXORDER_GRAY);
}

// The opening checks of an entry point. They differ in the code for a bitmap that is not there.
inline int32_t checkDescriptor(const BitmapDesc* bitmap, int32_t ifNull = ERR_INVALID_PARAMETER) {
  if (!bitmap) return ifNull;
  return bitmap->size == sizeof(BitmapDesc) ? SUCCESS : ERR_STRUCT_SIZE;
}

inline int32_t checkAllocated(const BitmapDesc* bitmap, int32_t ifMissing = ERR_NOT_ALLOCATED) {
  return isAllocated(bitmap) ? checkDescriptor(bitmap) : ifMissing;
}

// A resolution that is not positive counts as DEFAULT_RESOLUTION.
int32_t resolutionOrDefault(int32_t resolution);

// Describes a bitmap without storage, with the thread's defaults. Three zeros give an empty descriptor.
int32_t WINAPI imgInitBitmapDesc(BitmapDesc* bitmap, uint32_t structSize, int32_t width, int32_t height,
                                 int32_t bitsPerPixel);

}  // namespace vexo
