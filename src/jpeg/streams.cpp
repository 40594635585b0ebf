/*
 * Moves bytes between the codec and callbacks that lend windows of memory, masking output as it is
 * handed back and unmasking input as it arrives. A position is winBase + winPos, and winPos never
 * passes the window's end. Output goes through exchangeWindow() and input through fetchWindow(),
 * both of which ask for kOnward when the position simply continues. Written bytes reach the
 * destination only when their window is exchanged, so a writer has to finish with
 * jpgFinishOutput() or a seek.
 */
#include "jpeg/streams.h"

#include <algorithm>

#include "platform/bytes.h"
#include "platform/result.h"

namespace vexo::jpeg {
namespace {

constexpr uint32_t kLargestInputWindow = 65534;

// A gap this small is read through, which a source that cannot seek can follow.
constexpr uint32_t kLongestSequentialSkip = 512;

void exchangeWindow(OutputStream& out, uint32_t position) {
  const uint32_t committed = out.winPos;
  const uint32_t end = jpgStreamPosition(out);
  // The mask depends on the stream position, so it must be applied before winBase changes and
  // while the window is still held.
  jpgMaskBytes(out.window.first(committed), out.winBase, out.mask);
  // A seek with nothing committed does not count as output, and going back to patch earlier bytes
  // does not lower the total.
  if (committed > 0) out.bytesWritten = std::max(out.bytesWritten, end);
  out.window = {};
  out.winBase = position;
  out.winPos = 0;
  if (out.status == 0) out.status = out.destination(committed, position == end ? kOnward : position, out.window);
  if (out.status != 0) out.window = {};
}

void unmaskWindow(InputStream& in) {
  // A window that ends before the mask begins is used where it lies. Any other is copied, as the
  // source's memory is read-only.
  if (uint64_t{in.winBase} + in.window.size() <= in.mask.start) return;
  in.unmasked.assign(in.window.begin(), in.window.end());
  jpgMaskBytes(in.unmasked, in.winBase, in.mask);
  in.window = in.unmasked;
}

void fetchWindow(InputStream& in, uint32_t position) {
  const bool onward = position == in.sourcePosition;
  in.window = {};
  in.winBase = position;
  in.winPos = 0;
  // After the last window, reading onward yields nothing more, but a seek elsewhere may ask the
  // source again.
  if (in.status != 0 || (onward && in.ended)) return;
  in.ended = false;
  in.status = in.source(onward ? kOnward : position, kLargestInputWindow, in.window, in.ended);
  if (in.status != 0) in.window = {};
  in.sourcePosition = position + static_cast<uint32_t>(in.window.size());
  unmaskWindow(in);
}

}  // namespace

void jpgMaskBytes(std::span<uint8_t> bytes, uint32_t position, MaskRange range) {
  // The quotient is 0x0101010101010101, so the product repeats the mask in all eight bytes and
  // byte order does not matter.
  constexpr uint64_t kMaskWord = kCmpPayloadMask * (UINT64_MAX / UINT8_MAX);
  // Limits a stream position to these bytes and makes it an index. For 50 bytes at position 100, a
  // range of 10 from 120 gives 20 to 30. The 64-bit sums keep a length of kOnward from wrapping.
  const auto indexOf = [&](uint64_t streamPosition) {
    return static_cast<size_t>(std::clamp<uint64_t>(streamPosition, position, position + uint64_t{bytes.size()}) -
                               position);
  };
  size_t i = indexOf(range.start);
  const size_t end = indexOf(uint64_t{range.start} + range.length);
  for (; i + sizeof kMaskWord <= end; i += sizeof kMaskWord) {
    storeLittle<uint64_t>(&bytes[i], loadLittle<uint64_t>(&bytes[i]) ^ kMaskWord);
  }
  for (; i < end; ++i) bytes[i] ^= kCmpPayloadMask;
}

Destination jpgMemoryDestination(std::span<uint8_t> buffer) {
  return [buffer, cursor = size_t{0}](uint32_t committed, uint32_t position, std::span<uint8_t>& window) mutable {
    // `cursor` is the start of the last window, so going onward adds what was committed there.
    cursor = position == kOnward ? cursor + committed : position;
    // A cursor exactly at the end is no error: it lends an empty window, which means no more
    // space.
    if (cursor > buffer.size()) return ERR_FILE_WRITE;
    window = buffer.subspan(cursor);
    return 0;
  };
}

std::span<uint8_t> jpgStreamWindow(OutputStream& out, uint32_t committed) {
  if (out.status == 0 && committed > out.window.size() - out.winPos) out.status = ERR_BAD_WINDOW_REQUEST;
  if (out.status != 0) return {};
  out.winPos += committed;
  // This also fetches the first window, since a new stream has an empty one with winPos at 0.
  if (out.winPos == out.window.size()) jpgFinishOutput(out);
  return out.window.subspan(out.winPos);
}

int32_t jpgWriteBytes(OutputStream& out, std::span<const uint8_t> bytes) {
  for (std::span<uint8_t> room = jpgStreamWindow(out, 0); !bytes.empty() && out.status == 0;) {
    if (room.empty()) return out.status = ERR_NO_BUFFER_SPACE;
    const size_t count = std::min(room.size(), bytes.size());
    std::copy_n(bytes.begin(), count, room.begin());
    bytes = bytes.subspan(count);
    room = jpgStreamWindow(out, static_cast<uint32_t>(count));
  }
  return out.status;
}

int32_t jpgSeekOutput(OutputStream& out, uint32_t position) {
  exchangeWindow(out, position);
  return out.status;
}

Source jpgMemorySource(std::span<const uint8_t> buffer) {
  return [buffer, cursor = size_t{0}](uint32_t position, uint32_t wanted, std::span<const uint8_t>& window,
                                      bool& /*ended*/) mutable {
    // A position past the end is limited to it, so the window comes out empty and ends the input.
    if (position != kOnward) cursor = std::min<size_t>(position, buffer.size());
    window = buffer.subspan(cursor, std::min<size_t>(wanted, buffer.size() - cursor));
    cursor += window.size();
    return 0;
  };
}

void jpgSetMaskRange(InputStream& in, MaskRange range) {
  if (in.window.data() == in.unmasked.data()) {
    // Exclusive or undoes itself, so the first call restores the stored bytes and the second
    // unmasks them by the new range.
    jpgMaskBytes(in.unmasked, in.winBase, in.mask);
    jpgMaskBytes(in.unmasked, in.winBase, range);
    in.mask = range;
  } else {
    in.mask = range;
    unmaskWindow(in);
  }
}

void jpgSeekInput(InputStream& in, uint32_t position) {
  // The position just past the window counts as inside, and the next read then fetches onward.
  const auto inWindow = [&] { return position >= in.winBase && position - in.winBase <= in.window.size(); };
  // With the source at 1000, a seek to 1300 reads on through the gap, while one to 1600 asks for
  // the position directly.
  while (!inWindow() && position > in.sourcePosition && position - in.sourcePosition <= kLongestSequentialSkip) {
    fetchWindow(in, in.sourcePosition);
    if (in.window.empty()) break;
  }
  if (!inWindow()) fetchWindow(in, position);
  in.winPos = position - in.winBase;
}

void jpgSkipInput(InputStream& in, int32_t delta) {
  // The upper limit keeps a position from being mistaken for kOnward.
  jpgSeekInput(in, static_cast<uint32_t>(std::clamp<int64_t>(int64_t{jpgStreamPosition(in)} + delta, 0, kOnward - 1)));
}

std::span<const uint8_t> jpgInputWindow(InputStream& in) {
  if (in.winPos == in.window.size()) fetchWindow(in, jpgStreamPosition(in));
  return in.window.subspan(in.winPos);
}

int32_t jpgReadBytes(InputStream& in, std::span<uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::span<const uint8_t> window = jpgInputWindow(in);
    // Bytes copied before the input ended stay consumed.
    if (window.empty()) return in.status != 0 ? in.status : ERR_NO_BUFFER_SPACE;
    const size_t count = std::min(window.size(), bytes.size());
    std::copy_n(window.begin(), count, bytes.begin());
    in.winPos += static_cast<uint32_t>(count);
    bytes = bytes.subspan(count);
  }
  return 0;
}

int32_t readByte(InputStream& in) {
  const std::span<const uint8_t> window = jpgInputWindow(in);
  // A source's failure looks the same as the end here; `status` tells them apart.
  if (window.empty()) return kEndOfInput;
  ++in.winPos;
  return window[0];
}

}  // namespace vexo::jpeg
