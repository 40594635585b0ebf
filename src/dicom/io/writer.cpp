// Saving gathers headers and values in one buffer, so that the target sees only large sequential writes.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "dicom/dataset/data_set.h"
#include "dicom/io/file_layout.h"
#include "platform/guard.h"

namespace vexo {
namespace {

constexpr uint16_t kSaveMode = DCM_STREAM_CREATE | DCM_STREAM_WRITE | DCM_STREAM_REDIRECTED | DCM_STREAM_AUTO_CLOSE;
constexpr uint32_t kLargestUnit = 8;

class BufferedOutput {
 public:
  explicit BufferedOutput(DicomStream& stream) : stream_(stream) {
    if (large_.reserve(kValueChunkBytes)) buffer_ = {large_.data(), kValueChunkBytes};
  }

  // For a few bytes, given in the host's order.
  bool WriteSwapped(const void* data, uint32_t length, uint16_t vr, bool littleEndian) {
    if (room() < length && !flush()) return false;
    std::memcpy(&buffer_[used_], data, length);
    take(length, vr, littleEndian);
    return true;
  }

  bool WriteElementHeader(const ElementHeader& header, Encoding encoding) {
    return WriteSwapped(encodeHeader(header, encoding).data(), GetHeaderSize(header, encoding), VR_OB, true);
  }

  bool writeValue(ValueReader value, uint32_t length, uint16_t vr, bool littleEndian) {
    while (length > 0) {
      if (room() < kLargestUnit && !flush()) return false;
      const uint32_t chunk = std::min(length, room() - room() % kLargestUnit);
      if (!value.read(&buffer_[used_], chunk)) return false;
      take(chunk, vr, littleEndian);
      length -= chunk;
    }
    return true;
  }

  bool flush() { return used_ == 0 || stream_.Write(buffer_.data(), std::exchange(used_, 0)); }

 private:
  uint32_t room() const { return static_cast<uint32_t>(buffer_.size()) - used_; }

  void take(uint32_t length, uint16_t vr, bool littleEndian) {
    SwapValueUnits(&buffer_[used_], length, vr, littleEndian);
    used_ += length;
  }

  DicomStream& stream_;
  DicomArray<uint8_t> large_;
  std::array<uint8_t, 1024> small_;  // lets a save succeed when memory is short
  std::span<uint8_t> buffer_ = small_;
  uint32_t used_ = 0;
};

class ElementWriter {
 public:
  ElementWriter(DicomStream& stream, uint32_t flags, const DicomElement* firstOfDataSet)
      : output_(stream), layout_(flags), firstOfDataSet_(firstOfDataSet) {}

  bool write(const DicomElement* first) { return writeLevel(first) && output_.flush(); }

 private:
  bool writeLevel(const DicomElement* first) {
    for (const DicomElement* element = first; element; element = element->next) {
      if (layout_.omits(*element)) continue;
      const auto groupLength = layout_.groupLengthBefore(*element);
      if (groupLength && !writeNumber(makeTag(groupOf(element->tag), 0), *groupLength)) return false;
      if (!(element->hasUndefinedLength() ? writeContainer(*element) : writePlain(*element))) return false;
    }
    return true;
  }

  bool writeContainer(const DicomElement& container) {
    const ElementHeader header = layout_.headerOf(container);
    if (!output_.WriteElementHeader(header, layout_.encoding()) || !writeLevel(container.firstChild)) return false;
    if (header.length != DCM_UNDEFINED_LENGTH) return true;
    const uint32_t delimiter = container.isItem() ? TAG_ITEM_DELIMITER : TAG_SEQUENCE_DELIMITER;
    return output_.WriteElementHeader({delimiter, VR_OB, 0}, layout_.encoding());
  }

  bool writePlain(const DicomElement& element) {
    if (isDirectoryOffset(element.tag)) {
      const auto offset = offsetOfRecord(element.directoryKey);
      return offset && writeNumber(element.tag, *offset);
    }
    const ElementHeader header = layout_.headerOf(element);
    const Encoding encoding = layout_.encoding().forTag(element.tag);
    return output_.WriteElementHeader(header, encoding) &&
           output_.writeValue(ValueReader(element), header.length, header.vr, encoding.littleEndian);
  }

  bool writeNumber(uint32_t tag, uint32_t value) {
    const Encoding encoding = layout_.encoding().forTag(tag);
    return output_.WriteElementHeader({tag, VR_UL, sizeof value}, encoding) &&
           output_.WriteSwapped(&value, sizeof value, VR_UL, encoding.littleEndian);
  }

  std::optional<uint32_t> offsetOfRecord(uint32_t key) {
    if (key == 0) return 0;
    if (recordOffsets_.empty()) {
      layout_.locateItems(firstOfDataSet_, [&](const DicomElement& item, uint64_t position) {
        if (position <= UINT32_MAX) recordOffsets_.emplace(item.directoryKey, static_cast<uint32_t>(position));
      });
    }
    const auto found = recordOffsets_.find(key);
    return found != recordOffsets_.end() ? std::optional(found->second) : std::nullopt;
  }

  BufferedOutput output_;
  FileLayout layout_;
  const DicomElement* firstOfDataSet_;
  std::unordered_map<uint32_t, uint32_t> recordOffsets_;  // by key; filled at the first need
};

// Zero for flags that no transfer syntax has.
uint32_t effectiveFlags(uint32_t flags, uint32_t own, uint32_t kind) {
  flags = completedEncoding(flags, own);
  if (kind != DCM_COMPRESSION_NONE) {
    return (flags & ~uint32_t{DCM_DS_ORDER_BITS | DCM_DS_VR_BITS}) | DCM_DS_EXPLICIT_LITTLE;
  }
  return flags & DCM_DS_BIG_ENDIAN && flags & DCM_DS_IMPLICIT_VR ? 0 : flags;
}

}  // namespace

uint16_t CDicomDataSet::WriteElements(DicomStream* stream, DicomElement* level, uint32_t flags) {
  if (!stream || !admits(level)) return DCM_BAD_PARAMETER;
  return guarded(DCM_NO_MEMORY, [&] {
    ElementWriter writer(*stream, flags, tree_.firstUnder(nullptr));
    return writer.write(tree_.GetFirst(level, true)) ? DCM_SUCCESS : DCM_WRITE_FAILED;
  });
}

BOOL CDicomDataSet::CopyValueToStream(DicomElement* element, uint32_t offset, uint32_t length, uint16_t vr,
                                      DicomStream* target, uint64_t targetOffset, BOOL littleEndian) {
  if (length == 0) return TRUE;
  if (!element || !target || !target->seekTo(targetOffset)) return FALSE;
  BufferedOutput output(*target);
  return output.writeValue(ValueReader(*element, offset), length, vr, littleEndian) && output.flush();
}

// For the time of the write, Transfer Syntax UID gets a value that lives in memory, as the disk may be full.
uint16_t CDicomDataSet::writeAsSyntax(DicomStream& stream, uint32_t flags, const char* syntaxUid) {
  DicomElement standIn{.tag = TAG_TRANSFER_SYNTAX_UID, .vr = VR_UI};
  if (!setValueInMemory(standIn, syntaxUid)) return DCM_NO_MEMORY;
  DicomElement* existing = FindChildElement(nullptr, standIn.tag);
  DicomElement* element = existing ? existing : linkElement(nullptr, standIn.tag, standIn.vr, false, DCM_APPEND);
  if (!element) return DCM_NO_MEMORY;

  swapValues(*element, standIn);
  const uint16_t code = WriteElements(&stream, nullptr, flags);
  swapValues(*element, standIn);
  if (!existing) unlinkElement(element);
  return code;
}

uint16_t CDicomDataSet::writeFile(DicomStream& stream, uint32_t flags) {
  // A transfer syntax that is there but cannot be read must not pass for an uncompressed one.
  uint32_t kind = DCM_COMPRESSION_NONE;
  const DicomElement* syntax = FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID);
  if (!GetTransferSyntaxInfo(nullptr, &kind) && syntax && syntax->hasValue()) return DCM_READ_FAILED;
  flags = effectiveFlags(flags, flags_, kind);
  if (flags == 0) return DCM_BAD_PARAMETER;

  if (flags & DCM_DS_META_HEADER &&
      !(stream.Write(preamble_.data(), DCM_PREAMBLE_BYTES) && stream.Write(kFileMagic.data(), kFileMagic.size()))) {
    return DCM_WRITE_FAILED;
  }
  if (kind != DCM_COMPRESSION_NONE || flags & DCM_SAVE_OMIT_GROUP_2) return WriteElements(&stream, nullptr, flags);
  return writeAsSyntax(stream, flags, transferSyntaxUid(flags, kind));
}

uint16_t CDicomDataSet::SaveStream(DicomStream* stream, uint32_t flags) {
  if (!stream) return DCM_BAD_PARAMETER;
  const uint16_t code = writeFile(*stream, flags);
  const bool closed = stream->Close(FALSE);
  return code == DCM_SUCCESS && !closed ? DCM_WRITE_FAILED : code;
}

uint16_t CDicomDataSet::SaveDS(const char* fileName, uint32_t flags) {
  uint32_t kind = DCM_COMPRESSION_NONE;
  GetTransferSyntaxInfo(nullptr, &kind);
  if (effectiveFlags(flags, flags_, kind) == 0) return DCM_BAD_PARAMETER;
  if (const uint16_t code = source_->mayBeFile(fileName) ? DetachSource() : DCM_SUCCESS) return code;
  DicomStream file;
  return file.Open(fileName, kSaveMode) ? SaveStream(&file, flags) : DCM_OPEN_FAILED;
}

}  // namespace vexo
