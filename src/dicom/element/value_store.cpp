/*
 * Keeps element values as lists of segments, and reads and edits them without moving the bytes
 * that stay. ValueReader walks the segments, turns big-endian units to host order and supplies the
 * pad byte. ValueStore appends new bytes to its temporary file, or holds up to eight in the
 * segment itself, and then relinks the segments. Steps that can fail come before the relinking, so
 * a failed replace or copy leaves the value readable as before. Bytes that no segment uses any
 * more stay in the file until it is cut back.
 */
#include "dicom/element/value_store.h"

#include <algorithm>
#include <cstring>

#include "dicom/base/codes.h"
#include "dicom/tables/vr_table.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

// CREATE with TEMPORARY makes Open generate a name in the directory. AUTO_CLOSE lets the stream's
// destructor close the file, and closing deletes it.
constexpr uint16_t kStoreMode = DCM_STREAM_CREATE | DCM_STREAM_READ | DCM_STREAM_WRITE | DCM_STREAM_TEMPORARY |
                                DCM_STREAM_AUTO_CLOSE | DCM_STREAM_DELETE_ON_CLOSE;
constexpr uint32_t kInlineBytes = sizeof(ValueSegment::offset);

using Segments = DicomArray<ValueSegment>;

// Loading as big-endian and storing as little-endian reverses a unit, so a second pass restores
// it. Bytes after the last whole unit stay as they are.
template <class Unit>
void reverseEach(uint8_t* bytes, uint32_t length) {
  for (uint32_t at = 0; length - at >= sizeof(Unit); at += sizeof(Unit)) {
    storeLittle<Unit>(bytes + at, loadBig<Unit>(bytes + at));
  }
}

// A unit of 1 matches no case and leaves the bytes alone.
void reverseUnits(uint8_t* bytes, uint32_t length, uint32_t unit) {
  if (unit == sizeof(uint16_t)) reverseEach<uint16_t>(bytes, length);
  if (unit == sizeof(uint32_t)) reverseEach<uint32_t>(bytes, length);
  if (unit == sizeof(uint64_t)) reverseEach<uint64_t>(bytes, length);
}

// The length must be at most kInlineBytes. Null data gives zeros.
ValueSegment inlineSegment(const void* data, uint32_t length) {
  ValueSegment segment{nullptr, 0, length};
  if (data) std::memcpy(&segment.offset, data, length);
  return segment;
}

// For bytes held in the segment, a shift drops the first ones: 11 22 33 is 0x332211, and skipping
// one leaves 0x3322 with length 2. `skipped` must stay below 8, as a shift by 64 bits is
// undefined.
ValueSegment tailOf(const ValueSegment& segment, uint32_t skipped) {
  const uint64_t offset = segment.stream ? segment.offset + skipped : segment.offset >> (8 * skipped);
  return {segment.stream, offset, segment.length - skipped};
}

// Makes a segment start at the offset, and gives its index. There must be room for one more.
size_t splitAt(DicomElement& element, uint32_t offset) {
  Segments& segments = element.value.segments;
  // The end needs its own case, because FindValueSegment would move it back to the last byte.
  if (offset == element.unpaddedLength()) return segments.size();
  const size_t index = FindValueSegment(&element, &offset);
  if (offset == 0) return index;
  // The tail is taken before the front is shortened, since it is worked out from the full length.
  segments.insert(index + 1, tailOf(segments[index], offset));
  segments[index].length = offset;
  return index + 1;
}

// Frames that follow one another in the store stay one segment.
void insertSegment(Segments& segments, size_t index, const ValueSegment& added) {
  ValueSegment* before = index > 0 ? &segments[index - 1] : nullptr;
  if (before && added.stream && before->stream == added.stream && before->offset + before->length == added.offset) {
    before->length += added.length;
  } else if (added.length > 0) {
    segments.insert(index, added);
  }
}

// Five bytes give length 6 with `padded` set; six give 6 without it.
void setUnpaddedLength(DicomElement& element, uint32_t length) {
  element.value.padded = length % 2 != 0;
  element.length = length + length % 2;
}

}  // namespace

// With segments of 100 and 50 bytes, offset 120 gives index 1 and offset 20. The loop ends because
// the segment lengths add up to the unpadded length and the offset is kept below it.
uint32_t FindValueSegment(const DicomElement* element, uint32_t* offset) {
  if (!element || !element->hasValue() || element->value.segments.empty()) return *offset = 0;
  *offset = std::min(*offset, element->unpaddedLength() - 1);
  uint32_t index = 0;
  for (; *offset >= element->value.segments[index].length; ++index) *offset -= element->value.segments[index].length;
  return index;
}

void SwapValueUnits(void* buffer, uint32_t length, uint16_t vr, BOOL littleEndian) {
  if (!littleEndian) reverseUnits(static_cast<uint8_t*>(buffer), length, vrSwapUnit(vr));
}

// FindValueSegment rewrites inSegment_, so that member must be declared, and thereby initialized,
// before segment_.
ValueReader::ValueReader(const DicomElement& element, uint32_t offset)
    : element_(element), offset_(offset), inSegment_(offset), segment_(FindValueSegment(&element, &inSegment_)) {}

bool ValueReader::readSegments(uint8_t* buffer, uint32_t length) {
  while (length > 0) {
    const ValueSegment rest = tailOf(element_.value.segments[segment_], inSegment_);
    const uint32_t count = std::min(length, rest.length);
    if (!rest.stream) {
      std::memcpy(buffer, &rest.offset, count);
    } else if (!rest.stream->readAt(rest.offset, buffer, count)) {
      return false;
    }
    buffer += count;
    length -= count;
    inSegment_ = count == rest.length ? 0 : inSegment_ + count;
    if (count == rest.length) ++segment_;
  }
  return true;
}

// A range may begin or end inside a unit, as frames of an odd size do in OW.
bool ValueReader::readSwapped(uint8_t* buffer, uint32_t length) {
  const ValueSegment& segment = element_.value.segments[0];
  const uint32_t unit = element_.value.swapUnit;
  for (uint32_t at = offset_, end = offset_ + length; at < end;) {
    const uint32_t phase = at % unit;
    uint32_t count = (end - at) / unit * unit;
    if (phase == 0 && count > 0) {
      if (!segment.stream->readAt(segment.offset + at, buffer, count)) return false;
      reverseUnits(buffer, count, unit);
    } else {
      std::array<uint8_t, sizeof(uint64_t)> whole{};
      // The value may end inside its last unit; the bytes present are then read and left
      // unswapped.
      const uint32_t present = std::min(unit, segment.length - (at - phase));
      if (!segment.stream->readAt(segment.offset + at - phase, whole.data(), present)) return false;
      reverseUnits(whole.data(), present, unit);
      count = std::min(end - at, unit - phase);
      std::copy_n(whole.begin() + phase, count, buffer);
    }
    buffer += count;
    at += count;
  }
  return true;
}

bool ValueReader::read(void* buffer, uint32_t length) {
  // The sum is 64 bits wide, so a large length cannot wrap round and pass the test.
  if (element_.hasUndefinedLength() || uint64_t{offset_} + length > element_.length) return false;
  // Must come before the subtraction below, which would wrap for a reader that has already passed
  // the pad byte.
  if (length == 0) return true;
  auto* bytes = static_cast<uint8_t*>(buffer);
  const uint32_t stored = std::min(length, element_.unpaddedLength() - offset_);
  // Five stored bytes with length 6 make a read of 6 fetch five and set the last one here.
  if (stored < length) bytes[stored] = vrPadByte(element_.vr);
  const bool done = element_.value.swapUnit > 1 ? readSwapped(bytes, stored) : readSegments(bytes, stored);
  offset_ += length;
  return done;
}

// The text includes the pad byte. An offset equal to the length gives an empty text, not a
// failure.
std::optional<std::string> readText(const DicomElement& element, uint32_t offset, uint32_t length) {
  if (element.hasUndefinedLength() || offset > element.length) return std::nullopt;
  std::string text(std::min(length, element.length - offset), '\0');
  if (!ValueReader(element, offset).read(text.data(), static_cast<uint32_t>(text.size()))) return std::nullopt;
  return text;
}

std::optional<DicomUid> readUid(const DicomElement* element) {
  DicomUid uid{};
  if (!element || !element->hasValue()) return std::nullopt;
  // One byte less than the array is read, so a terminating zero remains. Spaces used as padding
  // become zeros as well.
  if (!ValueReader(*element).read(uid.data(), std::min<uint32_t>(element->length, uid.size() - 1))) return std::nullopt;
  std::replace(uid.begin(), uid.end(), ' ', '\0');
  return uid;
}

bool setValueInMemory(DicomElement& element, std::string_view text) {
  Segments& segments = element.value.segments;
  // Room for all pieces is made first, so the element is untouched on failure. Twenty bytes become
  // pieces of 8, 8 and 4.
  if (!segments.reserve(text.size() / kInlineBytes + 1)) return false;
  for (size_t at = 0; at < text.size(); at += kInlineBytes) {
    const std::string_view piece = text.substr(at, kInlineBytes);
    segments.insert(segments.size(), inlineSegment(piece.data(), static_cast<uint32_t>(piece.size())));
  }
  setUnpaddedLength(element, static_cast<uint32_t>(text.size()));
  return true;
}

void swapValues(DicomElement& a, DicomElement& b) {
  std::swap(a.vr, b.vr);
  std::swap(a.length, b.length);
  std::swap(a.value, b.value);
}

ValueStore::ValueStore(const char* directory) { file_.Open(directory, kStoreMode); }

void ValueStore::clear() {
  if (file_.size() > 0) cutBackTo(0);
}

// After a failed write this also gives a full disk its space back.
void ValueStore::cutBackTo(uint64_t size) {
  // A write of no bytes cuts the stream at its position, hence the seek first.
  if (file_.seekTo(size)) file_.Write(nullptr, 0);
}

bool ValueStore::writeZeros(uint32_t length) {
  DicomArray<uint8_t> zeros;
  if (!zeros.resize(std::min(length, kValueChunkBytes))) return false;
  for (uint32_t chunk = 0; length > 0; length -= chunk) {
    chunk = std::min(length, kValueChunkBytes);
    if (!file_.Write(zeros.data(), chunk)) return false;
  }
  return true;
}

std::optional<ValueSegment> ValueStore::keep(const void* data, uint32_t length) {
  // Even bytes that would fit in a segment are refused without a file, but no bytes at all pass,
  // so deletions still work.
  if (length > 0 && !file_.isOpen()) return std::nullopt;
  if (length <= kInlineBytes) return inlineSegment(data, length);
  const uint64_t start = file_.size();
  if (file_.seekTo(start) && (data ? file_.Write(data, length) : writeZeros(length))) {
    return ValueSegment{&file_, start, length};
  }
  cutBackTo(start);
  return std::nullopt;
}

bool ValueStore::replace(DicomElement& element, uint32_t offset, uint32_t removed, const void* data, uint32_t length) {
  const uint32_t before = element.unpaddedLength();
  offset = std::min(offset, before);
  removed = std::min(removed, before - offset);
  const uint32_t kept = before - removed;
  // Keeps the new length at or below 0xFFFFFFFE even after padding, as the next value means an
  // undefined length.
  if (length > DCM_MAX_VALUE_LENGTH - kept) return false;
  if (removed == 0 && length == 0) return true;
  // swapUnit speaks for the whole value and the new bytes are in host order, so a big-endian value
  // that is partly kept is first rewritten in the store.
  if (kept > 0 && element.value.swapUnit > 1 && copy(element, element) != DCM_SUCCESS) return false;

  Segments& segments = element.value.segments;
  // Cutting out of the middle of one segment leaves two pieces around the new one, so two more
  // places are enough. After keep, nothing may fail.
  if (!segments.reserve(kept > 0 ? segments.size() + 2 : 1)) return false;
  const auto added = keep(data, length);
  if (!added) return false;

  // Replacing 4 bytes at offset 3 of a 10-byte segment splits it into 3, 4 and 3, erases the
  // middle and inserts the new run at index 1. The element's length must stay old until both
  // splits are done.
  const size_t first = splitAt(element, offset);
  segments.erase(first, splitAt(element, offset + removed));
  insertSegment(segments, first, *added);
  element.value.swapUnit = 1;
  setUnpaddedLength(element, kept + length);
  return true;
}

bool ValueStore::overwrite(DicomElement& element, uint32_t offset, std::span<const uint8_t> data) {
  const auto length = static_cast<uint32_t>(data.size());
  const bool inside = uint64_t{offset} + length <= element.unpaddedLength();
  uint32_t inSegment = offset;
  const ValueSegment* segment = inside ? &element.value.segments[FindValueSegment(&element, &inSegment)] : nullptr;
  // The loaded file and bytes held in a segment are not written in place. A range that runs past
  // the end goes to replace too: 4 bytes at offset 8 of 10 give 12.
  if (!segment || segment->stream != &file_ || length > segment->length - inSegment) {
    return replace(element, offset, length, data.data(), length);
  }
  return file_.seekTo(segment->offset + inSegment) && file_.Write(data.data(), length);
}

uint16_t ValueStore::writeCopy(const DicomElement& source) {
  DicomArray<uint8_t> buffer;
  uint32_t left = source.unpaddedLength();
  if (!buffer.reserve(std::min(left, kValueChunkBytes))) return DCM_NO_MEMORY;
  ValueReader reader(source);
  for (uint32_t chunk = 0; left > 0; left -= chunk) {
    chunk = std::min(left, kValueChunkBytes);
    if (!reader.read(buffer.data(), chunk)) return DCM_READ_FAILED;
    // The source may lie in this same file, so reading moves the position; each chunk has to seek
    // back to the end.
    if (!file_.seekTo(file_.size()) || !file_.Write(buffer.data(), chunk)) return DCM_WRITE_FAILED;
  }
  return DCM_SUCCESS;
}

uint16_t ValueStore::copy(DicomElement& element, const DicomElement& source) {
  const uint32_t length = source.unpaddedLength();
  const uint64_t start = file_.size();
  // The new value is built aside, because `source` may be `element` and must stay readable until
  // the last chunk is written.
  StoredValue value;
  if (length > 0) {
    if (!value.segments.reserve(1)) return DCM_NO_MEMORY;
    if (const uint16_t code = writeCopy(source); code != DCM_SUCCESS) {
      cutBackTo(start);
      return code;
    }
    value.segments.insert(0, {&file_, start, length});
  }
  element.value = std::move(value);
  setUnpaddedLength(element, length);
  return DCM_SUCCESS;
}

}  // namespace vexo
