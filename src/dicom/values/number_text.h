// Numbers in texts, the same in every locale and with every C runtime. What makes a string can run out of memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// Each reads a number after any white space and drops it from the text. Without digits it gives 0 and drops nothing,
// and a number that is too large gives the nearest limit.
int32_t takeSigned(std::string_view& text);
uint32_t takeUnsigned(std::string_view& text, int base = 10);
double takeDouble(std::string_view& text);

// Drops the first character when it is one of those given.
bool skipOneOf(std::string_view& text, std::string_view characters);

std::string zeroPadded(uint32_t number, size_t width, int base = 10);

// With six decimals.
std::string fixedText(double number);

// As a DS value: up to 15 significant digits, and at most 16 characters. Nothing for an infinity or a NaN.
std::optional<std::string> decimalString(double number);

std::string_view trimmed(std::string_view text, std::string_view characters = " ");

// The pieces between backslashes. There is always at least one.
std::vector<std::string_view> splitValues(std::string_view text);

template <class TextOf>
std::string joinValues(size_t count, TextOf textOf) {
  std::string text;
  for (size_t index = 0; index < count; ++index) {
    if (index > 0) text += '\\';
    text += textOf(index);
  }
  return text;
}

}  // namespace vexo
