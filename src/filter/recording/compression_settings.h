// The record that steers the filter's compression, and the choices that its values stand for.
#pragma once

#include <array>
#include <cstdint>

#include "j2k/compress.h"
#include "jpeg/buffer_codec.h"
#include "platform/windows_types.h"

namespace vexo {

// A Format is a file format number, or one of these.
inline constexpr int32_t FORMAT_LOSSLESS_JPEG = -1;
inline constexpr int32_t FORMAT_UNCOMPRESSED = 0;
inline constexpr int32_t FORMAT_LOSSLESS_J2K = 1164;

// Flags. The bits 4 and 8 ask for two-field coding, which a DICOM frame cannot hold, so a recording ignores them.
inline constexpr uint32_t SETTING_COMPRESSION_OFF = 0x01;
inline constexpr uint32_t SETTING_PAGE_FLAG = 0x02;  // the compression page's own
inline constexpr uint32_t SETTING_FLIP_YUV = 0x10;
inline constexpr uint32_t SETTING_NOT_SAVED = 0x40;  // stays out of the registry

// A QFactor of 0 is lossless. From 2 to 255 it scales JPEG's quantisation steps, and is JPEG 2000's compression ratio.
inline constexpr int32_t kDefaultJpegQuality = 25;

constexpr bool isLossyQuality(int32_t quality) {
  return quality >= FLT_QUALITY_FINEST && quality <= FLT_QUALITY_COARSEST;
}

constexpr bool isSettableQuality(int32_t quality) {
  return quality >= FLT_QUALITY_COARSEST_PRESET && quality <= FLT_QUALITY_COARSEST;
}

struct CompressionSettings {
  uint32_t fcc = fourCC("VEXO");
  int32_t Format = FORMAT_UNCOMPRESSED;
  int32_t QFactor = 0;
  uint32_t Flags = 0;
};

// Capability bits: the choices that an input allows.
inline constexpr uint32_t CAN_CMP = 0x01;
inline constexpr uint32_t CAN_JPEG_411 = 0x02;
inline constexpr uint32_t CAN_JPEG_422 = 0x04;
inline constexpr uint32_t CAN_JPEG_444 = 0x08;
inline constexpr uint32_t CAN_LOSSLESS_JPEG = 0x10;
inline constexpr uint32_t CAN_UNCOMPRESSED = 0x20;
inline constexpr uint32_t CAN_J2K = 0x40;
inline constexpr uint32_t CAN_LOSSLESS_J2K = 0x80;

struct CompressionChoice {
  const char* name;
  int32_t format;
  uint32_t capability;
};

inline constexpr std::array<CompressionChoice, 8> kCompressionChoices{{
    {"VEXO Proprietary", FMT_CMP, CAN_CMP},
    {"JPEG 4:4:4", FMT_JPEG_444, CAN_JPEG_444},
    {"JPEG 4:2:2", FMT_JPEG_422, CAN_JPEG_422},
    {"JPEG 4:1:1", FMT_JPEG_411, CAN_JPEG_411},
    {"Lossless JPEG", FORMAT_LOSSLESS_JPEG, CAN_LOSSLESS_JPEG},
    {"JPEG 2000", FMT_J2K, CAN_J2K},
    {"Lossless JPEG 2000", FORMAT_LOSSLESS_J2K, CAN_LOSSLESS_J2K},
    {"Uncompressed", FORMAT_UNCOMPRESSED, CAN_UNCOMPRESSED},
}};

// 0 for a format that is no choice.
constexpr uint32_t capabilityOf(int32_t format) {
  for (const CompressionChoice& choice : kCompressionChoices) {
    if (choice.format == format) return choice.capability;
  }
  return 0;
}

}  // namespace vexo
