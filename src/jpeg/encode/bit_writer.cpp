#include "jpeg/encode/bit_writer.h"

#include "jpeg/markers.h"

namespace vexo::jpeg {

void BitWriter::drain() {
  uint8_t* dest = stuffed_;
  for (const uint8_t* source = staged_; source != cursor_.next;) {
    const size_t copied = copyUpToPrefix(source, cursor_.next - source, dest);
    source += copied;
    dest += copied;
    if (source == cursor_.next) break;
    *dest++ = *source++;
    *dest++ = 0;
  }
  jpgWriteBytes(out_, {stuffed_, dest});
  cursor_.next = staged_;
}

int32_t BitWriter::flushBits() {
  const uint32_t missing = -cursor_.pending % 8;
  putBits({(1u << missing) - 1, missing});
  drain();
  return out_.status;
}

int32_t BitWriter::writeMarker(uint8_t code) {
  flushBits();
  return jpgWriteBytes(out_, std::array{kMarkerPrefix, code});
}

SymbolCodes::SymbolCodes(const HuffmanTable& table) {
  const auto listed = jpgBuildHuffmanCodes(table);
  for (uint32_t i = 0, count = jpgCountHuffmanSymbols(table); i < count; ++i) {
    codes[table.symbols[i]] = {listed[i].code, listed[i].length};
  }
}

}  // namespace vexo::jpeg
