// The byte strings that tests build, compare and pass around.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vexo::test {

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace vexo::test
