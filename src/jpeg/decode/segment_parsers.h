// The bodies of the marker segments that the decoder understands. A parser that refuses a body leaves the frame and
// the scan as they were.
#pragma once

#include <optional>
#include <vector>

#include "jpeg/codec_state.h"
#include "jpeg/markers.h"

namespace vexo::jpeg {

inline constexpr uint32_t kTableSlots = 4;

struct FrameComponent {
  std::optional<uint8_t> id;  // a CMP stream need not give one
  uint8_t quantTableId = 0, dcTableId = 0, acTableId = 0;
  uint64_t completeCoefficients = 0;  // by zigzag position
};

// What the segments so far have said, beyond what goes into the state.
struct Headers {
  std::array<std::optional<QuantTable>, kTableSlots> quant;
  std::array<std::optional<HuffmanTable>, kTableSlots> dc, ac;
  PerComponent<FrameComponent> components;
  Scan scan;                     // of no components until the first SOS
  bool lastScan = true;          // the image is complete after it
  bool outputAfterScan = true;   // pixels are wanted after it
  std::vector<uint8_t> segment;  // the body that the parsers read
};

int32_t jpgReadSof(JpegCodecState& state, Headers& headers, uint8_t code);
int32_t jpgReadSos(JpegCodecState& state, Headers& headers);
int32_t jpgReadDqt(Headers& headers);

// A table that a marker has cut short moves the input back to that marker.
int32_t jpgReadDht(JpegCodecState& state, Headers& headers);

// DRI and DNL.
int32_t jpgReadSegmentWord(const Headers& headers, uint32_t& value);

void jpgReadAppSegment(JpegCodecState& state, const Headers& headers, uint8_t code);

// Puts the Huffman tables of T.81 Annex K in slots 0 and 1.
void jpgInstallDefaultDht(Headers& headers);

}  // namespace vexo::jpeg
