// The bytes of values. They lie in the loaded file, which is never written, or in the data set's temporary file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dicom/base/uid.h"
#include "dicom/element/element.h"
#include "dicom/element/stream.h"

namespace vexo {

// How much of a value passes through memory at a time. It is a multiple of every unit size.
inline constexpr uint32_t kValueChunkBytes = 1 << 20;

// The segment that holds the byte at *offset, which becomes an offset into that segment. An offset past the end means
// the last byte.
uint32_t FindValueSegment(const DicomElement* element, uint32_t* offset);

// Turns whole units from the host's byte order to the one given, or back.
void SwapValueUnits(void* buffer, uint32_t length, uint16_t vr, BOOL littleEndian);

// Reads a value from an offset onward, in the host's byte order.
class ValueReader {
 public:
  explicit ValueReader(const DicomElement& element, uint32_t offset = 0);

  // Fails for bytes past the end of the value.
  bool read(void* buffer, uint32_t length);

 private:
  bool readSegments(uint8_t* buffer, uint32_t length);
  bool readSwapped(uint8_t* buffer, uint32_t length);

  const DicomElement& element_;
  uint32_t offset_;
  uint32_t inSegment_;
  uint32_t segment_;
};

// The rest of a value from an offset, up to a length. It can run out of memory.
std::optional<std::string> readText(const DicomElement& element, uint32_t offset = 0, uint32_t length = UINT32_MAX);

// The UID that an element holds, without its padding. Nothing for null, for no value and for a failed read.
std::optional<DicomUid> readUid(const DicomElement* element);

// Gives an empty element a short text that needs no file.
bool setValueInMemory(DicomElement& element, std::string_view text);

// Exchanges the VRs and the values, but not the caches. It cannot fail, so it can be the last step of a change.
void swapValues(DicomElement& a, DicomElement& b);

// A change that fails leaves the element as it was, unless it says otherwise. Each leaves an even length, with at most
// one pad byte. Offsets past the end, and the pad byte's own, mean the end.
class ValueStore {
 public:
  // When the file cannot be created, every change that brings new bytes fails.
  explicit ValueStore(const char* directory);

  // No element may point into it any more.
  void clear();

  // Puts `length` bytes, zeros for null, in the place of `removed` bytes. It writes once, or not at all for a few
  // bytes.
  bool replace(DicomElement& element, uint32_t offset, uint32_t removed, const void* data, uint32_t length);

  // Writes in place where one run of the store holds the whole range. A failure can then leave part of it changed.
  bool overwrite(DicomElement& element, uint32_t offset, std::span<const uint8_t> data);

  // The source may belong to another data set, or be the element itself, which then no longer needs the loaded file.
  // Gives a DCM_ code.
  uint16_t copy(DicomElement& element, const DicomElement& source);

 private:
  std::optional<ValueSegment> keep(const void* data, uint32_t length);
  bool writeZeros(uint32_t length);
  uint16_t writeCopy(const DicomElement& source);
  void cutBackTo(uint64_t size);

  DicomStream file_;
};

}  // namespace vexo
