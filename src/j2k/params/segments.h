// The parameter tree as the marker segments of T.800 Annex A, and back.
#pragma once

#include <cstdint>
#include <span>

#include "j2k/markers.h"
#include "j2k/params/database.h"

namespace vexo::j2k {

// The bits of Scod, and the layouts of the bytes that hold two fields.
inline constexpr int kScodPrecincts = 1, kScodSop = 2, kScodEph = 4, kScodAnchorColumn = 8, kScodAnchorRow = 16;
inline constexpr int kSsizSigned = 0x80;
inline constexpr int kGuardBitsShift = 5;
inline constexpr int kExponentShift = 3;
inline constexpr int kPrecinctHeightShift = 4;
inline constexpr int kStlmTileBytesShift = 4, kStlmWideLengths = 0x40;
inline constexpr int kRegistrationUnit = 65536;

// Writes the segments of the main header or of a tile-part's header, without those that would only repeat what a
// decoder inherits, and gives their size. A value that is missing or out of range fails `output` with ERR_J2K_OPTIONS.
int64_t j2kParamWriteSegments(J2kParamTree& tree, J2kOutput& output, int tile, int tilePart);

// Enters a tile-part that has been written into the main header's TLM segment, if there is one. ERR_J2K_OPTIONS when
// the segment has no entry left or its fields are too small.
int32_t j2kRecordTilePart(J2kParamTree& tree, J2kOutput& output, int entry, int tile, int64_t length);

// Whether a TLM segment still has entries that no tile-part has filled.
bool j2kTilePartsMissing(J2kParamTree& tree);

// Whether j2kParamReadSegment knows the marker.
bool j2kIsParamMarker(uint16_t marker);

// Stores the fields of a segment in the first cluster that takes it. False when there is none: the segment is
// malformed, out of range, out of place or a repeat. What was stored before the refusal stays.
bool j2kParamReadSegment(J2kParamTree& tree, uint16_t marker, std::span<const uint8_t> fields, int tile, int tilePart);

}  // namespace vexo::j2k
