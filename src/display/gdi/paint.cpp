/*
 * Paints a bitmap's stored rows on a device context and then its overlays. The entry points check
 * their arguments, work out the rectangles and wrap the DC in a GdiDevice, through which the row
 * painters send finished DIB pieces to StretchDIBits. Painting an overlay comes back into
 * dspPaintBitmap with the overlay's own bitmap, so one paint can be nested in another.
 */
#include "display/gdi/paint.h"

#include <cstdlib>

#include "display/gdi/dc_state.h"
#include "display/gdi/overlay_paint.h"
#include "display/painters/dispatch.h"

namespace vexo {
namespace {

// A metafile may be played on any device, so it is given all the colours.
int32_t classOfDc(HDC dc) {
  if (GetDeviceCaps(dc, TECHNOLOGY) == DT_METAFILE) return deviceClassOf(24);
  // Bits lie in planes on some devices: four planes of one bit count as 4.
  return deviceClassOf(GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL));
}

class GdiDevice final : public PaintDevice {
 public:
  GdiDevice(HDC dc, uint32_t rop) : dc_(dc), rop_(rop), class_(classOfDc(dc)) {}

  int32_t deviceClass() const override { return class_; }
  bool isPrinter() const override { return GetDeviceCaps(dc_, TECHNOLOGY) == DT_RASPRINTER; }

  bool draw(const DibPiece& piece) override {
    const RECT& target = piece.target;
    // The source height is passed as a magnitude, since the sign of biHeight only tells the row
    // order; zero lines back counts as failure.
    return StretchDIBits(dc_, target.left, target.top, target.right - target.left, target.bottom - target.top,
                         piece.left, 0, piece.width, std::abs(piece.info.header.biHeight), piece.bits,
                         reinterpret_cast<const BITMAPINFO*>(&piece.info),
                         piece.paletteIndices ? DIB_PAL_COLORS : DIB_RGB_COLORS, rop_) != 0;
  }

  bool drawStretched(const DibPiece& piece, const RECT& clip) override {
    // The saved state takes back both the stretch mode and the narrower clip when the piece is
    // done.
    const SavedDc saved(dc_);
    if (!saved) return false;
    SetStretchBltMode(dc_, HALFTONE);
    IntersectClipRect(dc_, clip.left, clip.top, clip.right, clip.bottom);
    return draw(piece);
  }

 private:
  HDC dc_;
  uint32_t rop_;
  int32_t class_;
};

}  // namespace

void WINAPI dspGetPaintMethod(HDC dc, const BitmapDesc* bitmap, int32_t* targetBits, uint32_t* method) {
  const uint32_t mode = dspGetDisplayMode();
  if (!bitmap || !targetBits) return;
  *targetBits = classOfDc(dc);
  if (method) *method = choosePaintMethod(*bitmap, *targetBits, mode);
}

int32_t WINAPI dspPaintDispatch(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, const RECT* dst,
                                const RECT* dstClip, uint32_t rop) {
  const auto rects = workingRects(*bitmap, src, srcClip, *dst, dstClip);
  if (!rects) return SUCCESS;
  GdiDevice device(dc, rop);
  // The overlays lie on top, so they wait for the picture, and a failure here skips them.
  if (const int32_t code = paintStoredRows(device, *bitmap, *rects); code != SUCCESS) return code;
  return dspPaintOverlays(dc, bitmap, &rects->src, &rects->srcClip, dst, &rects->dstClip, rop);
}

int32_t WINAPI dspPaintBitmap(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, const RECT* dst,
                              const RECT* dstClip, uint32_t rop) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if (!dst || !dc) return ERR_INVALID_PARAMETER;
  return dspPaintDispatch(dc, bitmap, src, srcClip, dst, dstClip, rop);
}

int32_t WINAPI dspPaintRowBuffer(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, const RECT* dst,
                                 const RECT* dstClip, uint32_t rop, const void* rows, int32_t firstRow,
                                 int32_t rowCount) {
  if (!rows) return ERR_NOT_ALLOCATED;
  // The descriptor is enough here, where dspPaintBitmap also asks for allocated pixels, because
  // the rows come from the caller. Overlays are not painted on this path.
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  if (!dst || !dc) return ERR_INVALID_PARAMETER;
  const auto rects = workingRects(*bitmap, src, srcClip, *dst, dstClip);
  if (!rects) return SUCCESS;
  GdiDevice device(dc, rop);
  return paintCallersRows(device, *bitmap, *rects, rows, firstRow, rowCount);
}

}  // namespace vexo
