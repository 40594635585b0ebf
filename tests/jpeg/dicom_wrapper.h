// The least DICOM around an image, for the independent codecs that take nothing else.
#pragma once

#include <algorithm>
#include <string_view>

#include "support/pictures.h"

namespace vexo::test {

// Explicit VR little endian, with the pixels last.
class DicomWrapper {
 public:
  static constexpr std::string_view kUncompressed = "1.2.840.10008.1.2.1";
  static constexpr std::string_view kExtended = "1.2.840.10008.1.2.4.51";
  static constexpr std::string_view kProgressive = "1.2.840.10008.1.2.4.55";
  static constexpr std::string_view kLossless = "1.2.840.10008.1.2.4.57";

  static Bytes wrapPixels(const Picture& picture) {
    DicomWrapper file(picture, kUncompressed);
    file.pixelDataHead(picture.bits > 8 ? "OW" : "OB");
    file.value(toSampleBytes(picture));
    return file.bytes_;
  }

  // Encapsulated form: the length 0xFFFFFFFF means undefined, an empty item stands for the offset
  // table, and a second item tag opens the one fragment. Its length and bytes come from value(),
  // and a sequence delimiter of length zero closes the element.
  static Bytes wrapStream(const Picture& shape, std::string_view syntax, const Bytes& stream) {
    DicomWrapper file(shape, syntax);
    file.pixelDataHead("OB");
    file.words({0xFFFF, 0xFFFF, 0xFFFE, 0xE000, 0, 0, 0xFFFE, 0xE000});
    file.value(stream);
    file.words({0xFFFE, 0xE0DD, 0, 0});
    return file.bytes_;
  }

  // The pixels are the last thing in a file.
  static Picture unwrapPixels(const Bytes& file, const Picture& shape) {
    // An odd pixel count was padded: 9 × 9 RGB is 243 bytes, so the last 244 are taken and the pad
    // byte is left at the end.
    const size_t size = toSampleBytes(shape).size();
    return fromSampleBytes(std::span{file}.last(size + size % 2), shape);
  }

  // Cuts at the first SOI that another marker follows. Whatever DICOM puts after the image stays
  // on the end, and a file without a match gives an empty result.
  static Bytes unwrapStream(const Bytes& file) {
    constexpr uint8_t kStart[]{0xFF, 0xD8, 0xFF};
    return {std::ranges::search(file, kStart).begin(), file.end()};
  }

 private:
  DicomWrapper(const Picture& picture, std::string_view syntax) : bytes_(128) {
    append("DICM");
    // The group length counts the one element that follows in group 2: 8 bytes of head plus the
    // padded value, so 8 + 20 = 28 for the 19 characters of kUncompressed. Elements must stay in
    // ascending tag order.
    words({0x0002, 0x0000, 'U' | 'L' << 8, 4, 8 + static_cast<int>(syntax.size() + syntax.size() % 2), 0});
    text(0x0002, 0x0010, "UI", syntax);
    text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7");
    text(0x0008, 0x0018, "UI", "1.2.3");
    imageNumber(0x0002, picture.channels);
    // Code strings are padded with spaces, whereas padToEven adds a zero byte, so these literals
    // bring their own space.
    text(0x0028, 0x0004, "CS", picture.channels == 1 ? "MONOCHROME2 " : "RGB ");
    if (picture.channels == 3) imageNumber(0x0006, 0);
    imageNumber(0x0010, picture.height);
    imageNumber(0x0011, picture.width);
    // 12-bit samples give 16 bits allocated, 12 stored and 11 as the high bit.
    imageNumber(0x0100, picture.bits > 8 ? 16 : 8);
    imageNumber(0x0101, picture.bits);
    imageNumber(0x0102, picture.bits - 1);
    imageNumber(0x0103, 0);
  }

  void append(const auto& range) {
    for (const auto byte : range) bytes_.push_back(static_cast<uint8_t>(byte));
  }
  // Without this overload a literal would match the template as an array and its terminating zero
  // would be written too.
  void append(const char* text) { append(std::string_view(text)); }
  // Looking at the whole file's size is enough, because everything before the current value has an
  // even length.
  void padToEven() {
    if (bytes_.size() % 2 != 0) bytes_.push_back(0);
  }

  // Writes the low byte first; append's cast drops the higher bits.
  void words(std::initializer_list<int> values) {
    for (const int value : values) append(std::array{value, value >> 8});
  }

  void text(int group, int element, const char* vr, std::string_view value) {
    words({group, element, vr[0] | vr[1] << 8, static_cast<int>(value.size() + value.size() % 2)});
    append(value);
    padToEven();
  }

  void imageNumber(int element, int value) { words({0x0028, element, 'U' | 'S' << 8, 2, value}); }
  void pixelDataHead(const char* vr) { words({0x7FE0, 0x0010, vr[0] | vr[1] << 8, 0}); }

  void value(const Bytes& data) {
    const auto size = static_cast<int>(data.size() + data.size() % 2);
    words({size, size >> 16});
    append(data);
    padToEven();
  }

  Bytes bytes_;
};

}  // namespace vexo::test
