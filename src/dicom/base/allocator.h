// The allocator behind the library's elements, caches and work buffers, and an array that lives in it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/windows_types.h"

namespace vexo {

inline constexpr uint16_t DCM_MEMORY_HEAP = 1;
inline constexpr uint16_t DCM_MEMORY_GLOBAL = 2;

// Gives the mode before, or 0 for an unknown mode. Every block goes back to where it came from, so the mode may change
// at any time.
uint16_t WINAPI dcmSetMemoryMode(uint16_t mode);

// The blocks are not cleared. A failure gives null, and a failed resize keeps the block.
void* dcmAllocate(size_t count, size_t size);
void* dcmReallocate(void* block, size_t count, size_t size);
void dcmFree(void* block);

// A vector of plain values that reports a lack of memory as a result.
template <class Value>
class DicomArray {
  static_assert(std::is_trivially_copyable_v<Value>);

 public:
  DicomArray() = default;
  DicomArray(DicomArray&& other) noexcept { *this = std::move(other); }
  DicomArray& operator=(DicomArray&& other) noexcept {
    std::swap(values_, other.values_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~DicomArray() { dcmFree(values_); }

  Value* data() const { return values_; }
  Value* begin() const { return values_; }
  Value* end() const { return values_ + size_; }
  Value& operator[](size_t index) const { return values_[index]; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  [[nodiscard]] bool reserve(uint64_t count) {
    if (count <= capacity_) return true;
    if (count > PTRDIFF_MAX) return false;
    const size_t capacity = std::max(static_cast<size_t>(count), capacity_ + capacity_ / 2);
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the values may be pointers.
    void* grown = dcmReallocate(values_, capacity, sizeof(Value));
    if (!grown) return false;
    values_ = static_cast<Value*>(grown);
    capacity_ = capacity;
    return true;
  }

  // New values are zero.
  [[nodiscard]] bool resize(uint64_t count) {
    if (!reserve(count)) return false;
    if (count > size_) std::fill(end(), values_ + count, Value{});
    size_ = static_cast<size_t>(count);
    return true;
  }

  // The room must have been reserved.
  void insert(size_t index, const Value& value) {
    std::copy_backward(begin() + index, end(), end() + 1);
    values_[index] = value;
    ++size_;
  }

  void erase(size_t first, size_t last) {
    if (first == last) return;
    std::copy(begin() + last, end(), begin() + first);
    size_ -= last - first;
  }

 private:
  Value* values_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace vexo
