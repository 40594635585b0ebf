// Between bitmaps and GDI's device-dependent bitmaps. For Windows only.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// The picture as it is painted on the device, which is the screen for a null DC; monochrome for a black-and-white one.
// The caller deletes it. Null on failure.
HBITMAP WINAPI imgConvertToDDB(HDC dc, const BitmapDesc* bitmap);

// The palette, which may be null, is the one that the pixels were drawn with. `ddb` must not be selected into a DC.
int32_t WINAPI imgConvertFromDDB(HDC dc, BitmapDesc* out, uint32_t structSize, HBITMAP ddb, HPALETTE palette);

// The same, and on success they dispose of what they converted.
HBITMAP WINAPI imgConvertToDDBAndFree(HDC dc, BitmapDesc* bitmap);
int32_t WINAPI imgConvertFromDDBAndDelete(HDC dc, BitmapDesc* out, uint32_t structSize, HBITMAP ddb, HPALETTE palette);

}  // namespace vexo
