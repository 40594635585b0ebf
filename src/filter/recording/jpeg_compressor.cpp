/*
 * Codes video frames as JPEG, with one call to fltSaveBufferCMP for each. CompressQuery is the
 * common gate, which CompressGetFormat and CompressBegin both pass through. CompressBegin finds
 * out whether 8-bit input needs its palette indices turned into gray levels, and records that by
 * giving the work buffer a size. CompressBuffer goes by that buffer alone, so a begin for the same
 * input format has to come first.
 */
#include "filter/recording/jpeg_compressor.h"

#include <algorithm>
#include <cstdlib>

#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

constexpr uint32_t kCmpFourCC = fourCC("VEXO");
constexpr uint32_t kMotionJpegFourCC = fourCC("MJPG");
// CompressQuery accepts each of these for an output, while outputFourCC proposes just three of
// them.
constexpr uint32_t kOutputFourCCs[] = {kMotionJpegFourCC, fourCC("jpeg"), FCC_LOSSLESS_JPEG,
                                       fourCC("dmb1"),    kCmpFourCC,     FCC_JPEG};

uint32_t outputFourCC(int32_t format) {
  if (format == FORMAT_LOSSLESS_JPEG) return FCC_LOSSLESS_JPEG;
  return format == FMT_CMP ? kCmpFourCC : kMotionJpegFourCC;
}

uint32_t headerSize(uint32_t compression) {
  // The size takes in the block that follows the standard fields, and isOutputFor asks for exactly
  // this size.
  if (compression == kCmpFourCC) return sizeof(BITMAPINFOHEADER) + sizeof(CmpFrameDescriptor);
  return sizeof(BITMAPINFOHEADER) + (compression == kMotionJpegFourCC ? sizeof(JpegInfoBlock) : 0);
}

uint16_t outputBits(const BitmapHeader& in) { return in.isYuv() || in.biBitCount == 32 ? 24 : in.biBitCount; }

int32_t qualityOf(const CompressionSettings& settings) {
  return settings.Format == FORMAT_LOSSLESS_JPEG ? FLT_QUALITY_LOSSLESS : settings.QFactor;
}

// Noise grows when it is coded: to about 18 bits for every 8, and then by the zero that follows each 0xFF.
uint32_t worstCaseSize(const BitmapHeader& out) {
  constexpr uint64_t kLargestMcuSide = 16, kGrowth = 4, kMarkerBytes = 2048;
  // Sides are rounded up to whole blocks: 1920 x 1080 at 24 bits counts as 1920 x 1088, which
  // gives 25,069,568 bytes.
  const uint64_t width = roundUp<uint64_t>(out.biWidth, kLargestMcuSide);
  // The height may be negative, and is widened first because the lowest 32-bit value has no
  // positive counterpart.
  const uint64_t height = roundUp<uint64_t>(std::abs(int64_t{out.biHeight}), kLargestMcuSide);
  const uint64_t size = packedBytes(width, out.biBitCount) * height * kGrowth + kMarkerBytes;
  return static_cast<uint32_t>(std::min<uint64_t>(size, INT32_MAX));
}

bool isCodable(const BitmapHeader& in, int32_t quality) {
  if (in.isYuv()) return in.biBitCount == 16 && quality != FLT_QUALITY_LOSSLESS;
  if (in.biCompression == FCC_VGRY) {
    return in.biBitCount == 12 || (in.biBitCount == 16 && quality == FLT_QUALITY_LOSSLESS);
  }
  if (in.biCompression != BI_RGB) return false;
  // An 8-bit palette must be gray, as the index map carries a single level for each index.
  return in.biBitCount == 8 ? IsGrayPalette(in) != PALETTE_COLOUR : in.biBitCount == 24 || in.biBitCount == 32;
}

bool isOutputFor(const BitmapHeader& in, const BitmapHeader& out) {
  // Heights must agree in sign too. For 32-bit input the output may say 32 or 24 bits. An 8-bit
  // output needs the plain ramp, since the coded samples are levels and no longer indices.
  return std::ranges::count(kOutputFourCCs, out.biCompression) != 0 && out.biSize == headerSize(out.biCompression) &&
         out.biWidth == in.biWidth && out.biHeight == in.biHeight &&
         (out.biBitCount == in.biBitCount || out.biBitCount == outputBits(in)) &&
         (out.biBitCount != 8 || IsGrayPalette(out) == PALETTE_GRAY_RAMP);
}

JpegInfoBlock jpegInfoFor(int32_t format) {
  constexpr uint32_t kBaseline = 0, kYCbCr = 2;
  // The last two values are 1 and 1 for FMT_JPEG_444, 2 and 2 for FMT_JPEG_411, and 2 and 1 for
  // any other format.
  return {sizeof(JpegInfoBlock),           kBaseline, kYCbCr, 8, format == FMT_JPEG_444 ? 1u : 2u,
          format == FMT_JPEG_411 ? 2u : 1u};
}

int32_t prepareIndexMap(CompressorState& state, const BitmapHeader& in) {
  state.indexMap = {};
  // Red alone will do, because CompressQuery has already refused palettes with colour.
  std::ranges::transform(in.colours(), state.indexMap.begin(), &RGBQUAD::rgbRed);
  // Looks for a neighbour that fails to rise. 256 bytes that rise at every step can only be 0 to
  // 255, so the indices are then the levels. A reversed palette fails at its first pair.
  const bool isIdentity = std::ranges::adjacent_find(state.indexMap, std::greater_equal()) == state.indexMap.end();
  if (isIdentity) return COMPRESSOR_OK;
  const auto layout = imageLayout(in.biWidth, std::abs(int64_t{in.biHeight}), in.biBitCount);
  if (!layout) return COMPRESSOR_NO_MEMORY;
  return guarded(COMPRESSOR_NO_MEMORY, [&] {
    state.workBuffer.resize(layout->size);
    return COMPRESSOR_OK;
  });
}

}  // namespace

int32_t CompressQuery(const CompressorState& state, const BitmapHeader& in, const BitmapHeader* out) {
  if (state.settings.Flags & SETTING_COMPRESSION_OFF) return COMPRESSOR_DISABLED;
  return isCodable(in, qualityOf(state.settings)) && (!out || isOutputFor(in, *out)) ? COMPRESSOR_OK
                                                                                     : COMPRESSOR_BAD_FORMAT;
}

int32_t CompressGetFormat(const CompressorState& state, const BitmapHeader& in, BitmapHeader* out) {
  if (const int32_t code = CompressQuery(state, in, nullptr); code != COMPRESSOR_OK) return code;
  const uint32_t compression = outputFourCC(state.settings.Format);
  // The size is positive and the error codes are negative, so a caller can tell them apart.
  if (!out) return static_cast<int32_t>(headerSize(compression) + (in.biBitCount <= 8 ? sizeof in.palette : 0));

  *out = in;
  out->biSize = headerSize(compression);
  out->biCompression = compression;
  out->biBitCount = outputBits(in);
  // Needs the output's bit count, so it comes after that is set.
  out->biSizeImage = worstCaseSize(*out);
  if (compression == kMotionJpegFourCC) out->jpegInfo = jpegInfoFor(state.settings.Format);
  if (out->biBitCount == 8) out->setGrayRamp();
  return COMPRESSOR_OK;
}

int32_t CompressBegin(CompressorState& state, const BitmapHeader& in, const BitmapHeader& out) {
  // A buffer left from an earlier begin would make CompressBuffer map input that needs no mapping.
  state.workBuffer.clear();
  int32_t code = CompressQuery(state, in, &out);
  if (code == COMPRESSOR_OK && in.biBitCount == 8) code = prepareIndexMap(state, in);
  state.begun = code == COMPRESSOR_OK;
  return code;
}

int32_t CompressBuffer(CompressorState& state, const uint8_t* inBits, std::span<uint8_t> outBuffer,
                       const BitmapHeader& in, BitmapHeader& out) {
  if (auto& mapped = state.workBuffer; !mapped.empty()) {
    // Reads as many bytes as CompressBegin laid out, so the input must hold a whole image of that
    // size.
    std::transform(inBits, inBits + mapped.size(), mapped.begin(),
                   [&](uint8_t index) { return state.indexMap[index]; });
    inBits = mapped.data();
  }
  const CompressionSettings& settings = state.settings;
  // A copy, so that the flip does not reach the caller's header.
  BITMAPINFOHEADER source = in;
  if (in.isYuv() && (settings.Flags & SETTING_FLIP_YUV)) source.biHeight = -source.biHeight;

  // Holds the room on the way in and the length of the stream on the way out.
  auto size = static_cast<uint32_t>(outBuffer.size());
  // Lossless coding is asked for through the quality value, and goes with the 444 format here.
  const int32_t format = settings.Format == FORMAT_LOSSLESS_JPEG ? FMT_JPEG_444 : settings.Format;
  const int32_t code =
      fltSaveBufferCMP(inBits, &source, outBuffer.data(), &size, qualityOf(settings), 0, format, nullptr, 0);
  if (code != SUCCESS) return COMPRESSOR_BAD_FORMAT;
  out.biSizeImage = size;
  return COMPRESSOR_OK;
}

int32_t CompressEnd(CompressorState& state) {
  if (!state.begun) return COMPRESSOR_NOT_BEGUN;
  // Keeps the settings and resets the rest, begun included, so a second end reports
  // COMPRESSOR_NOT_BEGUN.
  state = {state.settings};
  return COMPRESSOR_OK;
}

}  // namespace vexo
