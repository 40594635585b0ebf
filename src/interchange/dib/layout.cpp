/*
 * Reads the different DIB headers into one Dib and finds the parts of a packed block.
 * readPackedDib checks the sizes step by step, works out where the pixels start, and only then
 * calls readDibHeader, which follows the header without knowing any length. The spans in the
 * result point into the caller's memory, which must outlive them. attachColorTable later hands the
 * colours to a bitmap.
 */
#include "interchange/dib/layout.h"

#include <algorithm>
#include <cstdlib>

#include "display/dib_header.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "platform/bytes.h"
#include "platform/row_layout.h"

namespace vexo::interchange {
namespace {

constexpr size_t kProfilePlaceOffset = 112;  // of bV5ProfileData, which bV5ProfileSize follows

constexpr int64_t kInchInTenthsOfMillimeters = 254;
constexpr int64_t kMeterInTenthsOfMillimeters = 10000;

// The core header's sizes are unsigned 16-bit numbers, so such a picture is never top-down. The
// fields it lacks stay zero, which means BI_RGB and a full colour table.
BITMAPINFOHEADER widenCoreHeader(const uint8_t* header) {
  ByteReader reader({header, kDibCoreHeaderSize});
  BITMAPINFOHEADER fields{};
  fields.biSize = reader.little<uint32_t>();
  fields.biWidth = reader.little<uint16_t>();
  fields.biHeight = reader.little<uint16_t>();
  fields.biPlanes = reader.little<uint16_t>();
  fields.biBitCount = reader.little<uint16_t>();
  return fields;
}

BITMAPINFOHEADER fieldsOf(const uint8_t* header) {
  const bool core = loadLittle<uint32_t>(header) == kDibCoreHeaderSize;
  return core ? widenCoreHeader(header) : loadLittle<BITMAPINFOHEADER>(header);
}

bool hasMasks(const BITMAPINFOHEADER& fields) {
  return fields.biCompression == BI_BITFIELDS && (fields.biBitCount == 16 || fields.biBitCount == 32);
}

uint32_t entryBytesOf(const BITMAPINFOHEADER& fields) {
  return fields.biSize == kDibCoreHeaderSize ? kDibCoreEntryBytes : sizeof(RGBQUAD);
}

// A count of zero stands for the full table: 16 entries at 4 bits, 64 bytes with RGBQUAD. A count
// above what the depth can name is cut, so 300 at 8 bits gives 256.
uint32_t usableColorBytes(const BITMAPINFOHEADER& fields) {
  if (fields.biBitCount == 0 || fields.biBitCount > 8) return 0;
  const uint32_t all = 1u << fields.biBitCount;
  return (fields.biClrUsed == 0 ? all : std::min<uint32_t>(fields.biClrUsed, all)) * entryBytesOf(fields);
}

// Where the room for the pixels ends: at a colour profile that follows them, or else with the block.
uint64_t endOfPixels(std::span<const uint8_t> block, const BITMAPINFOHEADER& fields, uint64_t start) {
  // start lies within the block and behind the header, so a V5 header is there in full before its
  // profile fields are read.
  if (fields.biSize < kV5HeaderSize) return block.size();
  ByteReader reader(block.subspan(kProfilePlaceOffset));
  const auto profileStart = reader.little<uint32_t>();
  const bool follows = reader.little<uint32_t>() != 0 && profileStart > start;
  return follows ? std::min<uint64_t>(profileStart, block.size()) : block.size();
}

// The longer headers hold the masks themselves, yet some writers put them behind the header as well. Only the length of
// the block tells.
bool repeatsMasks(std::span<const uint8_t> block, const BITMAPINFOHEADER& fields, uint64_t start) {
  if (!hasMasks(fields) || fields.biSize < kDibHeaderWithMasksSize) return false;
  const auto layout = imageLayout(fields.biWidth, std::abs(int64_t{fields.biHeight}), fields.biBitCount);
  // With start at 108 and 8 bytes of pixels, room up to byte 128 is taken to mean that the 12
  // bytes of masks are repeated.
  return layout && start + sizeof(ColorMasks) + layout->size <= endOfPixels(block, fields, start);
}

}  // namespace

std::optional<Dib> readDibHeader(const BITMAPINFOHEADER* header) {
  const auto* start = reinterpret_cast<const uint8_t*>(header);
  const BITMAPINFOHEADER fields = fieldsOf(start);
  // INT32_MIN has no positive counterpart, so std::abs below could not take it.
  if (fields.biWidth <= 0 || fields.biHeight == 0 || fields.biHeight == INT32_MIN) return std::nullopt;
  return Dib{
      .width = fields.biWidth,
      .height = std::abs(fields.biHeight),
      .topDown = fields.biHeight < 0,
      .planes = fields.biPlanes,
      .bitCount = fields.biBitCount,
      .compression = fields.biCompression,
      .imageSize = fields.biSizeImage,
      .pixelsPerMeter = {fields.biXPelsPerMeter, fields.biYPelsPerMeter},
      .masks = hasMasks(fields) ? loadLittle<ColorMasks>(start + sizeof(BITMAPINFOHEADER)) : ColorMasks{},
      .colorTable = {start + fields.biSize, usableColorBytes(fields)},
      .colorEntryBytes = entryBytesOf(fields),
  };
}

std::optional<PackedDib> readPackedDib(std::span<const uint8_t> block) {
  const auto headerSize = ByteReader(block).little<uint32_t>();
  if (block.size() < (headerSize == kDibCoreHeaderSize ? headerSize : sizeof(BITMAPINFOHEADER))) return std::nullopt;
  const BITMAPINFOHEADER fields = fieldsOf(block.data());
  if (hasMasks(fields) && block.size() < kDibHeaderWithMasksSize) return std::nullopt;

  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
  // The sum has 64 bits so that a huge header size cannot wrap round. Taking the larger table
  // keeps the colours that readDibHeader hands out in front of the pixels, and so inside the
  // block.
  uint64_t start = uint64_t{headerSize} + std::max(dspGetDibPaletteBytes(header), usableColorBytes(fields));
  if (start > block.size() || start > INT32_MAX) return std::nullopt;
  // The new start stays within the block, as repeatsMasks has counted masks and pixels against its
  // end.
  if (repeatsMasks(block, fields, start)) start += sizeof(ColorMasks);

  const auto dib = readDibHeader(header);
  if (!dib) return std::nullopt;
  return PackedDib{*dib, block.subspan(static_cast<size_t>(start))};
}

int32_t attachColorTable(BitmapDesc& bitmap, const Dib& dib) {
  if (!isPaletted(bitmap)) return SUCCESS;
  std::array<RGBQUAD, kMaxPaletteColors> colors{};
  uint32_t count = 0;
  // usableColorBytes allows at most 256 entries, which bounds count. A DIB stores blue first.
  for (ByteReader reader(dib.colorTable); !reader.atEnd();) {
    const auto entry = reader.take(dib.colorEntryBytes);
    colors[count++] = rgbQuad(entry[2], entry[1], entry[0]);
  }
  return imgReplaceBitmapPalette(&bitmap, colors.data(), count) ? SUCCESS : ERR_NO_MEMORY;
}

// 2835 gives (720090 + 5000) / 10000 = 72.
int32_t toDotsPerInch(int32_t pixelsPerMeter) {
  return static_cast<int32_t>((pixelsPerMeter * kInchInTenthsOfMillimeters + kMeterInTenthsOfMillimeters / 2) /
                              kMeterInTenthsOfMillimeters);
}

// 96 gives (960000 + 127) / 254 = 3780. The result is about 39 times the input and can leave 32
// bits, hence the clamp.
int32_t toPixelsPerMeter(int32_t dotsPerInch) {
  const int64_t perMeter =
      (dotsPerInch * kMeterInTenthsOfMillimeters + kInchInTenthsOfMillimeters / 2) / kInchInTenthsOfMillimeters;
  return static_cast<int32_t>(std::clamp<int64_t>(perMeter, INT32_MIN, INT32_MAX));
}

}  // namespace vexo::interchange
