// The comments and tags that the calling thread has made ready for its next saves.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/windows_types.h"

namespace vexo {

inline constexpr uint32_t COMMENT_SLOTS = 245;

struct Comment {
  uint8_t* data;
  uint32_t length;
};

// Null data empties the slot. Both give a length, or a code; the second copies as much as fits.
int32_t WINAPI fmtSetComment(uint32_t index, const uint8_t* data, uint32_t length);
int32_t WINAPI fmtGetComment(uint32_t index, uint8_t* buffer, uint32_t size);

// The list has the newest tag first. The type is one of the field types of TIFF 6.0.
struct TagNode {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  void* data;
  TagNode* next;
  TagNode* prev;
};

// The bytes of `count` values: none for an unknown type, and nothing when a result could not express them.
std::optional<int32_t> tagBytes(uint16_t type, uint32_t count);

// Tag 0 deletes all tags, and type 0 the one.
int32_t WINAPI fmtSetTag(uint16_t tag, uint16_t type, uint32_t count, const void* data);

// Gives the size of the data, for which the buffer must have room; 0 for a tag that is absent. Any pointer may be null.
int32_t WINAPI fmtGetTag(uint16_t tag, uint16_t* type, uint32_t* count, void* buffer);

void freeTagList(TagNode*& list);

}  // namespace vexo
