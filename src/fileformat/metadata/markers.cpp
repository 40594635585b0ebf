/*
 * Keeps marker segments back to back in one growing block, as a JPEG file holds them, with no
 * index of where each starts. Copies and additions at the end write to the block directly.
 * Counting, lookup, removal and insertion at a position walk it from the start through rebuild,
 * which parses a marker, asks a decision for it and copies what stays to a second collection. The
 * two are swapped only when the walk succeeds, so a failed walk leaves the caller's markers as
 * they were.
 */
#include "fileformat/metadata/markers.h"

#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <utility>

#include "kernel/base/memory.h"
#include "platform/bytes.h"
#include "platform/guard.h"

namespace vexo {
namespace {

using ByteSpan = std::span<const uint8_t>;

constexpr uint8_t kMarkerLead = 0xFF;
constexpr uint32_t kFirstBareCode = 0xD0;  // RST0
constexpr uint32_t kLastBareCode = 0xD9;   // EOI
constexpr uint32_t kCodeBytes = 2;
constexpr uint32_t kLengthBytes = 2;

struct Marker {
  uint32_t code;
  ByteSpan data;
};

// In JPEG data 0xFF followed by 0 or by another 0xFF does not begin a marker, so both values are
// refused as codes.
bool isCode(uint32_t code) { return code > 0 && code < kMarkerLead; }
bool hasLength(uint32_t code) { return code < kFirstBareCode || code > kLastBareCode; }
bool isTagged(const MarkerCollection* markers) { return markers && markers->tag == MarkerCollection::kTag; }
bool isValid(const MarkerCollection* markers) { return isTagged(markers) && (markers->data || markers->size == 0); }

// Makes room for more bytes at the end, and tells where. Null leaves the collection as it was.
uint8_t* grow(MarkerCollection& markers, size_t bytes) {
  // The sum is taken in 64 bits so that it cannot wrap before the INT32_MAX test. The result is
  // the old end: with 10 bytes held and 6 asked for, size becomes 16 and the pointer is data + 10.
  const uint64_t size = uint64_t{markers.size} + bytes;
  void* block = size <= INT32_MAX ? imgGlobalRealloc(markers.data, static_cast<size_t>(size)) : nullptr;
  if (!block) return nullptr;
  markers.data = static_cast<uint8_t*>(block);
  return markers.data + std::exchange(markers.size, static_cast<uint32_t>(size));
}

int32_t appendBytes(MarkerCollection& markers, ByteSpan bytes) {
  if (bytes.empty()) return SUCCESS;
  uint8_t* end = grow(markers, bytes.size());
  if (!end) return ERR_NO_MEMORY;
  std::ranges::copy(bytes, end);
  return SUCCESS;
}

int32_t append(MarkerCollection& markers, Marker marker) {
  // The stored length counts its own two bytes: code 0xFE with 5 bytes of data is written as FF FE
  // 00 07 and the data, 9 bytes in all. For a bare code it stays 0, and data that came with the
  // code is not written.
  const size_t length = hasLength(marker.code) ? kLengthBytes + marker.data.size() : 0;
  uint8_t* end = grow(markers, kCodeBytes + length);
  if (!end) return ERR_NO_MEMORY;
  end[0] = kMarkerLead;
  end[1] = static_cast<uint8_t>(marker.code);
  if (length > 0) {
    storeBig<uint16_t>(end + kCodeBytes, static_cast<uint16_t>(length));
    std::ranges::copy(marker.data, end + kCodeBytes + kLengthBytes);
  }
  return SUCCESS;
}

std::optional<Marker> readMarker(ByteReader& reader) {
  const uint8_t lead = reader.byte();
  const uint32_t code = reader.byte();
  if (lead != kMarkerLead || !isCode(code)) return std::nullopt;
  if (!hasLength(code)) return Marker{code, {}};
  const uint32_t length = reader.big<uint16_t>();
  if (length < kLengthBytes) return std::nullopt;
  // A length that runs past the end is cut to what is left: 100 stored with 20 bytes remaining
  // gives 20 of data, and append then writes 22 as the length.
  return Marker{code, reader.take(std::min<size_t>(length - kLengthBytes, reader.remaining()))};
}

// Builds a collection by the MarkerAction that `decide(marker, result)` gives for each, and takes it over.
template <class Decide>
int32_t rebuild(MarkerCollection* markers, Decide decide) {
  if (!isValid(markers)) return ERR_INVALID_PARAMETER;
  MarkerCollection result;
  // Frees what result holds on the way out: the partial copy after a failure, or the caller's old
  // block after the swap. Until then the spans from readMarker, which point into the old block,
  // stay valid.
  const ScopeExit freeData([&] { imgGlobalFree(result.data); });
  for (ByteReader reader({markers->data, markers->size}); reader.remaining() >= kCodeBytes;) {
    const auto marker = readMarker(reader);
    if (!marker) return ERR_INVALID_PARAMETER;
    const int32_t action = decide(*marker, result);
    if (action < MARKER_KEEP) return action;
    const bool keepsThis = action == MARKER_KEEP || action == MARKER_KEEP_ALL;
    const bool keepsRest = action == MARKER_KEEP_ALL || action == MARKER_DROP_AND_KEEP_REST;
    if (keepsThis && append(result, *marker) != SUCCESS) return ERR_NO_MEMORY;
    // The rest is copied unparsed, so a malformed marker in it goes unnoticed here.
    if (keepsRest && appendBytes(result, reader.rest()) != SUCCESS) return ERR_NO_MEMORY;
    if (action != MARKER_KEEP && action != MARKER_DROP) break;
  }
  std::swap(*markers, result);
  return SUCCESS;
}

// The same with every marker kept but the one at `index`. ERR_MARKER_NOT_FOUND when there is none.
template <class Decide>
int32_t rebuildAt(MarkerCollection* markers, uint32_t index, Decide decide) {
  uint32_t seen = 0;
  const int32_t code = rebuild(markers, [&](Marker marker, MarkerCollection& result) -> int32_t {
    if (seen++ == index) return decide(marker, result);
    return MARKER_KEEP;
  });
  // A walk of two markers ends with seen at 2, so index 1 was found and index 2 was not.
  return code == SUCCESS && seen <= index ? ERR_MARKER_NOT_FOUND : code;
}

int32_t checkInsertion(const MarkerCollection* markers, uint32_t code, uint32_t length, const uint8_t* data) {
  if (!isValid(markers) || !isCode(code)) return ERR_INVALID_PARAMETER;
  if (length > MARKER_MAX_LENGTH) return ERR_MARKER_TOO_LONG;
  return data || length == 0 ? SUCCESS : ERR_INVALID_PARAMETER;
}

}  // namespace

int32_t WINAPI fmtCreateMarkers(MarkerCollection** out) {
  if (!out) return ERR_INVALID_PARAMETER;
  void* block = imgGlobalAlloc(sizeof(MarkerCollection));
  *out = block ? new (block) MarkerCollection : nullptr;
  return block ? SUCCESS : ERR_NO_MEMORY;
}

int32_t WINAPI fmtFreeMarkers(MarkerCollection* markers) {
  if (!isTagged(markers)) return ERR_INVALID_PARAMETER;
  imgGlobalFree(markers->data);
  imgGlobalFree(markers);
  return SUCCESS;
}

int32_t WINAPI fmtCopyMarkers(MarkerCollection** destination, const MarkerCollection* source) {
  if (!destination || (source && !isValid(source))) return ERR_INVALID_PARAMETER;
  *destination = nullptr;
  if (!source) return SUCCESS;
  int32_t code = fmtCreateMarkers(destination);
  if (code == SUCCESS) code = appendBytes(**destination, {source->data, source->size});
  if (code != SUCCESS) fmtFreeMarkers(std::exchange(*destination, nullptr));
  return code;
}

int32_t WINAPI fmtInsertMarker(uint32_t code, uint32_t length, const uint8_t* data, MarkerCollection* markers) {
  if (const int32_t result = checkInsertion(markers, code, length, data); result != SUCCESS) return result;
  return append(*markers, {code, {data, length}});
}

int32_t WINAPI fmtInsertMarkerAt(MarkerCollection* markers, uint32_t position, uint32_t code, uint32_t length,
                                 const uint8_t* data) {
  if (const int32_t result = checkInsertion(markers, code, length, data); result != SUCCESS) return result;
  const Marker added{code, {data, length}};
  // Position 1 in A B gives A, the new marker, B. A position equal to the count, such as 0 in an
  // empty collection, is not reached by the walk, and the marker is appended afterwards.
  const int32_t result = rebuildAt(markers, position, [&](Marker, MarkerCollection& rebuilt) -> int32_t {
    if (append(rebuilt, added) != SUCCESS) return ERR_NO_MEMORY;
    return MARKER_KEEP_ALL;
  });
  return result == ERR_MARKER_NOT_FOUND ? append(*markers, added) : result;
}

int32_t WINAPI fmtEnumMarkers(MarkerCollection* markers, uint32_t, MarkerCallback callback, UserData userData) {
  if (!callback) return ERR_INVALID_PARAMETER;
  // The callback's data points into the old block, which a successful walk frees, so it must copy
  // what it wants to keep.
  return rebuild(markers, [&](Marker marker, MarkerCollection& result) {
    const auto length = static_cast<uint32_t>(marker.data.size());
    return callback(marker.code, length, length > 0 ? marker.data.data() : nullptr, userData, fmtInsertMarker, &result);
  });
}

int32_t WINAPI fmtCountMarkers(MarkerCollection* markers, uint32_t* count) {
  if (!count) return ERR_INVALID_PARAMETER;
  *count = 0;
  return rebuild(markers, [&](Marker, MarkerCollection&) {
    ++*count;
    return MARKER_KEEP;
  });
}

int32_t WINAPI fmtDeleteMarkerAt(MarkerCollection* markers, uint32_t index) {
  if (!isValid(markers)) return ERR_MARKER_NOT_FOUND;
  uint32_t count = 0;
  // Walking to the end first makes a malformed marker after index fail the call; the deletion
  // alone would copy that part unread.
  if (const int32_t code = fmtCountMarkers(markers, &count); code != SUCCESS) return code;
  return rebuildAt(markers, index, [](Marker, MarkerCollection&) { return MARKER_DROP_AND_KEEP_REST; });
}

int32_t WINAPI fmtGetMarker(MarkerCollection* markers, uint32_t index, uint32_t* code, uint32_t* size,
                            uint8_t* buffer) {
  if (!size) return ERR_INVALID_PARAMETER;
  return rebuildAt(markers, index, [&](Marker marker, MarkerCollection&) -> int32_t {
    if (code) *code = marker.code;
    // When the buffer is too small, *code is already set but *size still holds the caller's room.
    if (buffer && marker.data.size() > *size) return ERR_BUFFER_FULL;
    if (buffer) std::ranges::copy(marker.data, buffer);
    *size = static_cast<uint32_t>(marker.data.size());
    return MARKER_KEEP_ALL;
  });
}

int32_t WINAPI fmtDeleteMarkers(MarkerCollection* markers, uint32_t code, int32_t count) {
  if (!isCode(code) || count < 0) return ERR_INVALID_PARAMETER;
  int32_t dropped = 0;
  return rebuild(markers, [&](Marker marker, MarkerCollection&) {
    if (marker.code != code) return MARKER_KEEP;
    // dropped is at least 1 here, so a count of 0 never matches and the walk goes on to the end.
    // Fewer matches than count, or none, is still SUCCESS.
    return ++dropped == count ? MARKER_DROP_AND_KEEP_REST : MARKER_DROP;
  });
}

}  // namespace vexo
