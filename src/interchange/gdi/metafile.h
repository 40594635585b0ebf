// Metafiles played on white, into new bitmaps of 24 bits. For Windows only.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// In pixels of the screen. In the two scalable mapping modes it gives the picture extents where it has none.
void WINAPI dspGetPictureSize(int32_t* width, int32_t* height, METAFILEPICT* picture);

namespace interchange {

// A failure leaves `out` alone.
bool renderMetafile(BitmapDesc& out, HENHMETAFILE metafile);
bool renderMetafile(BitmapDesc& out, METAFILEPICT& picture);

}  // namespace interchange
}  // namespace vexo
