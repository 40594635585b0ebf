// Rows in one page-file mapping, which a DIB section can share.
#include "kernel/storage/mapping.h"
#include "kernel/storage/storage.h"

namespace vexo::storage {
namespace {

// The returned Mapping owns the memory from here on. Its view takes its length from dataSize, so
// this must run before a new height changes that.
Mapping detach(BitmapDesc& bitmap) { return {bitmap.storageHandle, {bitmap.data, bitmap.dataSize}}; }

void attach(BitmapDesc& bitmap, Mapping mapping) {
  bitmap.data = mapping.view().data();
  bitmap.storageHandle = mapping.release();
}

int32_t setMappedHeight(BitmapDesc& bitmap, int32_t height) {
  Mapping mapping = detach(bitmap);
  const bool resized = imgResizeMapping(mapping, flatSize(bitmap, height));
  // Needed on failure too: the mapping then still holds the old memory, and its destructor would
  // unmap the rows.
  attach(bitmap, std::move(mapping));
  if (!resized) return ERR_NO_MEMORY;
  adoptHeight(bitmap, height);
  return SUCCESS;
}

// The temporary that detach() returns dies at once and takes the view and the handle with it.
void releaseMapped(BitmapDesc& bitmap) { detach(bitmap); }

}  // namespace

const Kind kMappedMemory{readMemory, writeMemory, setMappedHeight, releaseMapped};

int32_t allocateMapped(BitmapDesc& bitmap) {
  Mapping mapping(bitmap.dataSize);
  if (!mapping) return ERR_NO_MEMORY;
  attach(bitmap, std::move(mapping));
  bitmap.flags |= BMF_ALLOCATED | BMF_MEMORY;
  return SUCCESS;
}

}  // namespace vexo::storage
