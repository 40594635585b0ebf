// Memory that is backed by the page file or by a file, and is seen through views.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"
#include "platform/windows_types.h"

namespace vexo::platform {

// A view starts at a multiple of this.
inline constexpr uint32_t kMappingGranularity = 65536;

// A writable mapping of the first `size` bytes of a file, or of zeroed page-file memory for INVALID_FILE. Null on
// failure. On Windows it is a section, which a DIB section can share.
HANDLE createMapping(FileHandle file, uint64_t size);
void closeMapping(HANDLE mapping);

// Null on failure. A view stays valid after its mapping is closed.
void* mapView(HANDLE mapping, uint64_t offset, size_t size);
void unmapView(void* view, size_t size);

}  // namespace vexo::platform
