// The fixed character arrays of the toolkit's records.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

namespace vexo {

// Copies as much of the text as fits before a terminator and zeroes the rest of the field. False when it was cut.
inline bool copyText(std::span<char> field, std::string_view text) {
  if (field.empty()) return false;
  const size_t copied = text.copy(field.data(), field.size() - 1);
  std::fill(field.begin() + static_cast<ptrdiff_t>(copied), field.end(), '\0');
  return copied == text.size();
}

// The text in a field that may lack its terminator.
inline std::string_view textOf(std::span<const char> field) {
  const std::string_view whole(field.data(), field.size());
  return whole.substr(0, whole.find('\0'));
}

}  // namespace vexo
