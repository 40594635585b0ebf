// The description of the image that a Pixel Data element holds.
#pragma once

#include <cstdint>

#include "dicom/element/element.h"

namespace vexo {

inline constexpr uint32_t DCM_PHOTOMETRIC_MONOCHROME1 = 0;
inline constexpr uint32_t DCM_PHOTOMETRIC_MONOCHROME2 = 1;
inline constexpr uint32_t DCM_PHOTOMETRIC_PALETTE_COLOR = 2;
inline constexpr uint32_t DCM_PHOTOMETRIC_RGB = 3;
inline constexpr uint32_t DCM_PHOTOMETRIC_ARGB = 4;
inline constexpr uint32_t DCM_PHOTOMETRIC_CMYK = 5;
inline constexpr uint32_t DCM_PHOTOMETRIC_YBR_FULL_422 = 6;
inline constexpr uint32_t DCM_PHOTOMETRIC_YBR_FULL = 7;
inline constexpr uint32_t DCM_PHOTOMETRIC_YBR_RCT = 8;
inline constexpr uint32_t DCM_PHOTOMETRIC_YBR_ICT = 9;

// Indexed by the codes above.
inline constexpr const char* DCM_PHOTOMETRIC_NAMES[] = {"MONOCHROME1", "MONOCHROME2", "PALETTE COLOR", "RGB",
                                                        "ARGB",        "CMYK",        "YBR_FULL_422",  "YBR_FULL",
                                                        "YBR_RCT",     "YBR_ICT"};

// As a frame number: none in particular.
inline constexpr uint32_t DCM_NO_FRAME = 0xFFFFFFFF;

struct DicomPaletteDescriptor {
  uint32_t entries;
  uint32_t first;  // the pixel value that the first entry maps
  uint32_t bits;
};

struct DicomPalette : DicomPaletteDescriptor {
  uint16_t* data;  // `entries` words, when palettes were asked for; FreeImageInfo frees them
};

struct DicomImageInfo {
  uint32_t samplesPerPixel;
  char photometricText[32];
  uint32_t photometric;
  uint32_t rows, columns;
  uint32_t bitsAllocated, bitsStored, highBit;
  uint32_t pixelRepresentation;
  uint32_t planarConfiguration;
  uint32_t xResolution, yResolution;  // pixels per inch
  int32_t smallestValue;
  uint32_t hasSmallest;
  int32_t largestValue;
  uint32_t hasLargest;
  DicomPalette red, green, blue;
  uint32_t maxEntries, minFirst;  // over the three palettes
  uint32_t bitmapBits;            // of a bitmap that holds one frame: 8, 16 or 24
  uint32_t reserved;
  uint32_t compression;
  uint32_t gray;
  uint32_t colourOrder;
  uint32_t frameCount;
  uint32_t frameSize;  // without compression
  uint32_t frameOffset;
  DicomElement* frameElement;  // Pixel Data itself, or one of its items
};

// The same for callers outside the library.
struct DicomFrameInfo {
  uint32_t compression;
  char photometricText[32];
  uint32_t photometric;
  uint32_t samplesPerPixel;
  uint32_t rows, columns;
  uint32_t bitsAllocated, bitsStored, highBit;
  uint32_t pixelRepresentation;
  uint32_t planarConfiguration;
  uint32_t xResolution, yResolution;
  int32_t smallestValue;
  uint32_t hasSmallest;
  int32_t largestValue;
  uint32_t hasLargest;
  DicomPaletteDescriptor red, green, blue;
  uint32_t maxEntries, minFirst;
  uint32_t bitmapBits;
  uint32_t gray;
  uint32_t frameCount;
};
static_assert(sizeof(DicomFrameInfo) == 38 * 4);
static_assert(!kIs32Bit || sizeof(DicomImageInfo) == 46 * 4);

}  // namespace vexo
