/*
 * Converts pictures to GDI's device-dependent bitmaps by painting them, and back by way of a
 * packed DIB. Outward, a new bitmap is selected into a memory DC and the ordinary painting code
 * draws on it, so the result shows the display's dithering and palette. Inward, GetDIBits fills a
 * movable global block that has its header already in place, and imgConvertFromDIB takes that
 * block over. The two variants that dispose of their source do so only after the conversion has
 * succeeded.
 */
#include "interchange/gdi/ddb.h"

#include <cstring>

#include "display/dib_header.h"
#include "display/gdi/dc_state.h"
#include "display/gdi/paint.h"
#include "display/gdi/paint_palette.h"
#include "display/settings.h"
#include "geometry/perspective.h"
#include "interchange/dib/reader.h"
#include "interchange/gdi/handles.h"
#include "interchange/locked_block.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/palette/palette.h"

namespace vexo {
namespace {

using namespace interchange;

// The masks lie directly behind the header, as in a packed DIB. fillDib copies the first
// kDibMaskCount of them, and only for BI_BITFIELDS.
struct HeaderWithMasks {
  BITMAPINFOHEADER header;
  DWORD masks[kDibMaskCount + 1];
};

// A 1-bit picture in two other colours does not count, since a monochrome bitmap could not keep
// them.
bool isBlackAndWhite(const BitmapDesc& bitmap) {
  const int32_t kind = bitmap.bitsPerPixel == 1 ? imgGetGrayKind(&bitmap) : GRAY_NONE;
  return kind == GRAY_RISING || kind == GRAY_FALLING;
}

HBITMAP paintNewDdb(HDC device, const BitmapDesc& bitmap) {
  const RECT whole = shownBoundsOf(bitmap);
  // Made compatible with `device`, not with the memory DC: a new memory DC holds a monochrome
  // bitmap, and so would the result be.
  GdiObject<HBITMAP> ddb(isBlackAndWhite(bitmap) ? CreateBitmap(whole.right, whole.bottom, 1, 1, nullptr)
                                                 : CreateCompatibleBitmap(device, whole.right, whole.bottom));
  const MemoryDc canvas(CreateCompatibleDC(device));
  if (!ddb || !canvas) return nullptr;

  const SelectedObject selected(canvas.get(), ddb.get());
  const ScopedDisplayMode mode(DISP_PALETTE_INDICES | DISP_DITHER, DISP_DITHER);
  const GdiObject<HPALETTE> palette(dspCreatePaintPalette(device, &bitmap));
  // Declared after the palette, so that the old palette is selected again before this one is
  // deleted.
  const RealizedPalette realized(canvas.get(), palette.get());
  // Painting changes nothing but caches.
  const int32_t code =
      dspPaintDispatch(canvas.get(), const_cast<BitmapDesc*>(&bitmap), nullptr, nullptr, &whole, nullptr, SRCCOPY);
  return code == SUCCESS ? ddb.release() : nullptr;
}

bool fillDib(HGLOBAL handle, const HeaderWithMasks& wanted, HDC dc, HBITMAP ddb, HPALETTE palette) {
  const LockedBlock block(handle);
  if (!block) return false;
  std::memcpy(block.data(), &wanted, sizeof wanted.header);
  if (wanted.header.biCompression == BI_BITFIELDS) {
    std::memcpy(block.data() + sizeof wanted.header, wanted.masks, kDibMaskCount * sizeof(DWORD));
  }
  // dspGetDibBits finds the pixels from the header in the block, so the header must have been
  // copied by now.
  auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
  // GetDIBits looks up the colours of palette-based pixels in the palette selected in the DC.
  const RealizedPalette realized(dc, palette);
  return GetDIBits(dc, ddb, 0, wanted.header.biHeight, dspGetDibBits(&info->bmiHeader), info, DIB_RGB_COLORS) != 0;
}

}  // namespace

HBITMAP WINAPI imgConvertToDDB(HDC dc, const BitmapDesc* bitmap) {
  if (checkAllocated(bitmap) != SUCCESS) return nullptr;
  // The temporary WindowDc lives to the end of the full expression, so the screen's DC is released
  // only after the painting.
  return dc ? paintNewDdb(dc, *bitmap) : paintNewDdb(WindowDc().get(), *bitmap);
}

HBITMAP WINAPI imgConvertToDDBAndFree(HDC dc, BitmapDesc* bitmap) {
  HBITMAP ddb = imgConvertToDDB(dc, bitmap);
  if (ddb) imgFreeBitmap(bitmap);
  return ddb;
}

int32_t WINAPI imgConvertFromDDB(HDC dc, BitmapDesc* out, uint32_t structSize, HBITMAP ddb, HPALETTE palette) {
  if (!ddb) return ERR_INVALID_PARAMETER;
  if (structSize != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
  if (!out) return ERR_INVALID_PARAMETER;
  out->size = structSize;
  BITMAP shape{};
  if (GetObjectA(ddb, sizeof shape, &shape) != sizeof shape) return ERR_INVALID_PARAMETER;

  HeaderWithMasks wanted{};
  // Planes count as depth: 4 planes of 1 bit make a 4-bit DIB.
  dspInitDibHeader(&wanted.header, shape.bmWidth, shape.bmHeight, shape.bmPlanes * shape.bmBitsPixel);
  // The first term is 64 bits wide, so the sum cannot wrap before it is compared with UINT32_MAX.
  const uint64_t size =
      uint64_t{wanted.header.biSize} + dspGetDibPaletteBytes(&wanted.header) + wanted.header.biSizeImage;
  if (wanted.header.biSizeImage == 0 || size > UINT32_MAX) return ERR_NO_MEMORY;
  platform::MovableBlock block(platform::allocateMovable(static_cast<size_t>(size), platform::Fill::zero));
  if (!block) return ERR_NO_MEMORY;
  if (!fillDib(block.get(), wanted, dc, ddb, palette)) return ERR_INVALID_PARAMETER;

  const int32_t code = imgConvertFromDIB(out, structSize, block.get());
  // On success the block is left to `out`; on failure it is freed here on return.
  if (code == SUCCESS) std::ignore = block.release();
  return code;
}

int32_t WINAPI imgConvertFromDDBAndDelete(HDC dc, BitmapDesc* out, uint32_t structSize, HBITMAP ddb, HPALETTE palette) {
  // Tested here as well, so that a wrong size is reported ahead of a null `ddb`; imgConvertFromDDB
  // tests them the other way round.
  if (structSize != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
  const int32_t code = imgConvertFromDDB(dc, out, structSize, ddb, palette);
  if (code != SUCCESS) return code;
  platform::deleteGdiObject(ddb);
  platform::deleteGdiObject(palette);
  return SUCCESS;
}

}  // namespace vexo
