/*
 * Plays enhanced and older metafiles onto a white bitmap. The size in pixels is settled first:
 * from the header's bounds for an enhanced metafile, from the mapping mode and extents of the
 * METAFILEPICT for an older one. renderOnWhite then makes the bitmap, lends a DC on it to the
 * caller's `play`, and hands the bitmap over only when every step has succeeded. Sizes given as
 * lengths depend on the screen's resolution.
 */
#include "interchange/gdi/metafile.h"

#include <algorithm>
#include <cstdlib>

#include "display/rectangles.h"
#include "geometry/region/fill.h"
#include "interchange/gdi/bitmap_dc.h"
#include "interchange/gdi/handles.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"

namespace vexo {
namespace {

constexpr SIZE kUsualSize{640, 480};
constexpr int32_t kHimetricPerInch = 2540;
constexpr COLORREF kWhite = 0xFFFFFF;

bool isScalable(LONG mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

// 0 for a mapping mode whose unit is not a length.
int32_t unitsPerInch(LONG mode) {
  // The units are fixed lengths: a tenth of a millimetre gives 25.4 * 10 = 254 to the inch, and a
  // twip is 1/1440 inch.
  switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return kHimetricPerInch;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
  }
}

// The lowest LONG has no positive counterpart, so it is raised by one first: -2147483648 gives
// 2147483647.
LONG magnitude(LONG extent) { return std::abs(std::max<LONG>(extent, -INT32_MAX)); }

// 250 units of MM_LOENGLISH on a screen of 96 dots per inch give 250 * 96 / 100 = 240 pixels.
// MulDiv rounds to the nearest and gives -1 on overflow, which renderOnWhite refuses.
SIZE inScreenPixels(SIZE extents, int32_t perInch) {
  const interchange::WindowDc screen;
  return {MulDiv(extents.cx, GetDeviceCaps(screen.get(), LOGPIXELSX), perInch),
          MulDiv(extents.cy, GetDeviceCaps(screen.get(), LOGPIXELSY), perInch)};
}

// Negative extents give only the shape.
SIZE scalableSize(METAFILEPICT& picture) {
  if (picture.xExt == 0) picture.xExt = kUsualSize.cx;
  if (picture.yExt == 0) picture.yExt = kUsualSize.cy;
  if (picture.xExt > 0 && picture.yExt > 0) return inScreenPixels({picture.xExt, picture.yExt}, kHimetricPerInch);
  // The signs cancel out: extents of -4 and -3 give 640 by 640 * -3 / -4 = 480.
  return {kUsualSize.cx, MulDiv(kUsualSize.cx, picture.yExt, picture.xExt)};
}

SIZE sizeOf(METAFILEPICT& picture) {
  if (isScalable(picture.mm)) return scalableSize(picture);
  const SIZE extents{magnitude(picture.xExt), magnitude(picture.yExt)};
  // In MM_TEXT a unit is a pixel, so nothing is converted.
  if (picture.mm == MM_TEXT) return extents;
  const int32_t perInch = unitsPerInch(picture.mm);
  return perInch != 0 ? inScreenPixels(extents, perInch) : kUsualSize;
}

template <class Play>
bool renderOnWhite(BitmapDesc& out, int64_t width, int64_t height, Play play) {
  // Tested in 64 bits, before the sizes are narrowed for the descriptor.
  if (std::min(width, height) < 1 || std::max(width, height) > INT32_MAX) return false;
  OwnedBitmap bitmap;
  int32_t code =
      imgInitBitmapDesc(bitmap.get(), sizeof out, static_cast<int32_t>(width), static_cast<int32_t>(height), 24);
  if (code == SUCCESS) code = imgAllocateBitmap(bitmap.get(), MEM_CONVENTIONAL);
  // A metafile paints only its own shapes, so whatever it leaves uncovered keeps this colour.
  if (code == SUCCESS) code = geoFillBitmap(bitmap.get(), kWhite);
  if (code != SUCCESS) return false;
  // Declared after the bitmap, so that when playing fails the DC goes before the pixels are freed.
  const Owned<HDC, imgDeleteBitmapDC> dc(imgCreateBitmapDC(bitmap.get()));
  if (!dc || !play(dc.get(), *bitmap)) return false;
  out = bitmap.release();
  return true;
}

}  // namespace

void WINAPI dspGetPictureSize(int32_t* width, int32_t* height, METAFILEPICT* picture) {
  if (!width || !height || !picture) return;
  const SIZE size = sizeOf(*picture);
  *width = size.cx;
  *height = size.cy;
}

bool interchange::renderMetafile(BitmapDesc& out, HENHMETAFILE metafile) {
  ENHMETAHEADER header{};
  if (GetEnhMetaFileHeader(metafile, sizeof header, &header) == 0) return false;
  const RECT bounds{header.rclBounds.left, header.rclBounds.top, header.rclBounds.right, header.rclBounds.bottom};
  // A metafile's rectangles include their right and bottom edges.
  return renderOnWhite(out, widthOf(bounds) + 1, heightOf(bounds) + 1, [&](HDC dc, const BitmapDesc& bitmap) {
    // Bounds from 0 to 99 make a bitmap 100 wide and a frame from 0 to 99, so the picture is
    // played at its own scale.
    const RECT frame{0, 0, bitmap.width - 1, bitmap.height - 1};
    return PlayEnhMetaFile(dc, metafile, &frame);
  });
}

bool interchange::renderMetafile(BitmapDesc& out, METAFILEPICT& picture) {
  const SIZE size = sizeOf(picture);
  return renderOnWhite(out, size.cx, size.cy, [&](HDC dc, const BitmapDesc&) {
    if (SetMapMode(dc, picture.mm) != 0 && isScalable(picture.mm)) {
      // Equal extents start the mapping at one unit to a pixel. A metafile that sets only its own
      // window extents is then scaled to fill the bitmap's viewport. MM_ISOTROPIC needs the window
      // set before the viewport, which it adjusts to keep the units square.
      SetWindowExtEx(dc, size.cx, size.cy, nullptr);
      SetViewportExtEx(dc, size.cx, size.cy, nullptr);
    }
    return PlayMetaFile(dc, picture.hMF);
  });
}

}  // namespace vexo
