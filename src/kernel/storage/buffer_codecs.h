// The codecs that the host program exports for compressed bands and video frames, bound by name.
#pragma once

#include <cstdint>

#include "jpeg/buffer_codec.h"
#include "platform/windows_types.h"

namespace vexo {

enum BufferCodecKind : uint32_t { BUFFER_CODEC_CMP = 0, BUFFER_CODEC_FAX = 1 };

// Every codec's pair has the shape of our own.
struct BufferCodec {
  decltype(&fltLoadBufferCMP) load;
  decltype(&fltSaveBufferCMP) save;
};

// Each successful bind needs one unbind.
int32_t WINAPI imgBindBufferCodec(uint32_t codec);
void WINAPI imgUnbindBufferCodec(uint32_t codec);

// Both entry points are null while the codec is not bound.
BufferCodec boundBufferCodec(BufferCodecKind codec);

}  // namespace vexo
