// Walks a stream's marker segments, past the kinds of litter that real writers leave between them.
#pragma once

#include "jpeg/decode/segment_parsers.h"

namespace vexo::jpeg {

// From the first byte of a JPEG stream to its first scan's data, or to an EOI.
int32_t jpgReadMarkers(JpegCodecState& state, Headers& headers);

// The same for the table segments of an extended CMP stream, which allow fewer markers and no litter.
int32_t jpgReadTableSegments(JpegCodecState& state, Headers& headers);

// The segments that lie within `budget` bytes from a position, up to any EOI.
int32_t jpgReadMarkersBounded(JpegCodecState& state, Headers& headers, uint32_t position, uint32_t budget,
                              bool& tablesSeen);

// Reads the length and the body that follow a marker, if it has any.
int32_t readSegment(InputStream& in, uint8_t code, Headers& headers);

// The code after a 0xFF and any fill bytes, or kEndOfInput.
int32_t readMarkerCode(InputStream& in);

}  // namespace vexo::jpeg
