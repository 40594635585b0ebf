/*
 * Builds packed DIBs from bitmaps by two routes that share one plan of depth, header size, table
 * length and row layout. Either the rows are copied, and converted where needed, into a new block,
 * or the bitmap's own global block is rearranged in place and handed over. The consuming entry
 * point may take both routes and changes the bitmap it is given. The other one always copies, and
 * makes its changes in a temporary bitmap.
 */
#include "interchange/dib/writer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "color/bitmaps/bit_depth.h"
#include "color/rows/source_view.h"
#include "geometry/transform/perspective_change.h"
#include "interchange/dib/layout.h"
#include "interchange/locked_block.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/rows.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

using namespace interchange;

constexpr size_t kColorSpaceOffset = 56;  // of bV5CSType
constexpr uint32_t kSrgbColorSpace = 0x73524742;

// The DIB that a bitmap becomes.
struct DibPlan {
  int32_t bits;
  uint32_t headerSize;
  uint32_t colors;
  ImageLayout image;

  // The table follows the header at once: a 40-byte header with 256 colours puts the pixels at 40
  // + 256 * 4 = 1064.
  uint32_t pixelOffset() const { return headerSize + colors * uint32_t{sizeof(RGBQUAD)}; }
  uint32_t blockSize() const { return pixelOffset() + image.size; }
};

// Paletted depths above 1 go up to a multiple of 4, so 2 becomes 4 and 5 becomes 8. Deep gray is
// tested before the halving, which takes 48 bits to 24 and 64 to 32.
int32_t dibBitsFor(const BitmapDesc& bitmap) {
  const int32_t bits = bitmap.bitsPerPixel;
  if (isPaletted(bitmap)) return bits == 1 ? 1 : roundUp(bits, 4);
  if (isDeepGray(bitmap)) return 24;
  return bits > 32 ? bits / 2 : bits;
}

// Tells whether stored rows can go into the DIB unconverted. Paletted rows hold indexes, so their
// colour order does not matter.
bool hasDibPixels(const BitmapDesc& bitmap) {
  return dibBitsFor(bitmap) == bitmap.bitsPerPixel && (isPaletted(bitmap) || bitmap.colorOrder == PIXORDER_BGR);
}

uint32_t headerSizeOf(uint32_t kind) {
  if (kind == DIB_HEADER_V5) return kV5HeaderSize;
  return kind == DIB_HEADER_V4 ? kV4HeaderSize : sizeof(BITMAPINFOHEADER);
}

// To a reader a count of 0 means a whole table, so that is what such a bitmap gets.
uint32_t tableEntries(const BitmapDesc& bitmap, int32_t dibBits) {
  if (!isPaletted(bitmap)) return 0;
  // A count above what the depth can index is cut as well: at 4 bits both 0 and 20 give 16
  // entries.
  return bitmap.colors == 0 ? 1u << dibBits : std::min(bitmap.colors, 1u << dibBits);
}

std::optional<DibPlan> planFor(const BitmapDesc& bitmap, uint32_t headerKind) {
  const int32_t bits = dibBitsFor(bitmap);
  const auto image = imageLayout(bitmap.width, bitmap.height, bits);
  if (!image) return std::nullopt;
  const DibPlan plan{bits, headerSizeOf(headerKind), tableEntries(bitmap, bits), *image};
  // The room left is compared before anything is added, since blockSize is a 32-bit sum that would
  // wrap for a huge image.
  return image->size <= UINT32_MAX - plan.pixelOffset() ? std::optional(plan) : std::nullopt;
}

void writeHeaderAndTable(uint8_t* block, const BitmapDesc& bitmap, const DibPlan& plan) {
  // A bitmap's own block still has old bytes here. Clearing them also zeroes the longer headers'
  // remaining fields and the table entries that a short palette does not fill.
  std::fill_n(block, plan.pixelOffset(), 0);
  storeLittle<BITMAPINFOHEADER>(block, {.biSize = plan.headerSize,
                                        .biWidth = bitmap.width,
                                        .biHeight = bitmap.height,
                                        .biPlanes = 1,
                                        .biBitCount = static_cast<WORD>(plan.bits),
                                        .biCompression = BI_RGB,
                                        .biSizeImage = plan.image.size,
                                        .biXPelsPerMeter = toPixelsPerMeter(bitmap.xResolution),
                                        .biYPelsPerMeter = toPixelsPerMeter(bitmap.yResolution),
                                        .biClrUsed = plan.colors,
                                        .biClrImportant = 0});
  if (plan.headerSize == kV5HeaderSize) storeLittle<uint32_t>(block + kColorSpaceOffset, kSrgbColorSpace);
  const auto palette = paletteOf(bitmap);
  for (size_t i = 0; i < std::min<size_t>(palette.size(), plan.colors); ++i) {
    storeLittle<RGBQUAD>(block + plan.headerSize + i * sizeof(RGBQUAD), quadOf(colorValueOf(palette[i])));
  }
}

// `prepare` gives a stored row in the DIB's pixel format. The padding is not written.
template <class Prepare>
bool writeRows(uint8_t* pixels, const BitmapDesc& bitmap, const DibPlan& plan, Prepare prepare) {
  RowReader reader(bitmap);
  const auto rowBytes = static_cast<size_t>(packedBytes(bitmap.width, plan.bits));
  for (int32_t i = 0; i < bitmap.height; ++i, pixels += plan.image.stride) {
    // The DIB is written bottom row first, so of a top-left bitmap 10 rows high stored row 9 goes
    // out first.
    const uint8_t* row = reader.read(bitmap.viewPerspective == PERSP_BOTTOM_LEFT ? i : bitmap.height - 1 - i);
    if (!row) return false;
    std::copy_n(prepare(row), rowBytes, pixels);
  }
  return true;
}

bool writePixels(uint8_t* pixels, const BitmapDesc& bitmap, const DibPlan& plan) {
  if (hasDibPixels(bitmap)) return writeRows(pixels, bitmap, plan, [](const uint8_t* row) { return row; });

  const color::SourceView source(bitmap);
  RowConversion conversion =
      source.conversionTo({plan.bits, PIXORDER_BGR, isPaletted(bitmap) ? source.bitmap().palette : nullptr});
  conversion.destinationColors = plan.colors;
  RowConverter converter(conversion);
  // The converter works in place, so each row is first copied here and the bitmap's pixels are
  // only read. The buffer is sized with the DIB's depth in mind, as a converted row may be wider
  // than a stored one.
  std::vector<uint8_t> work;
  if (converter.status() != SUCCESS || source.sizeRow(work, plan.bits) != SUCCESS) return false;
  return writeRows(pixels, bitmap, plan, [&](const uint8_t* row) {
    std::copy_n(row, bitmap.bytesPerLine, work.data());
    converter.convert(work.data(), bitmap.width);
    return work.data();
  });
}

// The bitmap is top-left or bottom-left.
HGLOBAL copyToNewBlock(const BitmapDesc& bitmap, uint32_t headerKind) {
  const auto plan = planFor(bitmap, headerKind);
  if (!plan) return nullptr;
  // Zeros are needed because writeRows leaves the padding at the end of each row alone, and stale
  // memory would otherwise leave with the DIB.
  platform::MovableBlock handle(platform::allocateMovable(plan->blockSize(), platform::Fill::zero));
  // Declared after the handle, so on failure the lock is undone before the block is freed.
  const LockedBlock block(handle.get());
  if (!block) return nullptr;
  writeHeaderAndTable(block.data(), bitmap, *plan);
  const bool written = guarded(false, [&] { return writePixels(block.data() + plan->pixelOffset(), bitmap, *plan); });
  return written ? handle.release() : nullptr;
}

// A global block that is also flagged as user memory belongs to the caller and may not be given
// away. The rows must be bottom-left because they are handed on in the order in which they lie.
bool ownsDibRows(const BitmapDesc& bitmap) {
  return (bitmap.flags & (BMF_GLOBAL | BMF_USER_MEMORY)) == BMF_GLOBAL && bitmap.viewPerspective == PERSP_BOTTOM_LEFT &&
         hasDibPixels(bitmap);
}

bool resizeOwnBlock(BitmapDesc& bitmap, size_t size) {
  HGLOBAL resized = platform::resizeMovable(bitmap.storageHandle, size, platform::Fill::none);
  // The handle changes only on success. After a failed resize the bitmap still owns its old block.
  if (resized) bitmap.storageHandle = resized;
  return resized != nullptr;
}

bool rewriteOwnBlock(const BitmapDesc& bitmap, const DibPlan& plan) {
  const LockedBlock block(bitmap.storageHandle);
  if (!block) return false;
  // Pixels move before the header is written. If they lie at 40 and belong at 1064, the new table
  // would otherwise overwrite the first rows. The two ranges can overlap, hence memmove.
  if (plan.pixelOffset() != bitmap.alignOffset) {
    std::memmove(block.data() + plan.pixelOffset(), block.data() + bitmap.alignOffset, plan.image.size);
  }
  writeHeaderAndTable(block.data(), bitmap, plan);
  return true;
}

// The block grows before the pixels move, and shrinks after. One that cannot shrink is still a whole DIB.
HGLOBAL giveUpOwnBlock(BitmapDesc& bitmap, uint32_t headerKind) {
  const auto plan = planFor(bitmap, headerKind);
  if (!plan) return nullptr;
  const size_t oldSize = platform::movableSize(bitmap.storageHandle);
  // The block is locked only inside rewriteOwnBlock, so both resizes act on an unlocked block,
  // whose handle may change.
  if (plan->blockSize() > oldSize && !resizeOwnBlock(bitmap, plan->blockSize())) return nullptr;
  if (!rewriteOwnBlock(bitmap, *plan)) return nullptr;
  if (plan->blockSize() < oldSize) resizeOwnBlock(bitmap, plan->blockSize());
  bitmap.flags |= BMF_USER_MEMORY;  // so that freeing the bitmap leaves the block alone
  return bitmap.storageHandle;
}

}  // namespace

HGLOBAL WINAPI imgConvertToDIB(BitmapDesc* bitmap, uint32_t headerKind) {
  if (checkAllocated(bitmap) != SUCCESS || (bitmap->flags & (BMF_SIGNED | BMF_LOCKED))) return nullptr;
  // The turn is done in place, since the bitmap is to be given up. It is not undone if a later
  // step fails.
  if (!hasDibPerspective(*bitmap) &&
      geoChangePerspective(nullptr, bitmap, sizeof(BitmapDesc), PERSP_BOTTOM_LEFT, 0) != SUCCESS) {
    return nullptr;
  }
  HGLOBAL block = ownsDibRows(*bitmap) ? giveUpOwnBlock(*bitmap, headerKind) : copyToNewBlock(*bitmap, headerKind);
  // Freed only once there is a block to return. Where that block is the bitmap's own,
  // giveUpOwnBlock has already set the flag that spares it.
  if (block) imgFreeBitmap(bitmap);
  return block;
}

// A bitmap with fitting pixels and perspective is copied straight away. Any other goes through a
// temporary one, which gets its pixel format first and its perspective second, and is released on
// return.
HGLOBAL WINAPI imgConvertToDIBHeader(const BitmapDesc* bitmap, uint32_t headerKind) {
  if (checkAllocated(bitmap) != SUCCESS) return nullptr;
  if (hasDibPixels(*bitmap) && hasDibPerspective(*bitmap)) return copyToNewBlock(*bitmap, headerKind);

  // Only the descriptor is copied here, so clearing its region and overlays keeps them out of the
  // temporary bitmap without touching the caller's.
  BitmapDesc source = *bitmap;
  source.region = nullptr;
  source.overlays = nullptr;
  OwnedBitmap copy;
  int32_t code = hasDibPixels(source) ? geoDuplicateBitmap(copy.get(), &source, sizeof source)
                                      : clrChangeBitDepth(&source, copy.get(), sizeof source, dibBitsFor(source),
                                                          isPaletted(source) ? DEPTH_OPTIMIZED_PALETTE : DEPTH_BGR,
                                                          nullptr, nullptr, 0, nullptr, 0);
  if (code == SUCCESS && !hasDibPerspective(*copy)) {
    code = geoChangePerspective(nullptr, copy.get(), sizeof source, PERSP_BOTTOM_LEFT, 0);
  }
  return code == SUCCESS ? copyToNewBlock(*copy, headerKind) : nullptr;
}

}  // namespace vexo
