/*
 * Puts a bitmap on the clipboard in up to four formats and makes a bitmap from what the clipboard
 * offers. Copying builds the wanted items first and opens the clipboard only then, handing them
 * over one by one. Pasting takes the picture from a DIB, a device bitmap or a metafile, in that
 * order of preference, and afterwards tries to add a region stored as a mask. Both close the
 * clipboard on every path once it is open.
 */
#include "interchange/gdi/clipboard.h"

#include "display/gdi/paint_palette.h"
#include "display/region_format.h"
#include "geometry/region/fill.h"
#include "geometry/region/selection.h"
#include "interchange/dib/reader.h"
#include "interchange/dib/writer.h"
#include "interchange/gdi/ddb.h"
#include "interchange/gdi/handles.h"
#include "interchange/gdi/metafile.h"
#include "interchange/locked_block.h"
#include "kernel/bitmap/clone.h"
#include "kernel/palette/palette_handles.h"

namespace vexo {
namespace {

using namespace interchange;

// Those that the clipboard has not taken over are released.
struct Items {
  GdiObject<HPALETTE> palette;
  platform::MovableBlock dib;
  platform::MovableBlock region;
  GdiObject<HBITMAP> ddb;
};

int32_t makeRegionItem(platform::MovableBlock& item, const BitmapDesc& bitmap) {
  OwnedBitmap mask;
  if (const int32_t code = rgnCreateMaskBitmap(&bitmap, mask.get(), sizeof bitmap); code != SUCCESS) return code;
  // On success the mask is used up by the conversion and the item owns the block. Otherwise the
  // mask is still allocated and is released on return.
  item.reset(imgConvertToDIB(mask.get(), DIB_HEADER_INFO));
  return item ? SUCCESS : ERR_NO_MEMORY;
}

int32_t makeItems(Items& items, HWND window, const BitmapDesc& bitmap, uint32_t flags) {
  if (flags & (CLIP_PALETTE | CLIP_DDB)) {
    const WindowDc dc(window);
    if (!dc) return ERR_INVALID_PARAMETER;
    // A palette that cannot be made is not an error: the item stays empty and handOver passes over
    // it. The other formats are required once asked for.
    if (flags & CLIP_PALETTE) items.palette.reset(dspCreatePaintPalette(dc.get(), &bitmap));
    if (flags & CLIP_DDB) items.ddb.reset(imgConvertToDDB(dc.get(), &bitmap));
    if ((flags & CLIP_DDB) && !items.ddb) return ERR_NO_MEMORY;
  }
  if (flags & CLIP_DIB) {
    items.dib.reset(imgConvertToDIBHeader(&bitmap, DIB_HEADER_INFO));
    if (!items.dib) return ERR_NO_MEMORY;
  }
  return (flags & CLIP_REGION) && bitmap.region ? makeRegionItem(items.region, bitmap) : SUCCESS;
}

template <class Item>
bool handOver(UINT format, Item& item) {
  // The system owns the data only after SetClipboardData succeeds, so the release comes after it
  // and a refused item is still freed. An empty item is skipped, as a null handle would announce
  // data to be rendered later.
  if (item && !SetClipboardData(format, item.get())) return false;
  std::ignore = item.release();
  return true;
}

bool pasteDdb(HWND window, BitmapDesc& out) {
  auto* const offered = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
  // What the clipboard gives remains its own and is not wrapped. Only the substitute palette made
  // here must be deleted.
  const GdiObject<HPALETTE> system(offered ? nullptr : imgCreateSystemPaletteHandle());
  auto* const ddb = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  return imgConvertFromDDB(WindowDc(window).get(), &out, sizeof out, ddb, offered ? offered : system.get()) == SUCCESS;
}

// Windows offers each kind of metafile as the other too, but lists the owner's own before its conversion.
bool pasteMetafile(BitmapDesc& out) {
  UINT format = EnumClipboardFormats(0);
  while (format != 0 && format != CF_ENHMETAFILE && format != CF_METAFILEPICT) format = EnumClipboardFormats(format);
  if (format == 0) return false;
  HANDLE item = GetClipboardData(format);
  if (format == CF_ENHMETAFILE) return renderMetafile(out, static_cast<HENHMETAFILE>(item));
  const LockedBlock block(item);
  // The length is checked before the block is read as a METAFILEPICT, since any program may have
  // put it there.
  return block.bytes().size() >= sizeof(METAFILEPICT) &&
         renderMetafile(out, *reinterpret_cast<METAFILEPICT*>(block.data()));
}

bool pastePicture(HWND window, BitmapDesc& out) {
  if (IsClipboardFormatAvailable(CF_DIB)) {
    // Once a DIB is on offer its result is final: if it cannot be decoded, the other formats are
    // not tried.
    return dspDecodeDibHandle(&out, sizeof out, GetClipboardData(CF_DIB)) == SUCCESS;
  }
  return IsClipboardFormatAvailable(CF_BITMAP) ? pasteDdb(window, out) : pasteMetafile(out);
}

// The picture is worth having without it, so a failure is not reported.
void pasteRegion(BitmapDesc& out) {
  OwnedBitmap mask;
  if (dspDecodeDibHandle(mask.get(), sizeof out, GetClipboardData(regionClipboardFormat())) != SUCCESS) return;
  const RegionTransform asStored{.viewPerspective = static_cast<int32_t>(mask->viewPerspective)};
  rgnSetFromMask(&out, &asStored, mask.get(), RGNMODE_SET);
}

}  // namespace

int32_t WINAPI dspCopyToClipboard(HWND window, BitmapDesc* bitmap, uint32_t flags) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  // Made before the clipboard is opened, so a failure here leaves its contents as they were.
  Items items;
  if (const int32_t code = makeItems(items, window, *bitmap, flags); code != SUCCESS) return code;
  if (!OpenClipboard(window)) return ERR_INVALID_PARAMETER;
  const ScopeExit close([] { CloseClipboard(); });
  if ((flags & CLIP_EMPTY) && !EmptyClipboard()) return ERR_INVALID_PARAMETER;
  // The chain stops at the first refusal. Formats already handed over stay on the clipboard
  // although an error is returned, and Items frees the rest.
  const bool taken = handOver(CF_PALETTE, items.palette) && handOver(CF_DIB, items.dib) &&
                     handOver(regionClipboardFormat(), items.region) && handOver(CF_BITMAP, items.ddb);
  return taken ? SUCCESS : ERR_NO_MEMORY;
}

BOOL WINAPI dspPasteFromClipboard(HWND window, BitmapDesc* out, uint32_t structSize) {
  if (!out || structSize != sizeof(BitmapDesc)) return FALSE;
  out->size = structSize;
  if (!OpenClipboard(window)) return FALSE;
  const ScopeExit close([] { CloseClipboard(); });
  // The picture alone decides the result. The region needs a finished bitmap to be set on, so it
  // comes second.
  if (!pastePicture(window, *out)) return FALSE;
  pasteRegion(*out);
  return TRUE;
}

BOOL WINAPI dspIsClipboardReady() {
  // Windows also offers an enhanced metafile as CF_METAFILEPICT, so the last test covers both
  // kinds.
  return IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP) ||
         IsClipboardFormatAvailable(CF_METAFILEPICT);
}

}  // namespace vexo
