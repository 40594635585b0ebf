/*
 * Encodes the bitmap that a BITMAPINFOHEADER describes as JPEG or CMP in the caller's buffer. A
 * SaveRequest is filled in stages: chooseCoding picks the colour mode, locateRows finds the
 * pixels, and after that it is just read. writeFrame decides between one stream and two, and
 * writeStream builds a fresh codec state for each, maps coded rows to bitmap rows and moves the
 * span past what it wrote, so that a second field lands directly behind the first.
 */
#include <algorithm>
#include <cstdlib>

#include "jpeg/buffer/row_table.h"
#include "jpeg/buffer_codec.h"
#include "jpeg/encode/compress.h"
#include "jpeg/markers.h"
#include "platform/bytes.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo::jpeg {
namespace {

struct SaveRequest {
  const BITMAPINFOHEADER& header;
  int32_t format;
  uint32_t flags;
  FrameRows<const uint8_t> frame{};
  FrameRows<const uint8_t> replacement{};
  ColourChoice choice{};
};

// Both formats pack a pixel into 16 bits but carry three channels, so they count as 24 bits when
// the coding is chosen and as 16 when the rows are measured.
bool isYuv(const BITMAPINFOHEADER& header) {
  return header.biCompression == fourCC("YUY2") || header.biCompression == fourCC("UYVY");
}

bool forcesPlainKernels(int32_t format) { return format >= FMT_JPEG_444_171 && format <= FMT_JPEG_422_173; }

bool writesJfif(int32_t format) {
  return format == FMT_JPEG_444 || format == FMT_JPEG_411 || format == FMT_JPEG_422 || forcesPlainKernels(format);
}

// An inch is 0.0254 metres, hence 254 / 10000, and the 5000 rounds to the nearest. 3780 gives
// 965120 / 10000 = 96. A negative density becomes 0, and 64 bits keep a large one from
// overflowing.
uint32_t toDotsPerInch(int32_t pixelsPerMetre) {
  return static_cast<uint32_t>((int64_t{std::max(pixelsPerMetre, 0)} * 254 + 5000) / 10000);
}

int32_t chooseCoding(SaveRequest& request, int32_t quality) {
  const BITMAPINFOHEADER& header = request.header;
  const uint32_t bits = isYuv(header) ? 24 : header.biBitCount;
  // Lossless coding turns down packed YUV, and lossy coding turns down 16 bits. A YUV header
  // passes the second test because it counts as 24.
  if (quality == FLT_QUALITY_LOSSLESS ? isYuv(header) : bits == 16) return ERR_BAD_QUALITY;
  if (bits != 8 && bits != 12 && bits != 16 && bits != 24 && bits != 32) return ERR_INVALID_BITS;
  const auto height = static_cast<uint32_t>(std::abs(int64_t{header.biHeight}));
  if (const int32_t code = jpgSelectColourMode(request.format, bits, quality, height, request.choice)) return code;
  // A CMP header has no way to say that the samples are deeper than eight bits.
  return bits == 12 && !writesJfif(request.format) ? ERR_INVALID_BITS : 0;
}

int32_t locateRows(SaveRequest& request, const void* bits, const void* extraBits, int32_t extraLines) {
  const BITMAPINFOHEADER& header = request.header;
  const int64_t height = std::abs(int64_t{header.biHeight});
  const auto layout = imageLayout(header.biWidth, height, isYuv(header) ? 16 : header.biBitCount);
  if (!layout || layout->size == 0 || header.biWidth > int64_t{kLargestSide} || height > kLargestSide) {
    return ERR_BAD_DIMENSIONS;
  }
  const bool video = isYuv(header) || header.biCompression == fourCC("VGRY");
  // With a positive height, ordinary bitmaps lie bottom-up and the video formats top-down. A
  // negative height turns either round.
  request.frame = {static_cast<const uint8_t*>(bits), layout->stride, static_cast<uint32_t>(height),
                   (header.biHeight > 0) != video};
  // These rows lie top-down with the frame's stride, and writeStream takes them in place of the
  // picture's first rows.
  if (extraBits && extraLines > 0) {
    request.replacement = {static_cast<const uint8_t*>(extraBits), layout->stride, static_cast<uint32_t>(extraLines)};
  }
  return 0;
}

// Only these can a reader supply for itself. With them it would decode a 12-bit stream to wrong pixels.
bool usesStandardTables(const SaveRequest& request) {
  return !isLosslessMode(request.choice.mode) && (isYuv(request.header) || request.header.biBitCount != 12);
}

JpegCodecState makeState(const SaveRequest& request, uint32_t fieldFlags) {
  const BITMAPINFOHEADER& header = request.header;
  JpegCodecState state = jpgInitState(request.choice.mode);
  // An assignment, so it has to come before the flags that are added below.
  state.flags = fieldFlags;
  if (request.flags & FLT_SAVE_FRAME_MODE) state.flags |= JPGF_FRAME_MODE;
  // Where a reader could not supply the tables, the wish to leave them out is passed over without
  // an error.
  if ((request.flags & FLT_SAVE_NO_DHT) && usesStandardTables(request)) state.flags |= JPGF_NO_DHT;
  if (request.flags & FLT_SAVE_NO_APP) state.flags |= JPGF_NO_APP;
  if (isLosslessMode(request.choice.mode)) state.flags |= JPGF_LOSSLESS;
  if (forcesPlainKernels(request.format)) state.flags |= JPGF_PLAIN_KERNELS;
  if (request.format == FMT_CMW) state.flags |= JPGF_NO_CMP_HEADER;
  state.frameBit = (request.flags & FLT_SAVE_FRAME_BIT) != 0;
  state.jfif = writesJfif(request.format);
  state.quality = request.choice.qualityFactor;

  state.fieldCoded = request.choice.oneField;
  // A stream of both fields keeps the full height. A single field is rounded up, so 5 rows give
  // two fields of 3.
  const bool halved = state.fieldCoded || fieldFlags == JPGF_FIELD_FIRST || fieldFlags == JPGF_FIELD_SECOND;
  state.width = header.biWidth;
  state.fullHeight = request.frame.height;
  state.height = halved ? (state.fullHeight + 1) / 2 : state.fullHeight;
  state.resolutionUnit = ResolutionUnit::inch;
  state.xDensity = toDotsPerInch(header.biXPelsPerMeter);
  state.yDensity = toDotsPerInch(header.biYPelsPerMeter);

  if (isYuv(header)) {
    state.colourFormat = header.biCompression == fourCC("YUY2") ? JPG_FORMAT_YUY2 : JPG_FORMAT_UYVY;
  } else if (header.biBitCount == 32) {
    state.channelPad = {0, 0, 8};
  } else if (header.biBitCount == 12) {
    state.channelBits = {12};
  }
  return state;
}

// The field written first holds rows 1, 3, 5 of the picture, counted from 0, and the second holds
// 0, 2, 4. The loader puts them back by the same rule.
uint32_t rowModeOf(const JpegCodecState& state) {
  switch (state.fieldFlags()) {
    case JPGF_BOTH_FIELDS: return FLT_ROWS_BOTH_FIELDS;
    case JPGF_FIELD_FIRST: return FLT_ROWS_EVERY_SECOND | FLT_ROWS_FROM_SECOND;
    case JPGF_FIELD_SECOND: return FLT_ROWS_EVERY_SECOND;
    default: return state.fieldCoded ? FLT_ROWS_EVERY_SECOND : 0;
  }
}

// Pads the stream to a multiple of eight bytes, and tells its "AVI1" segment both sizes.
int32_t completeAvi1(std::span<uint8_t> buffer, uint32_t avi1Position, uint32_t& size) {
  // Rounded in 64 bits, so that a size near the 32-bit limit cannot wrap to a small one. 1003
  // bytes become 1008, with five bytes of 0xFF as padding.
  const auto padded = roundUp<uint64_t>(size, 8);
  if (padded > buffer.size()) return ERR_FILE_WRITE;
  std::fill_n(buffer.begin() + size, padded - size, kMarkerPrefix);
  // The unpadded size is stored before `size` takes the padded value.
  storeBig<uint32_t>(&buffer[avi1Position + kAvi1UnpaddedSize], size);
  size = static_cast<uint32_t>(padded);
  storeBig<uint32_t>(&buffer[avi1Position + kAvi1FieldSize], size);
  return 0;
}

// Writes one stream at the start of `buffer`, and moves `buffer` past it.
int32_t writeStream(const SaveRequest& request, uint32_t fieldFlags, std::span<uint8_t>& buffer) {
  JpegCodecState state = makeState(request, fieldFlags);
  state.output.destination = jpgMemoryDestination(buffer);
  // With 5 rows the odd field asks for 1, 3 and 5, and 5 becomes 3. In a picture of one row, 1
  // becomes 0, because the step back is limited to y itself.
  const auto rows = jpgSetupRowPointers(state.height, rowModeOf(state), [&](uint32_t y) {
    // The odd rows of an odd height are one short, and repeat their last.
    if (y >= request.frame.height) y -= std::min(y, 2u);
    return y < request.replacement.height ? request.replacement.row(y) : request.frame.row(y);
  });
  int32_t code = jpgStartCompress(state);
  for (Area next; code == 0 && next != kNoArea;) code = jpgWriteRows(state, rows, next);
  uint32_t size = state.output.bytesWritten;
  if (code == 0 && state.avi1Position < size) code = completeAvi1(buffer, state.avi1Position, size);
  // Lack of room gives the same code whether the coder or the padding ran into it.
  if (code != 0) return code == ERR_NO_BUFFER_SPACE ? ERR_FILE_WRITE : code;
  buffer = buffer.subspan(size);
  return 0;
}

// When the chosen mode codes one field, there is one stream even if two fields were asked for.
// FMT_CMP and FMT_CMP_20 carry both fields in one stream, the other formats in two.
int32_t writeFrame(const SaveRequest& request, std::span<uint8_t>& buffer) {
  if (!(request.flags & FLT_SAVE_TWO_FIELDS) || request.choice.oneField) return writeStream(request, 0, buffer);
  if (request.format == FMT_CMP || request.format == FMT_CMP_20) return writeStream(request, JPGF_BOTH_FIELDS, buffer);
  if (const int32_t code = writeStream(request, JPGF_FIELD_FIRST, buffer)) return code;
  return writeStream(request, JPGF_FIELD_SECOND, buffer);
}

}  // namespace
}  // namespace vexo::jpeg

int32_t WINAPI vexo::fltSaveBufferCMP(const void* bits, const BITMAPINFOHEADER* header, void* dest, uint32_t* destSize,
                                      int32_t quality, uint32_t flags, int32_t format, const void* extraBits,
                                      int32_t extraLines) {
  if (!bits || !header || !dest || !destSize) return ERR_INVALID_PARAMETER;
  jpeg::SaveRequest request{*header, format, flags};
  if (const int32_t code = chooseCoding(request, quality)) return code;
  if (const int32_t code = locateRows(request, bits, extraBits, extraLines)) return code;
  return guarded([&] {
    // On entry *destSize is the room in `dest`, and the part left over is taken off at the end:
    // 100000 bytes with 37000 unused become 63000. After an error it keeps the caller's value.
    std::span<uint8_t> unused(static_cast<uint8_t*>(dest), *destSize);
    if (const int32_t code = writeFrame(request, unused)) return code;
    *destSize -= static_cast<uint32_t>(unused.size());
    return SUCCESS;
  });
}
