// What a JPEG stream says of its picture in its frame header (T.81 section B.2.2), read without decoding it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vexo {

// The polarities that "AVI1" segments give, as bits. The codec takes a picture that names a field for half a frame.
inline constexpr uint8_t kWholeFrame = 0;
inline constexpr uint8_t kFirstField = 1;
inline constexpr uint8_t kSecondField = 2;

struct JpegFrameHeader {
  uint8_t process;  // the second byte of the SOFn marker
  uint8_t precision;
  uint16_t lines;  // from the DNL segment when the frame header leaves them to one; 0 when neither gives them
  uint16_t samplesPerLine;
  uint8_t components;
  uint8_t field;  // what the "AVI1" segments before the frame header say of the picture
};

// Every block of 8 x 8 samples takes at least one bit, and a block of a component that is subsampled four times each
// way stands for 16 blocks of the picture, so no stream decodes to more samples than this for each of its bytes.
inline constexpr uint64_t kMaxJpegSamplesPerByte = 8 * 64 * 16;

// Null when the stream does not begin with SOI, or reaches a scan, its end or a broken segment before a frame header.
std::optional<JpegFrameHeader> readJpegFrameHeader(std::span<const uint8_t> stream);

// The bytes after the EOI of the stream's first picture and the fill bytes after it, where an interlaced frame keeps
// its second field; empty when there are none. Scan data holds no EOI, since a coded 0xFF is followed by 0 there.
std::span<const uint8_t> afterFirstPicture(std::span<const uint8_t> stream);

}  // namespace vexo
