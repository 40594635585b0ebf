// What the JPEG 2000 tests share: the entry's options, the independent decoder, and a look at a codestream's segments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "j2k/compress.h"
#include "support/pictures.h"

namespace vexo::test {

// A target of 0 asks for lossless coding.
J2kOptions optionsFor(const Picture& picture, int32_t target = 0);

// Decodes them all with one start of the shell. Throws when one cannot be decoded, or draws a warning.
std::vector<Picture> decodeIndependently(const std::vector<Bytes>& streams, const std::string& options = "");

Bytes fromHex(std::string_view digits);

// Every segment with this marker in the main header and the tile-parts' headers, from its marker on.
std::vector<Bytes> segmentsOf(const Bytes& stream, uint16_t marker);

}  // namespace vexo::test
