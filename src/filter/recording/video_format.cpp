/*
 * Turns a connection's format block into a checked VideoFormat, and tells which compressions suit
 * it. parseVideoFormat moves one ByteReader through the block, so the helpers depend on the order
 * of their calls: frame time, header, then the palette or the gray parameters. The header is
 * checked before anything after it is read, as readVgry measures its bits against the header's
 * depth. capabilitiesOf works from the finished result alone.
 */
#include "filter/recording/video_format.h"

#include <algorithm>
#include <cmath>

#include "filter/recording/compression_settings.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

constexpr size_t kBytesBeforeFrameTime = 40;  // two rectangles and two rates
// Frame times come in units of 100 ns. The division drops the remainder, so 333,667 becomes 33 ms.
constexpr int64_t kTimeUnitsPerMillisecond = 10000;
constexpr int32_t kLargestSide = 65535;

constexpr uint32_t kHasRescale = 0x1;
constexpr uint32_t kHasWindow = 0x2;
constexpr size_t kUnusedVgryBytes = 12;
constexpr uint32_t kVgryTableEntries = 65535;

// A block too short for the header leaves it zeroed, and hasRecordableSize then refuses its width
// of 0.
BitmapHeader readHeader(ByteReader& reader) {
  BitmapHeader header{};
  const auto bytes = reader.take(sizeof(BITMAPINFOHEADER));
  if (!bytes.empty()) static_cast<BITMAPINFOHEADER&>(header) = loadLittle<BITMAPINFOHEADER>(bytes.data());
  return header;
}

// Braces evaluate from left to right, so the bytes go in stream order to blue, green, red and
// reserved. Arguments in parentheses would not promise that order.
RGBQUAD readColour(ByteReader& reader) { return {reader.byte(), reader.byte(), reader.byte(), reader.byte()}; }

// The lower bound on the height also keeps out the most negative 32-bit value, which frameHeight
// could not negate.
bool hasRecordableSize(const BitmapHeader& header) {
  return header.biWidth >= 1 && header.biWidth <= kLargestSide && header.biHeight != 0 &&
         header.biHeight >= -kLargestSide && header.biHeight <= kLargestSide;
}

bool agreesWith(VideoSubtype subtype, const BitmapHeader& header) {
  const auto is = [&](uint32_t compression, std::initializer_list<int> depths) {
    return header.biCompression == compression && std::ranges::count(depths, header.biBitCount) != 0;
  };
  switch (subtype) {
    case VideoSubtype::rgb24: return is(BI_RGB, {24});
    case VideoSubtype::rgb8: return is(BI_RGB, {8});
    case VideoSubtype::vgry: return is(FCC_VGRY, {16});
    case VideoSubtype::yuy2: return is(FCC_YUY2, {16});
    case VideoSubtype::uyvy: return is(FCC_UYVY, {16});
    case VideoSubtype::jpeg: return is(FCC_JPEG, {8, 24});
    case VideoSubtype::losslessJpeg: return is(FCC_LOSSLESS_JPEG, {8, 12, 16, 24});
  }
  return false;
}

bool readPalette(ByteReader& reader, BitmapHeader& header) {
  // A biSize under 40 would wrap the subtraction below into a huge skip. A biSize of 124 skips the
  // 84 bytes that readHeader left.
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biClrUsed > kPaletteEntries) return false;
  reader.skip(header.biSize - sizeof(BITMAPINFOHEADER));
  std::generate_n(header.palette.begin(), header.colours().size(), [&] { return readColour(reader); });
  // The indices are then the gray levels, in every compression alike.
  if (IsGrayPalette(header) == PALETTE_GRAY_RAMP) header.setGrayRamp();
  return !reader.failed();
}

// The table has one entry fewer than sixteen bits can index, so a full one repeats its last.
std::vector<RGBQUAD> readVgryTable(ByteReader& reader, uint32_t declaredEntries) {
  reader.skip(kUnusedVgryBytes);
  // The bytes left bound the count before anything is allocated: 1,000 declared entries with 400
  // bytes left give 100. A short table is accepted as it is.
  const size_t entries = std::min<size_t>({declaredEntries, kVgryTableEntries, reader.remaining() / sizeof(RGBQUAD)});
  std::vector<RGBQUAD> table(entries);
  std::ranges::generate(table, [&] { return readColour(reader); });
  // With 65,536 declared, the copy makes index 65,535 valid too.
  if (entries == kVgryTableEntries && declaredEntries > entries) table.push_back(table.back());
  return table;
}

// The reads must keep this order, which is the block's layout; the width comes before the center
// there, but after it in Window.
bool readVgry(ByteReader& reader, const BitmapHeader& header, VgryParameters& vgry) {
  vgry.lowBit = reader.little<uint32_t>();
  vgry.highBit = reader.little<uint32_t>();
  vgry.smallestValue = reader.little<uint32_t>();
  vgry.largestValue = reader.little<uint32_t>();
  const auto windowWidth = reader.little<int32_t>();
  const auto windowCenter = reader.little<int32_t>();
  const auto intercept = reader.little<double>();
  const auto slope = reader.little<double>();
  const auto present = reader.little<uint32_t>();
  // agreesWith has fixed the depth at 16, so highBit is at most 15 here.
  if (reader.failed() || vgry.lowBit > vgry.highBit || vgry.highBit >= header.biBitCount) return false;

  // A width or a slope of 0 would show a blank picture.
  if ((present & kHasWindow) && windowWidth >= 1) vgry.window = {windowCenter, windowWidth};
  // isnormal turns away NaN, infinities and subnormal slopes as well as 0. An unusable rescale or
  // window is left empty and does not refuse the format.
  if ((present & kHasRescale) && std::isfinite(intercept) && std::isnormal(slope)) vgry.rescale = {intercept, slope};
  vgry.lut = readVgryTable(reader, header.biClrUsed);
  return true;
}

}  // namespace

std::optional<VideoFormat> parseVideoFormat(VideoSubtype subtype, std::span<const uint8_t> formatBlock) {
  ByteReader reader(formatBlock);
  VideoFormat format{.subtype = subtype};
  reader.skip(kBytesBeforeFrameTime);
  format.frameTimeMs = reader.little<int64_t>() / kTimeUnitsPerMillisecond;
  format.header = readHeader(reader);
  if (!hasRecordableSize(format.header) || !agreesWith(subtype, format.header)) return std::nullopt;
  if (subtype == VideoSubtype::rgb8 && !readPalette(reader, format.header)) return std::nullopt;
  if (subtype == VideoSubtype::vgry && !readVgry(reader, format.header, format.vgry)) return std::nullopt;
  return format;
}

// Lossless JPEG and colour palettes give 0, so no compression is offered for them. An rgb8 input
// with a gray ramp passes that test and gets the full set.
uint32_t capabilitiesOf(const VideoFormat* format) {
  constexpr uint32_t kForSixteenBits = CAN_LOSSLESS_J2K | CAN_J2K | CAN_UNCOMPRESSED | CAN_LOSSLESS_JPEG;
  if (!format) return kForSixteenBits | CAN_JPEG_422;
  if (format->header.isYuv()) return CAN_JPEG_422;
  if (format->isVgry()) return kForSixteenBits;
  if (format->subtype == VideoSubtype::losslessJpeg || format->hasColourPalette()) return 0;
  return kForSixteenBits | CAN_JPEG_422;
}

}  // namespace vexo
