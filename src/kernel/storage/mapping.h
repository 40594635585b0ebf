// A mapping together with its one view.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "platform/file.h"

namespace vexo::storage {

// A view starts on a page, so pixels in it are aligned for the widest loads.
class Mapping {
 public:
  Mapping() = default;

  // The start of a file, or zeroed page-file memory. Empty on failure.
  explicit Mapping(uint32_t size, FileHandle file = INVALID_FILE);

  // Takes over what release() gave up.
  Mapping(HANDLE handle, std::span<uint8_t> view) : handle_(handle), view_(view) {}

  Mapping(Mapping&& other) noexcept : view_(std::exchange(other.view_, {})) { std::swap(handle_, other.handle_); }
  Mapping& operator=(Mapping&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(view_, other.view_);
    return *this;
  }
  ~Mapping();

  explicit operator bool() const { return handle_ != nullptr; }
  std::span<uint8_t> view() const { return view_; }

  [[nodiscard]] HANDLE release() { return std::exchange(handle_, nullptr); }

 private:
  HANDLE handle_ = nullptr;
  std::span<uint8_t> view_;
};

// Moves page-file memory to a mapping of another size. A failure keeps the old one.
bool imgResizeMapping(Mapping& mapping, uint32_t size);

}  // namespace vexo::storage
