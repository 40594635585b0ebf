// Collections of JPEG marker segments, kept in the form that they have in a file.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

// Both the record and its data are global blocks.
struct MarkerCollection {
  static constexpr uint32_t kTag = fourCC("VMRK");

  uint32_t tag = kTag;
  uint32_t size = 0;
  uint8_t* data = nullptr;
};

inline constexpr uint32_t MARKER_MAX_LENGTH = 65533;

int32_t WINAPI fmtCreateMarkers(MarkerCollection** out);
int32_t WINAPI fmtFreeMarkers(MarkerCollection* markers);

// A null source gives a null copy.
int32_t WINAPI fmtCopyMarkers(MarkerCollection** destination, const MarkerCollection* source);

// The code is 1 to 254. RST0 to RST7, SOI and EOI have no data. A position past the last marker appends.
int32_t WINAPI fmtInsertMarker(uint32_t code, uint32_t length, const uint8_t* data, MarkerCollection* markers);
int32_t WINAPI fmtInsertMarkerAt(MarkerCollection* markers, uint32_t position, uint32_t code, uint32_t length,
                                 const uint8_t* data);
using InsertMarkerFunction = decltype(&fmtInsertMarker);

// What an enumeration does with a marker and with those after it. Any other positive result drops them all. A result
// below 1 fails the enumeration, which then changes nothing.
enum MarkerAction : int32_t {
  MARKER_KEEP = 1,
  MARKER_KEEP_ALL = 2,
  MARKER_DROP = 5,
  MARKER_DROP_ALL = 6,
  MARKER_DROP_AND_KEEP_REST = 7,
};

// The callback may insert markers of its own into `result`, where they come before the one that it is shown.
using MarkerCallback = int32_t(WINAPI*)(uint32_t code, uint32_t length, const uint8_t* data, UserData,
                                        InsertMarkerFunction insert, MarkerCollection* result);

int32_t WINAPI fmtEnumMarkers(MarkerCollection* markers, uint32_t reserved, MarkerCallback callback, UserData userData);

// These enumerate, so they too mend the length of a last marker that is cut short.
int32_t WINAPI fmtCountMarkers(MarkerCollection* markers, uint32_t* count);
int32_t WINAPI fmtDeleteMarkerAt(MarkerCollection* markers, uint32_t index);

// *size holds the room in the buffer, if there is one, and receives the length of the data.
int32_t WINAPI fmtGetMarker(MarkerCollection* markers, uint32_t index, uint32_t* code, uint32_t* size, uint8_t* buffer);

// A count of 0 means all that have the code.
int32_t WINAPI fmtDeleteMarkers(MarkerCollection* markers, uint32_t code, int32_t count);

}  // namespace vexo
