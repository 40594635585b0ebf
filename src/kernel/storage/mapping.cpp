/*
 * Creates, resizes and tears down a mapping with its view. The constructor sets the members after
 * both steps have succeeded, so a handle implies a view. Resizing fills a second mapping and swaps
 * it in, so both exist for a moment.
 */
#include "kernel/storage/mapping.h"

#include <algorithm>

#include "platform/guard.h"
#include "platform/mapping.h"

namespace vexo::storage {

Mapping::Mapping(uint32_t size, FileHandle file) {
  Owned<HANDLE, platform::closeMapping> handle(platform::createMapping(file, size));
  void* view = handle ? platform::mapView(handle.get(), 0, size) : nullptr;
  if (!view) return;
  handle_ = handle.release();
  view_ = {static_cast<uint8_t*>(view), size};
}

Mapping::~Mapping() {
  if (!handle_) return;
  platform::unmapView(view_.data(), view_.size());
  platform::closeMapping(handle_);
}

bool imgResizeMapping(Mapping& mapping, uint32_t size) {
  if (size == mapping.view().size()) return true;
  Mapping resized(size);
  if (!resized) return false;
  // Bytes beyond the old size stay zero, as fresh page-file memory is.
  std::copy_n(mapping.view().data(), std::min<size_t>(size, mapping.view().size()), resized.view().data());
  mapping = std::move(resized);
  return true;
}

}  // namespace vexo::storage
