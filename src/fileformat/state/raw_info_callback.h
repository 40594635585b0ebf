// The calling thread's callback that describes files without a header.
#pragma once

#include <cstdint>

#include "dicom/codec/filter_records.h"
#include "platform/file.h"

namespace vexo {

// The layout of a raw file. Without a perspective it is bottom-left, and without an order BGR.
inline constexpr uint32_t RAW_TOP_LEFT = 0x1;
inline constexpr uint32_t RAW_RIGHT_TOP = 0x10;
inline constexpr uint32_t RAW_LEFT_BOTTOM = 0x20;
inline constexpr uint32_t RAW_BOTTOM_RIGHT = 0x80;
inline constexpr uint32_t RAW_LEFT_TOP = 0x100;
inline constexpr uint32_t RAW_TOP_RIGHT = 0x200;
inline constexpr uint32_t RAW_RIGHT_BOTTOM = 0x400;
inline constexpr uint32_t RAW_ORDER_RGB = 0x2;
inline constexpr uint32_t RAW_ORDER_GRAY = 0x4000;
inline constexpr uint32_t RAW_ORDER_WIDE_RGB = 0x10000;

// As the width or the height of a fax file: the filter is to find out.
inline constexpr int32_t RAW_SIZE_UNKNOWN = -1;

struct RawColorMasks {
  uint32_t values[3];
};

struct RawInfoRecord {
  uint32_t size = sizeof(RawInfoRecord);
  int32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t xResolution = 0;
  int32_t yResolution = 0;
  uint32_t filterWord = 0;
  uint32_t layout = 0;
  uint32_t filterWords[259] = {};
  RawColorMasks masks{};
};

static_assert(sizeof(RawInfoRecord) == 1084);

using RawInfoCallback = int32_t(WINAPI*)(FileHandle file, RawInfoRecord* out, UserData);

// Gives the callback that was set before.
RawInfoCallback WINAPI fmtSetRawInfoCallback(RawInfoCallback callback, UserData userData);
UserData WINAPI fmtGetRawInfoUserData();

// ERR_INVALID_FORMAT when the thread has no callback.
int32_t WINAPI fmtCallRawInfoCallback(FileHandle file, RawInfoRecord* out);

}  // namespace vexo
