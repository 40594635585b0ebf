#include "fileformat/state/stores.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "fileformat/state/thread_state.h"
#include "kernel/base/memory.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

// Indexed by the type: BYTE, ASCII, SHORT, LONG and RATIONAL from 1, then their signed kin, FLOAT and DOUBLE.
constexpr uint8_t kValueBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

// A heap block of an even size, with at least one zero after the data.
uint8_t* paddedCopy(const void* data, size_t bytes) {
  auto* copy = static_cast<uint8_t*>(imgAllocZeroed(roundUp(bytes + 1, 2), 1));
  if (copy) std::copy_n(static_cast<const uint8_t*>(data), bytes, copy);
  return copy;
}

TagNode* findTag(TagNode* node, uint16_t tag) {
  while (node && node->tag != tag) node = node->next;
  return node;
}

void removeTag(TagNode*& list, TagNode* node) {
  if (!node) return;
  (node->prev ? node->prev->next : list) = node->next;
  if (node->next) node->next->prev = node->prev;
  imgFreeMemory(node->data);
  imgFreeMemory(node);
}

TagNode* prependTag(TagNode*& list, uint16_t tag) {
  auto* node = static_cast<TagNode*>(imgAllocMemory(sizeof(TagNode)));
  if (!node) return nullptr;
  *node = {.tag = tag, .next = list};
  if (list) list->prev = node;
  return list = node;
}

}  // namespace

int32_t WINAPI fmtSetComment(uint32_t index, const uint8_t* data, uint32_t length) {
  if (index >= COMMENT_SLOTS || length > INT32_MAX) return ERR_INVALID_PARAMETER;
  Comment& slot = fmtGetThreadState()->comments[index];
  uint8_t* copy = data ? paddedCopy(data, length) : nullptr;
  imgFreeMemory(slot.data);
  slot = {copy, copy ? length : 0};
  return data && !copy ? ERR_NO_MEMORY : static_cast<int32_t>(length);
}

int32_t WINAPI fmtGetComment(uint32_t index, uint8_t* buffer, uint32_t size) {
  if (index >= COMMENT_SLOTS) return ERR_INVALID_PARAMETER;
  const Comment& slot = fmtGetThreadState()->comments[index];
  if (buffer) std::copy_n(slot.data, std::min(slot.length, size), buffer);
  return static_cast<int32_t>(slot.length);
}

std::optional<int32_t> tagBytes(uint16_t type, uint32_t count) {
  const uint64_t bytes = type < std::size(kValueBytes) ? uint64_t{count} * kValueBytes[type] : 0;
  if (bytes > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(bytes);
}

void freeTagList(TagNode*& list) {
  while (list) removeTag(list, list);
}

int32_t WINAPI fmtSetTag(uint16_t tag, uint16_t type, uint32_t count, const void* data) {
  TagNode*& list = fmtGetThreadState()->tagList;
  TagNode* node = findTag(list, tag);
  if (tag == 0 || type == 0) {
    tag == 0 ? freeTagList(list) : removeTag(list, node);
    return SUCCESS;
  }
  const auto bytes = tagBytes(type, count);
  if (!data || !bytes) return ERR_INVALID_PARAMETER;
  if (!node) node = prependTag(list, tag);
  void* copy = node ? paddedCopy(data, *bytes) : nullptr;
  if (!copy) {
    removeTag(list, node);
    return ERR_NO_MEMORY;
  }
  imgFreeMemory(std::exchange(node->data, copy));
  node->type = type;
  node->count = count;
  return SUCCESS;
}

int32_t WINAPI fmtGetTag(uint16_t tag, uint16_t* type, uint32_t* count, void* buffer) {
  const TagNode* node = findTag(fmtGetThreadState()->tagList, tag);
  if (!node) return 0;
  const int32_t bytes = tagBytes(node->type, node->count).value_or(0);
  if (type) *type = node->type;
  if (count) *count = node->count;
  if (buffer) std::copy_n(static_cast<const uint8_t*>(node->data), bytes, static_cast<uint8_t*>(buffer));
  return bytes;
}

}  // namespace vexo
