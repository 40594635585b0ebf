#include "dicom/values/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace vexo {
namespace {

constexpr size_t kMaxDecimalString = 16;
constexpr int kMaxSignificantDigits = 15;

struct SignedText {
  bool negative;
  std::string_view rest;
};

SignedText afterSign(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(kWhiteSpace), text.size()));
  const bool negative = text.starts_with('-');
  skipOneOf(text, "+-");
  return {negative, text};
}

// Its magnitude stops at the largest of 32 bits.
int64_t takeInteger(std::string_view& text, int base) {
  SignedText number = afterSign(text);
  if (base == 16 && (number.rest.starts_with("0x") || number.rest.starts_with("0X"))) number.rest.remove_prefix(2);
  uint32_t magnitude = 0;
  const auto parsed = std::from_chars(number.rest.data(), number.rest.data() + number.rest.size(), magnitude, base);
  if (parsed.ec == std::errc::invalid_argument) return 0;
  if (parsed.ec == std::errc::result_out_of_range) magnitude = UINT32_MAX;
  text.remove_prefix(parsed.ptr - text.data());
  return number.negative ? -int64_t{magnitude} : magnitude;
}

std::string formatted(double number, std::chars_format format, int decimals) {
  std::array<char, 2 * std::numeric_limits<double>::max_exponent10> text;
  return {text.data(), std::to_chars(text.data(), text.data() + text.size(), number, format, decimals).ptr};
}

// The point stays, even with nothing after it.
std::string withoutTrailingZeros(std::string digits) {
  if (digits.find('.') == std::string::npos) return digits + '.';
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

std::string decimalStringOf(double number, int digits) {
  const std::string scientific = formatted(number, std::chars_format::scientific, digits - 1);
  const size_t mark = scientific.find('e');
  std::string_view exponentText = std::string_view(scientific).substr(mark + 1);
  const int32_t exponent = takeSigned(exponentText);
  if (exponent < -1 || exponent >= digits) {
    return withoutTrailingZeros(scientific.substr(0, mark)) + (exponent < 0 ? "e-" : "e+") +
           zeroPadded(std::abs(exponent), 3);
  }
  std::string text = withoutTrailingZeros(formatted(number, std::chars_format::fixed, digits - 1 - exponent));
  if (text.size() > kMaxDecimalString && text.ends_with('.')) text.pop_back();
  return text;
}

}  // namespace

int32_t takeSigned(std::string_view& text) {
  return static_cast<int32_t>(std::clamp<int64_t>(takeInteger(text, 10), INT32_MIN, INT32_MAX));
}

uint32_t takeUnsigned(std::string_view& text, int base) { return static_cast<uint32_t>(takeInteger(text, base)); }

double takeDouble(std::string_view& text) {
  const SignedText number = afterSign(text);
  if (number.rest.find_first_of("0123456789.") != 0) return 0;
  double magnitude = 0;
  const auto parsed = std::from_chars(number.rest.data(), number.rest.data() + number.rest.size(), magnitude);
  if (parsed.ec == std::errc::invalid_argument) return 0;
  if (parsed.ec == std::errc::result_out_of_range) {
    const bool tiny = std::find(number.rest.data(), parsed.ptr, '-') != parsed.ptr;
    magnitude = tiny ? 0 : std::numeric_limits<double>::max();
  }
  text.remove_prefix(parsed.ptr - text.data());
  return number.negative ? -magnitude : magnitude;
}

bool skipOneOf(std::string_view& text, std::string_view characters) {
  const bool found = !text.empty() && characters.find(text.front()) != std::string_view::npos;
  if (found) text.remove_prefix(1);
  return found;
}

std::string zeroPadded(uint32_t number, size_t width, int base) {
  std::string digits;
  for (; number > 0 || digits.size() < width; number /= base) digits += "0123456789ABCDEF"[number % base];
  return {digits.rbegin(), digits.rend()};
}

std::string fixedText(double number) { return formatted(number, std::chars_format::fixed, 6); }

std::optional<std::string> decimalString(double number) {
  if (!std::isfinite(number)) return std::nullopt;
  for (int digits = kMaxSignificantDigits;; --digits) {
    std::string text = decimalStringOf(number, digits);
    if (text.size() <= kMaxDecimalString) return text;
  }
}

std::string_view trimmed(std::string_view text, std::string_view characters) {
  text.remove_prefix(std::min(text.find_first_not_of(characters), text.size()));
  return text.substr(0, text.find_last_not_of(characters) + 1);
}

std::vector<std::string_view> splitValues(std::string_view text) {
  std::vector<std::string_view> values;
  for (size_t end = text.find('\\'); end != std::string_view::npos; end = text.find('\\')) {
    values.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  values.push_back(text);
  return values;
}

}  // namespace vexo
