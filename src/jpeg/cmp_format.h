// The framings of the CMP format. Its payload is a JPEG scan under a mask; in place of tables, a header names the
// colour mode and the factor by which both sides scale that mode's presets. Numbers are little-endian.
#pragma once

#include "jpeg/buffer_codec.h"
#include "jpeg/codec_state.h"

namespace vexo::jpeg {

// The values of CmpFrameDescriptor::framePrefix.
inline constexpr uint8_t kLengthPrefix = 0x10;       // a frame begins with its four-byte length
inline constexpr uint8_t kFrameHeaderPrefix = 0x20;  // a frame begins with what jpgWriteCmpFrameStart writes

// The writers switch the mask on behind them. The first two set JPGF_TABLES_IN_STREAM for a progressive image, and
// then table segments must follow.

// A still image's header and user block.
int32_t jpgWriteCmpHeader(JpegCodecState& state);

// A 14-byte header, without the image's size, and the user block.
int32_t jpgWriteCmpFrameHeader(JpegCodecState& state);

// A video frame's eight bytes. jpgFinishCmp fills in the length.
int32_t jpgWriteCmpFrameStart(JpegCodecState& state);

// After the payload's last byte.
int32_t jpgFinishCmp(JpegCodecState& state);

// Describes the frames that fltSaveBufferCMP writes in frame mode from such arguments.
int32_t jpgBuildCmpFrameDescriptor(CmpFrameDescriptor& descriptor, uint32_t width, uint32_t height,
                                   uint32_t bitsPerPixel, int32_t quality, int32_t format, uint32_t callerByte);

// Whether a stream may begin with a still image's header. Only its first two bytes are read.
bool mayBeginCmpHeader(std::span<const uint8_t> stream);

// The readers describe the image in the state and leave the input at the payload, with the mask switched on.
int32_t jpgReadCmpHeader(JpegCodecState& state, bool& tablesFollow);
int32_t jpgReadCmpFrameDescriptor(JpegCodecState& state);

}  // namespace vexo::jpeg
