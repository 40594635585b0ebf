// Making one bitmap from another. Copies of pixels report to the thread's copy status callback.
#pragma once

#include <cstdint>
#include <utility>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// What a clone gets of its own. It shares the source's palette, region and overlays otherwise.
inline constexpr uint32_t CLONE_ALLOCATE = 0x1;  // storage of the source's kind
inline constexpr uint32_t CLONE_PALETTE = 0x2;
inline constexpr uint32_t CLONE_REGION = 0x4;
inline constexpr uint32_t CLONE_OVERLAYS = 0x8;
inline constexpr uint32_t CLONE_PARTS = CLONE_PALETTE | CLONE_REGION | CLONE_OVERLAYS;
inline constexpr uint32_t CLONE_ALL = CLONE_ALLOCATE | CLONE_PARTS;

// A descriptor like the source's, for a new geometry. Here and in the duplicates a failure leaves nothing to free.
int32_t WINAPI geoCloneBitmapDesc(BitmapDesc* destination, const BitmapDesc* source, uint32_t structSize, int32_t width,
                                  int32_t height, int32_t bitsPerPixel, uint32_t flags);

// Undoes a clone that was made with the same flags.
int32_t WINAPI geoReleaseBitmapParts(BitmapDesc* bitmap, uint32_t flags);

// The copy shares everything.
int32_t WINAPI geoCopyBitmapDesc(BitmapDesc* destination, const BitmapDesc* source, uint32_t structSize);

// Between bitmaps of one size and depth, in any storage.
int32_t WINAPI geoCopyBitmapPixels(BitmapDesc* destination, const BitmapDesc* source);

// The copy shares nothing.
int32_t WINAPI geoDuplicateBitmap(BitmapDesc* destination, const BitmapDesc* source, uint32_t structSize);
int32_t WINAPI geoDuplicateBitmapToKind(BitmapDesc* destination, const BitmapDesc* source, uint32_t memoryKind,
                                        uint32_t structSize);

// A descriptor that is freed when its scope ends. It starts empty, to be filled through get().
class OwnedBitmap {
 public:
  OwnedBitmap() = default;

  // For a clone: the parts that the flags leave out are its source's, and are not freed.
  explicit OwnedBitmap(uint32_t cloneFlags) : owned_(cloneFlags | CLONE_ALLOCATE) {}

  OwnedBitmap(OwnedBitmap&& other) noexcept : bitmap_(other.release()), owned_(other.owned_) {}
  OwnedBitmap& operator=(OwnedBitmap&& other) noexcept {
    std::swap(bitmap_, other.bitmap_);
    std::swap(owned_, other.owned_);
    return *this;
  }
  ~OwnedBitmap();

  BitmapDesc* get() { return &bitmap_; }
  const BitmapDesc* get() const { return &bitmap_; }
  BitmapDesc* operator->() { return &bitmap_; }
  const BitmapDesc* operator->() const { return &bitmap_; }
  BitmapDesc& operator*() { return bitmap_; }
  const BitmapDesc& operator*() const { return bitmap_; }

  [[nodiscard]] BitmapDesc release() { return std::exchange(bitmap_, {}); }

  // Ends an in-place operation: frees `source`, but for the parts shared with it, and takes its place.
  void replace(BitmapDesc& source);

 private:
  BitmapDesc bitmap_;
  uint32_t owned_ = CLONE_ALL;
};

}  // namespace vexo
