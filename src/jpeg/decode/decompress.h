// The decompression pipeline: a stream from the state's source in, the caller's rows out.
#pragma once

#include <span>

#include "jpeg/codec_state.h"

namespace vexo::jpeg {

// Only describes the image in the state.
int32_t jpgStartDecompress(JpegCodecState& state);

// Describes the image, settles the pixel layout and gets ready to decode. Nothing is yet allocated by the image's
// size, so the caller can still refuse it. The state must not move from here on.
int32_t jpgReadHeader(JpegCodecState& state);

// Decodes the next row of MCUs. `rows` has an entry for each row of the image, null for one that is not wanted; the
// pixels within the state's crop go to their own columns. `written` tells which they were. It is empty while a
// progressive image only gathers coefficients, and kNoArea when the image is complete. `skip` writes none.
//
// A progressive image is written after its last scan, and as the state's scanCount asks: N above 1 also after each of
// the first N - 1 scans, -2 after every scan, and another negative value after the first scans of DC and of luma.
//
// After ERR_RESYNC_NEEDED the caller may call again: decoding goes on at the next restart marker, and what was lost
// becomes a chequered pattern. Any other failure ends the decompression.
int32_t jpgReadRows(JpegCodecState& state, std::span<uint8_t* const> rows, Area& written, bool skip = false);

// In MCUs of the current scan, which are pixels when it is lossless.
struct IntervalStart {
  uint32_t column = 0;
  uint32_t rowsAbove = 0;  // 0 when it lies in the row that is being decoded

  bool operator==(const IntervalStart&) const = default;
};

// After ERR_RESYNC_NEEDED: where the damaged restart interval began. Pixels from there on may be wrong, although they
// have been written.
IntervalStart jpgCountIntervalRows(const JpegCodecState& state);

}  // namespace vexo::jpeg
