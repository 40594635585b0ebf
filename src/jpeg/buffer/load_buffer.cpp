/*
 * Decodes a JPEG or CMP stream from memory into the rows of the caller's frame. openStream reads
 * the header and checks it against the request, rowModeOf decides which frame rows the stream's
 * rows belong to, and decodeStream fills them. When the stream holds a single field, the rows
 * between come from a second stream behind it or are averaged from their neighbours, unless the
 * caller wants the first field alone.
 */
#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>

#include "jpeg/buffer/row_table.h"
#include "jpeg/buffer_codec.h"
#include "jpeg/cmp_format.h"
#include "jpeg/decode/decompress.h"
#include "jpeg/markers.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo::jpeg {
namespace {

constexpr uint32_t kRowModeBits = FLT_ROWS_EVERY_SECOND | FLT_ROWS_FROM_SECOND | FLT_ROWS_BOTH_FIELDS;

enum class StreamKind { jpeg, cmp, cmpFrame, foreign };

// `frame` counts rows from the top of the image whatever their order in memory, so the functions
// below need no case for bottom-up bitmaps.
struct LoadRequest {
  StreamKind kind;
  FrameRows<uint8_t> frame;
  uint32_t width;
  uint32_t bitsPerPixel;
  const CmpFrameDescriptor* descriptor;
  uint32_t flags;
};

// A negated CMP format asks for frame mode. Detection looks at the first two bytes, which the
// entry point has made sure of; "II" and "MM" are the byte-order marks of TIFF.
StreamKind kindOf(int32_t format, std::span<const uint8_t> source) {
  if (format == FMT_CMP || format == FMT_CMP_20 || format == FMT_CMW) return StreamKind::cmp;
  if (format == -FMT_CMP || format == -FMT_CMP_20) return StreamKind::cmpFrame;
  if (format != FLT_FORMAT_DETECT) return StreamKind::jpeg;
  if (mayBeginCmpHeader(source)) return StreamKind::cmp;
  const bool tiff = source[0] == source[1] && (source[0] == 'M' || source[0] == 'I');
  return tiff ? StreamKind::foreign : StreamKind::jpeg;
}

// Each sample becomes the mean of the two, rounded down.
void jpgAverageLines(uint8_t* row, const uint8_t* a, const uint8_t* b, size_t samples, uint32_t bits) {
  size_t i = 0;
  for (; bits == 8 && i + sizeof(__m128i) <= samples; i += sizeof(__m128i)) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // The instruction rounds up, so it is given complements. For 3 and 4 it averages 252 and 251
    // to 252, whose complement is 3, as in the loop below.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), ~_mm_avg_epu8(~first, ~second));
  }
  for (; i < samples; ++i) setSample(row, i, bits, (getSample(a, i, bits) + getSample(b, i, bits)) / 2);
}

// A row at the top or the bottom copies its one neighbour.
void fillMissingField(const LoadRequest& request, const JpegCodecState& state, uint32_t firstMissing) {
  // Rows past twice the field's height have no decoded neighbours. A field of 200 rows in a frame
  // of 480 is filled out to row 399.
  const uint32_t height = std::min(request.frame.height, 2 * state.height);
  const uint32_t channels = request.bitsPerPixel == 24 ? 3 : 1;
  for (uint32_t y = firstMissing; y < height && height > 1; y += 2) {
    // If row 5 of 6 is missing, both pointers go to row 4, and the mean of a row with itself is
    // that row.
    const uint8_t* above = request.frame.row(y > 0 ? y - 1 : y + 1);
    const uint8_t* below = request.frame.row(y + 1 < height ? y + 1 : y - 1);
    jpgAverageLines(request.frame.row(y), above, below, state.width * channels, request.bitsPerPixel / channels);
  }
}

int32_t openStream(const LoadRequest& request, std::span<const uint8_t> source, JpegCodecState& state) {
  state.input.source = jpgMemorySource(source);
  state.jfif = request.kind == StreamKind::jpeg;
  state.resolutionUnit = ResolutionUnit::unknown;
  state.fullHeight = request.frame.height;
  state.frameDescriptor = request.descriptor;
  if (request.kind == StreamKind::cmpFrame) state.flags |= JPGF_FRAME_MODE;
  if (request.bitsPerPixel == 16) state.flags |= JPGF_OUTPUT_16;
  if (request.flags & FLT_LOAD_ROW_PREDICTOR_RESET) state.flags |= JPGF_ROW_PREDICTOR_RESET;
  state.requireWholeScans = (request.flags & FLT_LOAD_WHOLE_SCANS) != 0;
  state.rgbUnlessTold = (request.flags & FLT_LOAD_RGB_UNLESS_TOLD) != 0;
  if (const int32_t code = jpgReadHeader(state)) return code;
  // A stream may be narrower than the frame but not wider, while its depth must match exactly.
  if (state.width > request.width) return ERR_BAD_DIMENSIONS;
  return request.bitsPerPixel == jpgBitsPerPixel(state.pixelLayout) ? 0 : ERR_INVALID_BITS;
}

// Both fields in one stream take precedence. Otherwise a stream counts as one field when it is
// marked so or fits in half the frame, such as 240 rows in 480 or 241 in 481.
uint32_t rowModeOf(const LoadRequest& request, const JpegCodecState& state) {
  uint32_t mode = request.flags & kRowModeBits;
  if (state.fieldFlags() == JPGF_BOTH_FIELDS || (mode & FLT_ROWS_BOTH_FIELDS)) return FLT_ROWS_BOTH_FIELDS;
  if (state.fieldCoded || state.has(JPGF_BOTH_FIELDS) || state.height <= (request.frame.height + 1) / 2) {
    mode |= FLT_ROWS_EVERY_SECOND;
  }
  return state.has(JPGF_FIELD_FIRST) ? mode | FLT_ROWS_FROM_SECOND : mode;
}

// A field may reach one row past an odd height. That row is dropped.
int32_t decodeStream(const LoadRequest& request, JpegCodecState& state, uint32_t rowMode) {
  const FrameRows<uint8_t>& frame = request.frame;
  // In a frame of 5 rows a field may have 3. If it starts at the second row, its last would be row
  // 5, for which the table holds null.
  if (state.height > (rowMode & FLT_ROWS_EVERY_SECOND ? (frame.height + 1) / 2 : frame.height)) {
    return ERR_BAD_DIMENSIONS;
  }
  const auto rows = jpgSetupRowPointers(state.height, rowMode, [&](uint32_t y) { return frame.row(y); });
  int32_t code = 0;
  for (Area written; code == 0 && written != kNoArea;) code = jpgReadRows(state, rows, written);
  return code;
}

// Writers may put any bytes before the second JPEG field's SOI.
int32_t loadSecondField(const LoadRequest& request, std::span<const uint8_t> source) {
  // The marker after SOI begins with 0xFF too, and asking for that third byte makes a chance match
  // less likely. If nothing is found, the bytes go to the header reader as they are.
  constexpr uint8_t kImageStart[] = {kMarkerPrefix, kSoi, kMarkerPrefix};
  const auto start = std::search(source.begin(), source.end(), std::begin(kImageStart), std::end(kImageStart));
  if (request.kind == StreamKind::jpeg && start != source.end()) {
    source = source.subspan(static_cast<size_t>(start - source.begin()));
  }
  JpegCodecState state;
  state.flags = JPGF_FRAME_MODE;
  if (const int32_t code = openStream(request, source, state)) return code;
  // The first field went to rows 1, 3, 5, so this one takes 0, 2, 4.
  return decodeStream(request, state, FLT_ROWS_EVERY_SECOND);
}

int32_t loadFrame(const LoadRequest& request, std::span<const uint8_t> source) {
  JpegCodecState state;
  if (const int32_t code = openStream(request, source, state)) return code;
  const uint32_t rowMode = rowModeOf(request, state);
  if (const int32_t code = decodeStream(request, state, rowMode)) return code;
  if ((request.flags & FLT_LOAD_FIRST_FIELD) || !(rowMode & FLT_ROWS_EVERY_SECOND)) return 0;
  if (state.fieldFlags() == JPGF_FIELD_FIRST) {
    // A stream length of zero means that none is known, and then the second field is looked for
    // where reading stopped. The cap is needed because a span cannot be cut beyond its end.
    const size_t firstSize = state.streamLength != 0 ? state.streamLength : jpgStreamPosition(state.input);
    return loadSecondField(request, source.subspan(std::min(firstSize, source.size())));
  }
  fillMissingField(request, state, rowMode & FLT_ROWS_FROM_SECOND ? 0 : 1);
  return 0;
}

}  // namespace
}  // namespace vexo::jpeg

int32_t WINAPI vexo::fltLoadBufferCMP(const void* source, uint32_t sourceSize, void* dest, int32_t format,
                                      int32_t width, int32_t height, int32_t bitsPerPixel,
                                      const CmpFrameDescriptor* descriptor, uint32_t flags) {
  using namespace jpeg;
  if (!source || !dest || sourceSize < 2) return ERR_INVALID_PARAMETER;
  if (bitsPerPixel <= 0) return ERR_INVALID_BITS;
  // Widened first, since the absolute value of the lowest 32-bit height does not fit in 32 bits.
  const int64_t rows = std::abs(int64_t{height});
  const auto layout = imageLayout(width, rows, bitsPerPixel);
  if (!layout || layout->size == 0) return ERR_BAD_DIMENSIONS;

  const std::span stream(static_cast<const uint8_t*>(source), sourceSize);
  const bool reversed = height < 0 || (flags & FLT_ROWS_REVERSED) != 0;
  const LoadRequest request{kindOf(format, stream),
                            {static_cast<uint8_t*>(dest), layout->stride, static_cast<uint32_t>(rows), reversed},
                            static_cast<uint32_t>(width),
                            static_cast<uint32_t>(bitsPerPixel),
                            descriptor,
                            flags};
  if (request.kind == StreamKind::foreign) return ERR_INVALID_FORMAT;
  return guarded([&] {
    const int32_t code = loadFrame(request, stream);
    return code == 0 ? SUCCESS : code;
  });
}
