// The marker segments of the JPEG streams that the codec writes, and of an extended CMP stream.
#pragma once

#include "jpeg/codec_state.h"
#include "jpeg/markers.h"

namespace vexo::jpeg {

// What the segments before a scan say.
struct StreamHeader {
  PerComponent<QuantTable> quant{};  // scaled
  PerComponent<HuffmanTable> dc, ac;
  uint32_t frameWidth = 0, frameHeight = 0;
  Scan scan;
};

// SOI and every segment that precedes SOF. With EOI after them they are a tables-only stream.
int32_t jpgWriteFileHeader(JpegCodecState& state, const StreamHeader& header, bool withEoi);

// The file header, or SOI alone when not `full`; then SOF and SOS.
int32_t jpgWriteFrameStart(JpegCodecState& state, const StreamHeader& header, bool full);

// DHT and SOS of a later scan.
int32_t writeScanStart(JpegCodecState& state, const StreamHeader& header);

int32_t jpgWriteCmpTables(JpegCodecState& state, const StreamHeader& header);

}  // namespace vexo::jpeg
