#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "filter/dshow/directshow.h"

namespace vexo {

// The format block of a media type that someone else owns. Empty when it has none.
std::span<const uint8_t> formatBlockOf(const AM_MEDIA_TYPE& type);

// Frees a media type, and all that it holds, that a call handed out in the task allocator's memory.
void deleteMediaType(AM_MEDIA_TYPE* type);

// A media type that owns its format block.
class CMediaType {
 public:
  CMediaType() = default;
  explicit CMediaType(const AM_MEDIA_TYPE& type);

  // Whether samples of the two types hold the same thing.
  bool matches(const AM_MEDIA_TYPE& type) const;

  // The copy's format block is the caller's to free.
  HRESULT copyTo(AM_MEDIA_TYPE& copy) const;

 private:
  AM_MEDIA_TYPE head_{};  // its pointers are null
  std::vector<uint8_t> format_;
};

}  // namespace vexo
