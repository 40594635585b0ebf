/*
 * Finds the colour table and the pixels inside a packed DIB, and fills in new headers. The pixel
 * address is the header's stated size plus the table bytes, which come from the entry count, so
 * the getters build on one another. The leading size word is read first, since it tells a core
 * header from a longer one.
 */
#include "display/dib_header.h"

#include <algorithm>
#include <cstdlib>

#include "platform/bytes.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

constexpr size_t kCoreBitCountOffset = 10;

// A core header is shorter than the record that the pointer claims.
bool isCore(const BITMAPINFOHEADER* header) { return loadLittle<uint32_t>(header) == kDibCoreHeaderSize; }

uint32_t saturated(uint64_t value) { return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX)); }

uint32_t fullTableEntries(uint32_t bits) { return bits == 1 || bits == 4 || bits == 8 ? 1u << bits : 0; }

int32_t dibDepthFor(int32_t bits) {
  for (const int32_t depth : {1, 4, 8}) {
    if (bits <= depth) return depth;
  }
  return bits;
}

}  // namespace

uint32_t WINAPI dspGetDibColorsUsed(const BITMAPINFOHEADER* header) {
  if (isCore(header)) {
    // A core header has no count of used colours, so its table is full: 256 entries for 8 bits,
    // none for 24.
    const uint32_t bits = loadLittle<uint16_t>(reinterpret_cast<const uint8_t*>(header) + kCoreBitCountOffset);
    return bits <= 8 ? 1u << bits : 0;
  }
  // With 16 bits, BI_BITFIELDS, a 40-byte header and no biClrUsed this gives 0 + 3 entries, so the
  // pixels begin 12 bytes after the header.
  const bool masksFollow = header->biCompression == BI_BITFIELDS && header->biSize < kDibHeaderWithMasksSize &&
                           (header->biBitCount == 16 || header->biBitCount == 32);
  const uint64_t colors = header->biClrUsed != 0 ? header->biClrUsed : fullTableEntries(header->biBitCount);
  return saturated(colors + (masksFollow ? kDibMaskCount : 0));
}

uint32_t WINAPI dspGetDibPaletteBytes(const BITMAPINFOHEADER* header) {
  return saturated(uint64_t{dspGetDibColorsUsed(header)} * (isCore(header) ? kDibCoreEntryBytes : sizeof(RGBQUAD)));
}

uint8_t* WINAPI dspGetDibBits(const BITMAPINFOHEADER* header) {
  auto* block = reinterpret_cast<uint8_t*>(const_cast<BITMAPINFOHEADER*>(header));
  return block + loadLittle<uint32_t>(header) + dspGetDibPaletteBytes(header);
}

void WINAPI dspInitDibHeader(BITMAPINFOHEADER* header, int32_t width, int32_t height, int32_t bits) {
  *header = {};
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(dibDepthFor(bits));
  // A negative height marks a top-down image, so the size takes its magnitude, widened first
  // because INT32_MIN has no positive int32_t.
  if (const auto layout = imageLayout(width, std::abs(int64_t{height}), header->biBitCount)) {
    header->biSizeImage = layout->size;
  }
  if (bits != 16 && bits != 32) return;
  header->biCompression = BI_BITFIELDS;
  auto* words = reinterpret_cast<uint8_t*>(header + 1);
  storeLittle<ColorMasks>(words, bits == 16 ? kMasksBgr555 : kMasksRgb32);
  storeLittle<uint32_t>(words + sizeof(ColorMasks), 0);
}

}  // namespace vexo
