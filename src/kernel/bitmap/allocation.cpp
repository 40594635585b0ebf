#include "kernel/bitmap/allocation.h"

#include <numeric>
#include <utility>

#include "kernel/base/memory.h"
#include "kernel/bitmap/overlay_block.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/descriptor/region.h"
#include "kernel/palette/palette.h"
#include "kernel/palette/wide_rgb.h"
#include "kernel/storage/storage.h"
#include "kernel/storage/user_memory.h"

namespace vexo {
namespace {

constexpr int32_t kGrayPaletteDepth = 0;

bool givePalette(BitmapDesc& bitmap, int32_t depthAsked, const RGBQUAD* palette) {
  if (depthAsked == kGrayPaletteDepth) return imgSetGrayPalette(&bitmap) == SUCCESS;
  return palette ? imgReplaceBitmapPalette(&bitmap, palette, bitmap.colors) : imgSetFixedPalette(&bitmap) == SUCCESS;
}

}  // namespace

int32_t WINAPI imgAllocateBitmap(BitmapDesc* bitmap, uint32_t memoryKind) {
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  GlobalPtr<uint8_t> paintLut(static_cast<uint8_t*>(imgGlobalAlloc(kPaintLutSize)));
  if (!paintLut) return ERR_NO_MEMORY;
  std::iota(paintLut.get(), paintLut.get() + kPaintLutSize, uint8_t{0});
  const int32_t code = guarded([&] { return storage::allocate(*bitmap, memoryKind); });
  if (code == SUCCESS) bitmap->paintLut = paintLut.release();
  return code;
}

int32_t WINAPI imgCreateBitmap(BitmapDesc* bitmap, uint32_t structSize, uint32_t memoryKind, int32_t width,
                               int32_t height, int32_t bitsPerPixel, uint32_t colorOrder, const RGBQUAD* palette,
                               uint32_t viewPerspective, void* userData, uint32_t userDataSize) {
  const int32_t bits = bitsPerPixel == kGrayPaletteDepth ? 8 : bitsPerPixel;
  if (const int32_t code = imgInitBitmapDesc(bitmap, structSize, width, height, bits); code != SUCCESS) return code;
  if (colorOrder == PIXORDER_WIDE_RGB && !isWideRgbDepth(bits)) return ERR_INVALID_BITS;
  if (const int32_t code = imgAllocateBitmap(bitmap, memoryKind); code != SUCCESS) return code;
  if (!isPaletted(*bitmap)) {
    bitmap->colorOrder = colorOrder;
  } else if (!givePalette(*bitmap, bitsPerPixel, palette)) {
    imgFreeBitmap(bitmap);
    return ERR_NO_MEMORY;
  }
  bitmap->viewPerspective = viewPerspective;
  return memoryKind == MEM_USER && userData ? imgSetBitmapDataPointer(bitmap, userData, userDataSize) : SUCCESS;
}

void WINAPI imgFreeBitmap(BitmapDesc* bitmap) {
  if (checkDescriptor(bitmap) != SUCCESS) return;
  imgFreeBitmapRegion(std::exchange(bitmap->region, nullptr));
  imgGlobalFree(std::exchange(bitmap->palette, nullptr));
  geoFreeOverlays(std::exchange(bitmap->overlays, nullptr));
  if (!isAllocated(bitmap)) return;
  storage::release(*bitmap);
  clrFreeLut(bitmap);
}

int32_t WINAPI imgSetBitmapHeight(BitmapDesc* bitmap, int32_t height) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if (bitmap->flags & (BMF_LOCKED | BMF_USER_MEMORY)) return ERR_INVALID_PARAMETER;
  return height == bitmap->height ? SUCCESS : storage::setHeight(*bitmap, height);
}

}  // namespace vexo
