// The codecs that the host program exports for compressed bands and video frames, bound by name.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

enum BufferCodecKind : uint32_t { BUFFER_CODEC_CMP = 0, BUFFER_CODEC_FAX = 1 };

struct BufferCodec {
  int32_t(WINAPI* load)(const void* source, uint32_t sourceSize, void* rows, uint32_t format, uint32_t width,
                        int32_t height, uint32_t bitsPerPixel, void* descriptor, uint32_t flags);
  int32_t(WINAPI* save)(const void* rows, BITMAPINFOHEADER* header, void* output, uint32_t* outputSize, int32_t quality,
                        uint32_t flags, int32_t format, const void* secondFieldRows, uint32_t secondFieldLines);
};

// Each successful bind needs one unbind.
int32_t WINAPI imgBindBufferCodec(uint32_t codec);
void WINAPI imgUnbindBufferCodec(uint32_t codec);

// Both entry points are null while the codec is not bound.
BufferCodec boundBufferCodec(BufferCodecKind codec);

}  // namespace vexo
