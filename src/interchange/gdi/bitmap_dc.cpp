/*
 * Lets GDI draw directly on a bitmap's pixels by making a DIB section over the mapping or file
 * that stores them. Creation first brings the storage into a shape that a section can use, then
 * opens a separate handle to it, describes it to GDI, and ties surface, region and DC together.
 * The finished DC carries the surface and the section handle, and deletion recovers both from it.
 */
#include "interchange/gdi/bitmap_dc.h"

#include <algorithm>

#include "color/rows/row_converter.h"
#include "display/settings.h"
#include "geometry/transform/perspective_change.h"
#include "interchange/dib/bit_fields.h"
#include "interchange/gdi/handles.h"
#include "kernel/bitmap/clone.h"
#include "kernel/bitmap/storage_kind.h"
#include "kernel/descriptor/region.h"
#include "platform/bytes.h"
#include "platform/mapping.h"

namespace vexo {
namespace {

using namespace interchange;
using Section = Owned<HANDLE, platform::closeMapping>;

bool canBeDrawnOn(const BitmapDesc& bitmap) {
  // Only user memory outside a global block is ruled out. A caller's global block passes, because
  // makeShareable replaces it with a duplicate.
  const bool callersBuffer = (bitmap.flags & (BMF_USER_MEMORY | BMF_GLOBAL)) == BMF_USER_MEMORY;
  return isPlainDibDepth(bitmap.bitsPerPixel) && bitmap.colorOrder != PIXORDER_GRAY && !callersBuffer;
}

// Brings the rows into one mapping or file, in an order that a DIB can have. Under the thread's memory policy any of
// the steps may end in tiles.
bool makeShareable(BitmapDesc& bitmap) {
  if (imgSetBitmapCompression(&bitmap, STORE_PLAIN) != SUCCESS || (bitmap.flags & BMF_TILED)) return false;
  // CreateDIBSection takes a file mapping, which a global block is not, so the pixels are moved by
  // duplicating the bitmap.
  if (bitmap.flags & BMF_GLOBAL) {
    OwnedBitmap copy;
    if (geoDuplicateBitmap(copy.get(), &bitmap, sizeof bitmap) != SUCCESS) return false;
    copy.replace(bitmap);
  }
  const bool upright = hasDibPerspective(bitmap) ||
                       geoChangePerspective(nullptr, &bitmap, sizeof bitmap, PERSP_BOTTOM_LEFT, 0) == SUCCESS;
  return upright && !(bitmap.flags & BMF_TILED);
}

// The DC gets a handle of its own, to a new mapping of the file or to the bitmap's existing
// mapping. Closing it later leaves the bitmap's storage handle open.
Section openSection(const BitmapDesc& bitmap) {
  if (bitmap.flags & BMF_DISK) {
    return Section(platform::createMapping(reinterpret_cast<FileHandle>(bitmap.storageHandle), bitmap.dataSize));
  }
  HANDLE process = GetCurrentProcess();
  HANDLE duplicate = nullptr;
  const bool made =
      DuplicateHandle(process, bitmap.storageHandle, process, &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS);
  return Section(made ? duplicate : nullptr);
}

DibInfo describeSection(const BitmapDesc& bitmap) {
  const int32_t bits = bitmap.bitsPerPixel;
  DibInfo info;
  // A negative height tells GDI that the top row comes first, so a top-left bitmap need not be
  // turned.
  info.header = {.biSize = sizeof(BITMAPINFOHEADER),
                 .biWidth = bitmap.width,
                 .biHeight = bitmap.viewPerspective == PERSP_TOP_LEFT ? -bitmap.height : bitmap.height,
                 .biPlanes = 1,
                 .biBitCount = static_cast<WORD>(bits),
                 .biCompression = BI_RGB,
                 .biSizeImage = bitmap.dataSize};

  // GDI takes the first of equal colours, so it never draws an index that a short palette lacks.
  info.colors.fill(paletteOf(bitmap).empty() ? RGBQUAD{} : bitmap.palette[0]);
  imgGetBitmapColors(&bitmap, 0, kMaxPaletteColors, info.colors.data());

  const bool blueFirst = bitmap.colorOrder == PIXORDER_BGR;
  // BI_RGB at 16 bits already means blue in the lowest five, so only the other order needs masks
  // there. The masks lie where the colour table would start, which these depths do not use.
  if (bits == 32 || (bits == 16 && !blueFirst)) {
    info.header.biCompression = BI_BITFIELDS;
    storeLittle<ColorMasks>(info.colors.data(), bits == 16 ? kMasksRgb555 : blueFirst ? kMasksBgr32 : kMasksRgb32);
  }
  return info;
}

bool clipToRegion(HDC dc, BitmapDesc& bitmap) {
  const auto copyHrgn = regionHooks().copyHrgn;
  // Without a hook or a region the DC stays unclipped, and that counts as success.
  if (!copyHrgn || !bitmap.region) return true;
  const RegionTransform asShown;
  HRGN region = nullptr;
  if (copyHrgn(&bitmap, &asShown, &region) != SUCCESS) return false;
  // SelectClipRgn works with a copy, so this region can be deleted on return.
  const GdiObject<HRGN> owned(region);
  return SelectClipRgn(dc, region) != ERROR;
}

// A DIB of 24 bits has no masks to tell GDI another order with.
void putBlueFirst(BitmapDesc& bitmap, uint8_t* rows) {
  if (bitmap.bitsPerPixel != 24 || bitmap.colorOrder != PIXORDER_RGB) return;
  RowConverter converter({{24, PIXORDER_RGB}, {24, PIXORDER_BGR}});
  for (int32_t row = 0; row < bitmap.height; ++row, rows += bitmap.bytesPerLine) converter.convert(rows, bitmap.width);
  bitmap.colorOrder = PIXORDER_BGR;
}

}  // namespace

HDC WINAPI imgCreateBitmapDC(BitmapDesc* bitmap) {
  if (checkAllocated(bitmap) != SUCCESS || !canBeDrawnOn(*bitmap) || !makeShareable(*bitmap)) return nullptr;
  Section section = openSection(*bitmap);
  if (!section) return nullptr;
  const DibInfo info = describeSection(*bitmap);
  void* rows = nullptr;
  GdiObject<HBITMAP> surface(CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                              &rows, section.get(), bitmap->alignOffset));
  // Declared after the surface so that on failure the DC goes first: a bitmap still selected into
  // a DC cannot be deleted.
  MemoryDc dc(CreateCompatibleDC(nullptr));
  if (!surface || !dc || !SelectObject(dc.get(), surface.get()) || !clipToRegion(dc.get(), *bitmap)) return nullptr;
  // Left until nothing more can fail, so a null result never comes with swapped pixels.
  putBlueFirst(*bitmap, static_cast<uint8_t*>(rows));

  // imgDeleteBitmapDC finds both through the DC.
  std::ignore = surface.release();
  std::ignore = section.release();
  return dc.release();
}

BOOL WINAPI imgDeleteBitmapDC(HDC dc) {
  // The surface must be asked for while the DC exists. GetObject fills a whole DIBSECTION only for
  // a DIB section, which keeps any other bitmap from being deleted here.
  HGDIOBJ surface = GetCurrentObject(dc, OBJ_BITMAP);
  DIBSECTION description{};
  const bool isSection = GetObjectA(surface, sizeof description, &description) == sizeof description;
  if (!DeleteDC(dc)) return FALSE;
  if (isSection) {
    DeleteObject(surface);
    // GDI does not close the section handle with the bitmap, so it is closed here, after the
    // surface that uses it.
    if (description.dshSection) platform::closeMapping(description.dshSection);
  }
  return TRUE;
}

}  // namespace vexo
