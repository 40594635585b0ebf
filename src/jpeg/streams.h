// The codec sees its stream only through windows of memory that a callback lends it. The windows also apply and
// remove the CMP payload mask, so everything above them deals in plain bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vexo::jpeg {

// In place of a position: right after the last window. In place of a length: to the end of the stream.
inline constexpr uint32_t kOnward = UINT32_MAX;

// The payload of a CMP stream is combined with this by exclusive or. Stored files depend on it.
inline constexpr uint8_t kCmpPayloadMask = 0xA7;

struct MaskRange {
  uint32_t start = kOnward;
  uint32_t length = kOnward;
};

// Applies the mask, or removes it, where bytes that begin at a stream position lie in the range.
void jpgMaskBytes(std::span<uint8_t> bytes, uint32_t position, MaskRange range);

// Takes back the last window, of which `committed` bytes were written, and lends one that starts at `position`. An
// empty window means that there is no more space.
using Destination = std::function<int32_t(uint32_t committed, uint32_t position, std::span<uint8_t>& window)>;

Destination jpgMemoryDestination(std::span<uint8_t> buffer);

// The first failure stays in `status`, and nothing is written after it, so a writer may ask once at its end.
struct OutputStream {
  Destination destination;
  MaskRange mask;
  int32_t status = 0;
  uint32_t bytesWritten = 0;  // the highest position that was handed back
  uint32_t winBase = 0;
  std::span<uint8_t> window;
  uint32_t winPos = 0;
};

inline uint32_t jpgStreamPosition(const OutputStream& out) { return out.winBase + out.winPos; }

// Counts bytes that were written in place, and gives the room after them: a new window when this one is full.
std::span<uint8_t> jpgStreamWindow(OutputStream& out, uint32_t committed);

int32_t jpgWriteBytes(OutputStream& out, std::span<const uint8_t> bytes);

// Hands the window back. Writing goes on at `position`, which may lie before or after what has been written.
int32_t jpgSeekOutput(OutputStream& out, uint32_t position);

inline int32_t jpgFinishOutput(OutputStream& out) { return jpgSeekOutput(out, jpgStreamPosition(out)); }

// Lends at most `wanted` bytes from `position` on. An empty window ends the input, as does setting `ended` for the
// last.
using Source =
    std::function<int32_t(uint32_t position, uint32_t wanted, std::span<const uint8_t>& window, bool& ended)>;

Source jpgMemorySource(std::span<const uint8_t> buffer);

// A source's own failure stays in `status` and ends the input.
struct InputStream {
  Source source;
  MaskRange mask;
  int32_t status = 0;
  bool ended = false;  // the source has said that this window is its last
  uint32_t winBase = 0;
  std::span<const uint8_t> window;
  uint32_t winPos = 0;
  uint32_t sourcePosition = 0;    // where the source's next window would start
  std::vector<uint8_t> unmasked;  // stands in for a window that lies in the mask range
};

inline uint32_t jpgStreamPosition(const InputStream& in) { return in.winBase + in.winPos; }

void jpgSetMaskRange(InputStream& in, MaskRange range);
void jpgSeekInput(InputStream& in, uint32_t position);
void jpgSkipInput(InputStream& in, int32_t delta);

// The bytes at the current position, without consuming them. Empty at the end of the input.
std::span<const uint8_t> jpgInputWindow(InputStream& in);

// ERR_NO_BUFFER_SPACE when the input ends first.
int32_t jpgReadBytes(InputStream& in, std::span<uint8_t> bytes);

// The next byte, or kEndOfInput.
inline constexpr int32_t kEndOfInput = -1;
int32_t readByte(InputStream& in);

}  // namespace vexo::jpeg
