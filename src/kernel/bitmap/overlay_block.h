// The records of a bitmap's overlays: 1-bit pictures laid over it, described as DICOM's overlay planes are.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

inline constexpr int32_t MAX_OVERLAYS = 16;

enum OverlayFlags : uint32_t {
  OVL_SHOWN = 0x1,
  OVL_FOLLOW = 0x2,               // follows the image through the geometric operations
  OVL_BIT_PLANE = 0x4,            // belongs in a bit of the image's samples
  OVL_BIT_POSITION = 0x8,         // that bit has been chosen
  OVL_REGION_READY = 0x80000000,  // the overlay bitmap's region matches its pixels; never taken from a caller
};

// Which attributes a call reads or writes
inline constexpr uint32_t OVA_ORIGIN = 0x01;
inline constexpr uint32_t OVA_COLOR = 0x02;
inline constexpr uint32_t OVA_FLAGS = 0x04;
inline constexpr uint32_t OVA_BIT_POSITION = 0x08;
inline constexpr uint32_t OVA_DETAILS = 0x10;

// These records are packed: copy their fields, and take no pointer or reference to one wider than a byte.
#pragma pack(push, 1)

struct OverlayDetails {
  uint16_t rows;
  uint16_t columns;
  char type[17];
  uint16_t bitsAllocated;
  char description[65];
  char subtype[65];
  char label[65];
  int32_t roiArea;
  double roiMean;
  double roiStandardDeviation;
  int32_t frameCount;
  uint16_t firstFrame;
  char activationLayer[17];
};

struct OverlayAttributes {
  uint32_t structSize = sizeof(OverlayAttributes);
  int32_t originX = 0;
  int32_t originY = 0;
  uint32_t color = 0;
  uint32_t flags = 0;
  uint16_t bitPosition = 0;
  OverlayDetails details = {};
};

struct OverlaySlot {
  BitmapDesc* bitmap;  // a global block; null in an empty slot
  RGBQUAD colors[2];   // black, and the overlay's colour
  HPALETTE palette;    // of those two, or null
  uint32_t flags;
  uint32_t bitPosition;
  int32_t originX;  // of the top-left pixel, in the image as shown
  int32_t originY;
  OverlayDetails details;
};

// A global block.
struct OverlayBlock {
  uint32_t structSize;
  OverlaySlot slots[MAX_OVERLAYS];
};

#pragma pack(pop)

static_assert(sizeof(OverlayAttributes) == 283);
static_assert(!kIs32Bit || sizeof(OverlayBlock) == 4692);

// An overlay may have a size before it has pixels, as one that is still in its bit plane does. The first makes it such
// a one, and frees what it had; the second copies either sort.
int32_t describeOverlay(BitmapDesc& overlay, int32_t width, int32_t height);
int32_t copyOverlayBitmap(BitmapDesc& empty, const BitmapDesc& source);

void WINAPI geoFreeOverlays(OverlayBlock* block);

// A copy that shares nothing; null for a null source.
int32_t WINAPI geoCopyOverlays(OverlayBlock** out, const OverlayBlock* source);

// With `create` a missing block is made, and an empty slot gets a descriptor without geometry.
int32_t WINAPI geoGetOverlaySlot(BitmapDesc* bitmap, int32_t index, OverlaySlot** out, BOOL create);

}  // namespace vexo
