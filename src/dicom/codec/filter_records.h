// The records of the format filter interface that the DICOM library shares with the file format layer.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

inline constexpr int32_t FMT_DICOM_GRAY = 89;
inline constexpr int32_t FMT_DICOM_COLOR = 90;
inline constexpr int32_t FMT_DICOM_RLE_GRAY = 125;
inline constexpr int32_t FMT_DICOM_RLE_COLOR = 126;
inline constexpr int32_t FMT_DICOM_JPEG_GRAY = 127;
inline constexpr int32_t FMT_DICOM_JPEG_COLOR = 128;
inline constexpr int32_t FMT_DICOM_J2K_GRAY = 293;
inline constexpr int32_t FMT_DICOM_J2K_COLOR = 294;

// Filters outside the module fill it, so its layout is fixed.
struct FileInfo {
  uint32_t size = sizeof(FileInfo);
  int32_t format = 0;
  char name[16] = {};
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  uint32_t fileSize = 0;
  uint32_t imageSize = 0;  // of the padded rows
  char compression[20] = {};
  uint32_t viewPerspective = 0;
  uint32_t colorOrder = 0;
  int32_t page = 0;  // from 1
  int32_t pageCount = 0;
  int32_t xResolution = 0;  // dots per inch
  int32_t yResolution = 0;
  uint32_t flags = 0;
  uint32_t filterWord = 0;
  int32_t secondWidth = 0;
  int32_t secondHeight = 0;
  uint8_t filterData[1036] = {};
};
static_assert(sizeof(FileInfo) == 1140);

inline constexpr uint32_t kDefaultSaveOptionFlags = 0x1000;

// It is packed: copy its fields, and take no pointer or reference to one. The `filter...` fields are the filters' own.
#pragma pack(push, 2)
struct SaveOptions {
  uint32_t size = sizeof(SaveOptions);
  uint32_t filterHead[2] = {};
  uint32_t flags = kDefaultSaveOptionFlags;
  uint32_t filterWord = 0;
  int32_t page = 0;
  uint32_t filterWords[260] = {};
  int32_t stampWidth = 0;
  int32_t stampHeight = 0;
  int32_t stampBits = 0;
  uint8_t filterTail[570] = {};
};
#pragma pack(pop)
static_assert(sizeof(SaveOptions) == 1646);

// What a call of a RowCallback holds
inline constexpr uint32_t ROWS_FIRST_PASS = 0x01;
inline constexpr uint32_t ROWS_LAST_PASS = 0x02;
inline constexpr uint32_t ROWS_FIRST = 0x04;
inline constexpr uint32_t ROWS_LAST = 0x08;
inline constexpr uint32_t ROWS_AS_RUNS = 0x10;
inline constexpr uint32_t ROWS_CROPPED = 0x20;

// The first receives the rows of a load, and the second supplies those of a save. Any result but SUCCESS stops it.
using RowCallback = int32_t(WINAPI*)(FileInfo* info, BitmapDesc* bitmap, uint8_t* rows, uint32_t rowFlags,
                                     int32_t firstRow, int32_t rowCount, UserData);
using SaveRowCallback = int32_t(WINAPI*)(BitmapDesc* bitmap, uint8_t* rows, uint32_t firstRow, uint32_t rowCount,
                                         UserData);

// The file format layer's fmtGetFilterEntries, with which a codec reaches other filters.
struct FilterEntries;
using GetFilterEntriesFunction = BOOL(WINAPI*)(FilterEntries* out, int32_t filterIndex);

}  // namespace vexo
