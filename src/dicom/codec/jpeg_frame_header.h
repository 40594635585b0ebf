// What a JPEG stream says of its picture in its frame header (T.81 section B.2.2), read without decoding it.
#pragma once

#include <array>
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
  uint8_t field;                      // what the "AVI1" segments before the frame header say of the picture
  std::array<uint8_t, 4> sampling{};  // of the first four components: horizontal factor, then vertical, a nibble each
};

// Null when the stream does not begin with SOI, or reaches a scan, its end or a broken segment before a frame header.
std::optional<JpegFrameHeader> readJpegFrameHeader(std::span<const uint8_t> stream);

// The SOF55 frame header of a JPEG-LS stream (T.87 section C.2.2), as readJpegFrameHeader reads those of T.81; null
// also where the stream holds one of those first.
std::optional<JpegFrameHeader> readJpegLsFrameHeader(std::span<const uint8_t> stream);

// The fewest bytes in which a stream of this frame header can code a picture of the size given: every block of 8 x 8
// samples of each component takes a bit at the least, and so does every sample of a lossless frame. No size is short
// enough for several components with sampling factors outside 1 to 4.
uint64_t fewestJpegBytes(const JpegFrameHeader& header, uint32_t columns, uint32_t rows);

// From the SOI of the second picture in the stream, where an interlaced frame keeps its second field, to the end;
// empty when there is none. The first picture ends at the EOI that its segments, walked by their lengths, and its scan
// data, walked by its markers, lead to, and anything may lie between the two.
std::span<const uint8_t> afterFirstPicture(std::span<const uint8_t> stream);

}  // namespace vexo
