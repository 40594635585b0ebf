#include "platform/mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace vexo::platform {

// A mapping is a File on the heap, so that the leak checker sees one that is never closed.
HANDLE createMapping(FileHandle file, uint64_t size) {
  File backing(file == INVALID_FILE ? memfd_create("mapping", MFD_CLOEXEC) : dup(static_cast<int>(file)));
  if (!backing || size == 0) return nullptr;
  const auto end = static_cast<int64_t>(size);
  if (fileSize(backing.get()) < end && ftruncate(static_cast<int>(backing.get()), end) != 0) return nullptr;
  return new (std::nothrow) File(std::move(backing));
}

void closeMapping(HANDLE mapping) { delete static_cast<File*>(mapping); }

void* mapView(HANDLE mapping, uint64_t offset, size_t size) {
  const auto backing = static_cast<int>(static_cast<File*>(mapping)->get());
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, backing, static_cast<off_t>(offset));
  return view == MAP_FAILED ? nullptr : view;
}

void unmapView(void* view, size_t size) { munmap(view, size); }

}  // namespace vexo::platform
