// The record in which one image is compressed or decompressed. The codec's functions return 0 or an ERR_ code, and
// leave std::bad_alloc to the entry point.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "jpeg/colour_modes.h"
#include "jpeg/streams.h"
#include "jpeg/tables.h"
#include "platform/cpu.h"

namespace vexo {
struct CmpFrameDescriptor;
}

namespace vexo::jpeg {

inline constexpr uint32_t JPGF_PROGRESSIVE = 0x4;
inline constexpr uint32_t JPGF_ADOBE = 0x10;             // an APP14 "Adobe" segment was read
inline constexpr uint32_t JPGF_CMP_TRANSFORM = 0x20;     // the CMP colour transform in place of JFIF's
inline constexpr uint32_t JPGF_TABLES_IN_STREAM = 0x40;  // a CMP stream has table segments and ends with EOI
inline constexpr uint32_t JPGF_USER_BLOCK = 0x80;        // a CMP stream had a user block
inline constexpr uint32_t JPGF_EXIF = 0x100;             // APP1 "Exif" in place of APP0 "JFIF"
inline constexpr uint32_t JPGF_NO_APP = 0x400;
inline constexpr uint32_t JPGF_LOSSLESS = 0x800;
inline constexpr uint32_t JPGF_BARE_TILES = 0x1000;          // tiles are only scan data, after one common header
inline constexpr uint32_t JPGF_PLAIN_KERNELS = 0x2000;       // when encoding
inline constexpr uint32_t JPGF_CIELAB = JPGF_PLAIN_KERNELS;  // when decoding
inline constexpr uint32_t JPGF_DIRECT_RGB = 0x8000;          // the components are red, green and blue
inline constexpr uint32_t JPGF_FIELD_FIRST = 0x80000;        // the odd rows
inline constexpr uint32_t JPGF_FIELD_SECOND = 0x100000;      // the even rows
inline constexpr uint32_t JPGF_BOTH_FIELDS = JPGF_FIELD_FIRST | JPGF_FIELD_SECOND;  // even, then odd, in one stream
inline constexpr uint32_t JPGF_FRAME_MODE = 0x200000;
inline constexpr uint32_t JPGF_NO_DHT = 0x400000;
inline constexpr uint32_t JPGF_FRAME_PREFIX_8 = 0x1000000;  // a described frame began with the frame header
inline constexpr uint32_t JPGF_OUTPUT_16 = 0x8000000;
inline constexpr uint32_t JPGF_MULTI_SCAN = 0x10000000;  // with JPGF_PROGRESSIVE: the scans are sequential ones
inline constexpr uint32_t JPGF_NO_CMP_HEADER = 0x20000000;
inline constexpr uint32_t JPGF_ROW_PREDICTOR_RESET = 0x40000000;

inline constexpr uint32_t kUnlimited = INT32_MAX;

// Right and bottom are exclusive.
struct Area {
  uint32_t left = 0, top = 0, right = 0, bottom = 0;

  uint32_t width() const { return right - left; }
  uint32_t height() const { return bottom - top; }
  bool operator==(const Area&) const = default;
};

// What the row functions report when the image is complete.
inline constexpr Area kNoArea{1, 0, 0, 0};

enum class ResolutionUnit : uint8_t { none, inch, centimetre, unknown };

// The codes that the user callbacks get beside marker codes.
inline constexpr uint32_t kThumbnailCode = 224;  // a ThumbnailHead, any palette, the pixels
inline constexpr uint32_t kExifCode = 225;
inline constexpr uint32_t kUserBlockCode = 256;  // a CMP stream's thumbnail

// The offsets of a thumbnail's width, height and depth, a byte each.
struct ThumbnailHead {
  enum : uint32_t { width = 0, height = 1, depth = 2, size = 3 };
};

inline constexpr uint32_t kTopLeftPerspective = 1;
inline constexpr uint32_t kBottomLeftPerspective = 4;

// A CIELab component is (sample - offset) * scale / 255.
struct LabRange {
  int32_t offset, scale;
};
inline constexpr uint32_t kUncorrectedLab = 8;

inline constexpr uint8_t kAdobeUntransformed = 0;
inline constexpr uint8_t kAdobeYcck = 2;

struct Encoder;
struct Decoder;

struct JpegCodecState {
  bool has(uint32_t anyFlag) const { return (flags & anyFlag) != 0; }
  uint32_t fieldFlags() const { return flags & JPGF_BOTH_FIELDS; }

  // The image
  uint32_t width = 0;
  uint32_t height = 0;      // as coded: half the frame for a field
  uint32_t fullHeight = 0;  // of the frame
  bool fieldCoded = false;  // the other field is left out
  uint32_t flags = 0;
  uint32_t colourMode = JPG_MODE_422;
  uint32_t componentCount = 0;
  PerComponent<uint32_t> hSamp{}, vSamp{};
  uint32_t mcuWidth = 0, mcuHeight = 0;
  uint32_t precision = 8;       // as the frame header gives it
  uint32_t framePrecision = 8;  // the width that holds it: 8, 12 or 16
  ResolutionUnit resolutionUnit = ResolutionUnit::none;
  uint32_t xDensity = 0, yDensity = 0;
  uint32_t viewPerspective = kTopLeftPerspective;

  // The stream
  bool jfif = false;  // JPEG rather than CMP
  uint32_t quality = 25;
  uint32_t restartInterval = 0;  // in MCUs, or in pixels when lossless
  int32_t scanCount = 1;         // encoding: chooses the progressive script; decoding: see jpgReadRows

  // The caller's pixels
  uint32_t colourFormat = JPG_FORMAT_GRAY8;
  PerComponent<uint32_t> channelBits{}, channelPad{};
  PixelLayout pixelLayout = PixelLayout::unset;  // a decoder that is given none takes the stream's own
  platform::SimdLevel simdLevel = platform::bestSimdLevel();

  // Encoding
  OutputStream output;
  PerComponent<PresetTables> tables{};  // the colour mode's presets stand in for those that are null
  uint32_t tileWidth = kUnlimited, tileHeight = kUnlimited;
  uint32_t stripWidth = 0, stripHeight = 0;      // the area of one jpgWriteRows call, or 0 to let the limit decide
  uint32_t stripLimit = kUnlimited;              // in bytes of the caller's pixels
  std::vector<uint32_t> offsetTable, sizeTable;  // where each finished tile lies in the stream
  std::function<int32_t(uint32_t code, std::span<const uint8_t>& data)> userCallback;  // may leave `data` empty
  std::span<const uint8_t> userComment;
  bool frameBit = false;
  uint32_t avi1Position = kOnward;  // of the identifier, if that segment was written

  // Decoding
  InputStream input;
  Area crop{0, 0, kUnlimited, kUnlimited};
  std::function<int32_t(uint32_t code, std::span<const uint8_t> data)> readCallback;  // sees every header segment
  const CmpFrameDescriptor* frameDescriptor = nullptr;
  uint32_t streamLength = 0;  // of a video field with its padding, or 0 when the stream does not say
  uint32_t streamLimit = 0;   // the same without the padding
  uint32_t searchLimit = 4000;
  uint8_t adobeTransform = 0;
  bool jfifSeen = false;
  bool rgbUnlessTold = false;  // three components that no Adobe or JFIF segment calls YCbCr are RGB
  // Scan data that ends before the last MCU, or input that ends with scans to come and no EOI, is ERR_FILE_READ and not
  // the image's end.
  bool requireWholeScans = false;
  uint32_t labVariant = 0;
  std::array<LabRange, 3> labRange{{{0, 100}, {128, 170}, {96, 200}}};

  // These exist from a start function until the image is complete or has failed.
  std::shared_ptr<Encoder> encoder;
  std::shared_ptr<Decoder> decoder;
};

inline JpegCodecState jpgInitState(uint32_t colourMode) {
  JpegCodecState state;
  loadColourMode(state, colourMode);
  return state;
}

}  // namespace vexo::jpeg
