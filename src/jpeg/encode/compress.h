// The compression pipeline: a filled state and the caller's rows in, a finished stream out.
#pragma once

#include <span>

#include "jpeg/codec_state.h"

namespace vexo::jpeg {

// Checks the state, settles tables and geometry, and writes the stream's header. The state must not move from here on.
int32_t jpgStartCompress(JpegCodecState& state);

// Codes one area of the image, for whose every row `rows` has an entry. `next` names the area that the following call
// will read, or is kNoArea when the stream is complete. Completion or a failure ends the compression.
int32_t jpgWriteRows(JpegCodecState& state, std::span<const uint8_t* const> rows, Area& next);

}  // namespace vexo::jpeg
