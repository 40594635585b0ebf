// Saving gathers headers and values in one buffer, so that the target sees only large sequential writes.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "dicom/base/uid.h"
#include "dicom/dataset/data_set.h"
#include "dicom/io/file_layout.h"
#include "dicom/io/frame_layout.h"
#include "dicom/io/frame_syntax.h"
#include "dicom/tables/vr_table.h"
#include "platform/file.h"
#include "platform/guard.h"

namespace vexo {
namespace {

constexpr uint16_t kSaveMode = DCM_STREAM_CREATE | DCM_STREAM_WRITE | DCM_STREAM_REDIRECTED | DCM_STREAM_AUTO_CLOSE;
constexpr uint32_t kLargestUnit = 8;
constexpr char kBesidePrefix[] = "DIC";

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

  // The first `length` bytes of the value, then pad bytes up to `written`, which are swapped with the value's units.
  bool writeValue(ValueReader value, uint32_t length, uint32_t written, uint8_t pad, uint16_t vr, bool littleEndian) {
    for (uint32_t done = 0; done < written;) {
      if (room() < kLargestUnit && !flush()) return false;
      const uint32_t chunk = std::min(written - done, room() - room() % kLargestUnit);
      const uint32_t stored = done < length ? std::min(chunk, length - done) : 0;
      const std::span<uint8_t> piece = buffer_.subspan(used_, chunk);
      if (!value.read(piece.data(), stored)) return false;
      std::ranges::fill(piece.subspan(stored), pad);
      take(chunk, vr, littleEndian);
      done += chunk;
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
      if (groupLength && !writeNumber(makeTag(groupOf(element->tag), 0), *groupLength, layout_.encodingOf(*element))) {
        return false;
      }
      if (!(element->hasUndefinedLength() ? writeContainer(*element) : writePlain(*element))) return false;
    }
    return true;
  }

  bool writeContainer(const DicomElement& container) {
    const ElementHeader header = layout_.headerOf(container);
    if (!output_.WriteElementHeader(header, layout_.encodingOf(container))) return false;
    if (FileLayout::lacksOffsetTable(container) &&
        !output_.WriteElementHeader({TAG_ITEM, VR_OB, 0}, layout_.encoding())) {
      return false;
    }
    if (!writeLevel(container.firstChild)) return false;
    if (header.length != DCM_UNDEFINED_LENGTH) return true;
    const uint32_t delimiter = container.isItem() ? TAG_ITEM_DELIMITER : TAG_SEQUENCE_DELIMITER;
    return output_.WriteElementHeader({delimiter, VR_OB, 0}, layout_.encoding());
  }

  bool writePlain(const DicomElement& element) {
    if (isDirectoryOffset(element.tag)) {
      const auto offset = offsetOfRecord(element.directoryKey);
      return offset && writeNumber(element.tag, *offset, layout_.encodingOf(element));
    }
    // The header has the even length of the value with its pad byte (DICOM Part 5 section 7.1.1).
    const ElementHeader header = layout_.headerOf(element);
    const Encoding encoding = layout_.encodingOf(element).forTag(element.tag);
    return output_.WriteElementHeader(header, encoding) &&
           output_.writeValue(ValueReader(element), element.length, header.length, vrPadByte(element.vr), header.vr,
                              encoding.littleEndian);
  }

  bool writeNumber(uint32_t tag, uint32_t value, Encoding level) {
    const Encoding encoding = level.forTag(tag);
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

// Zero for flags that no transfer syntax has. A data set that was read without a meta header gets one, unless the
// caller asks for a bare data set or leaves group 0002 out, since readers take group 0002 without a preamble and "DICM"
// for a damaged file. A command set stays bare, as a file would leave its group out. A syntax that the library does not
// know keeps the VR that the data set was read in, which its UID stands for, and is little endian, as the reader takes
// it: a data set read in part in big endian had the UID after the parse stopped.
uint32_t effectiveFlags(uint32_t flags, uint32_t own, const TransferSyntax& syntax, bool commandSet) {
  constexpr uint32_t kEncodingBits = DCM_DS_ORDER_BITS | DCM_DS_VR_BITS;
  if (!(flags & (DCM_DS_META_BITS | DCM_SAVE_OMIT_GROUP_2)) && !commandSet) {
    own = (own & ~DCM_DS_META_BITS) | DCM_DS_META_HEADER;
  }
  flags = completedEncoding(flags, own);
  if (!syntax.known) return (flags & ~kEncodingBits) | DCM_DS_LITTLE_ENDIAN | (own & DCM_DS_VR_BITS);
  if (syntax.kind != DCM_COMPRESSION_NONE) return (flags & ~kEncodingBits) | DCM_DS_EXPLICIT_LITTLE;
  return flags & DCM_DS_BIG_ENDIAN && flags & DCM_DS_IMPLICIT_VR ? 0 : flags;
}

// A UID is digits and dots (DICOM Part 5 section 9.1). The native syntaxes go into a file as the library names them and
// any other as the data set does, so a file saved under one that is no UID would name no syntax that readers know.
bool isUid(std::string_view text) { return !text.empty() && text.find_first_not_of("0123456789.") == text.npos; }

// Whether a load of the file would read the frames that the data set holds. Where Number of Frames says 1, a load takes
// every fragment for that frame (DICOM Part 5 section A.4), so items that the data set holds beside its one frame, as
// one whose Number of Frames fell short of its items holds them after a frame is deleted, would be read as part of it,
// unless together they are too long for one item.
bool framesLoadAsHeld(CDicomDataSet& dataSet) {
  for (DicomElement* pixelData = dataSet.FindFirstElement(nullptr, TAG_PIXEL_DATA, FALSE); pixelData;
       pixelData = dataSet.FindNextElement(pixelData, FALSE)) {
    if (!pixelData->hasUndefinedLength() || encapsulatedFrameCount(*pixelData) < 2) continue;
    if (statedFrameCount(dataSet, *pixelData) != 1u) continue;
    uint64_t length = 0;
    for (const DicomElement* item = pixelData->firstChild->next; item; item = item->next) length += item->length;
    if (length <= DCM_MAX_VALUE_LENGTH) return false;
  }
  return true;
}

// What a save writes the data set in, the flags that it writes it under, and the UID that goes in the file for it where
// the data set has none.
struct SavedSyntax {
  uint16_t code = DCM_SUCCESS;
  TransferSyntax syntax{};
  const char* fromFrames = nullptr;
  uint32_t flags = 0;
};

// Readers take encapsulated Pixel Data only under a compressed syntax, and native Pixel Data only under another, so a
// data set whose syntax says otherwise is not saved. One that names no syntax has it from its first frame, or from the
// first frame that it loaded with where it holds none now, as when the end of the file cut that frame; or where the
// file is to name none, it is written in the encoding of every compressed one. A syntax that cannot be read must not
// pass for an uncompressed one either.
SavedSyntax syntaxWritten(const CDicomDataSet& dataSet, uint32_t flags, const char* shownAtLoad) {
  const DicomElement* pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
  const bool encapsulated = pixelData && pixelData->hasUndefinedLength();
  const DicomElement* element = dataSet.FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID);
  if (!element || !element->hasValue()) {
    if (!encapsulated) return {.syntax = transferSyntaxOf("")};
    if (const char* uid = syntaxOfEveryFrame(*pixelData, shownAtLoad)) {
      return {.syntax = transferSyntaxOf(uid), .fromFrames = uid};
    }
    if (flags & DCM_SAVE_OMIT_GROUP_2) return {.syntax = {DCM_DS_EXPLICIT_LITTLE, DCM_COMPRESSION_OTHER}};
    return {.code = DCM_UNSUPPORTED_COMPRESSION};
  }
  const auto uid = readUid(element);
  if (!uid) return {.code = DCM_READ_FAILED};
  const TransferSyntax syntax = transferSyntaxOf(uid->data());
  const bool native = syntax.kind == DCM_COMPRESSION_NONE;
  if (!native && !(flags & DCM_SAVE_OMIT_GROUP_2) && !isUid(uid->data())) return {.code = DCM_BAD_PARAMETER};
  const bool contradicted = encapsulated ? native : !native && pixelData && pixelData->hasValue();
  if (syntax.known && syntax.kind != DCM_COMPRESSION_OTHER && contradicted) return {.code = DCM_BAD_PARAMETER};
  return {.syntax = syntax};
}

// Whether the data set is a command set: elements of the command group, which come first, and no meta group. Command
// elements before a meta group are rather what the preamble of a file whose "DICM" was damaged was read as, and such a
// data set is saved as a file, so that it loads again.
bool isCommandSet(CDicomDataSet& dataSet) {
  const DicomElement* first = dataSet.GetFirstElement(nullptr, TRUE, TRUE);
  if (!first || groupOf(first->tag) >= DCM_META_GROUP) return false;
  for (const DicomElement* element = first; element && groupOf(element->tag) <= DCM_META_GROUP;
       element = element->next) {
    if (groupOf(element->tag) == DCM_META_GROUP) return false;
  }
  return true;
}

// Whether a load of the level as a save writes it under `layout` reads every element as the data set holds it. Implicit
// VR leaves the VR to the dictionary (DICOM Part 5 section 7.1.3). A value of a tag that it gives SQ is read as items,
// so only an empty one reads back, as an empty sequence. A sequence reads as one under a tag that it gives SQ, and by
// its undefined length, which the layout gives it there, under one that it does not know; other readers take it for a
// value under any other tag. The meta group carries its VR in every file; readers take an element of its group within
// an item for one in explicit VR where the bytes of its length spell a VR. An item of Pixel Data has a defined length
// (DICOM Part 5 section A.4); one of undefined length, as a file can give one, holds elements where a table or a frame
// belongs, and with the length of what it holds it would read back as a table or a frame that the data set does not
// hold.
bool levelLoadsAsHeld(CDicomDataSet& dataSet, const FileLayout& layout, DicomElement* first) {
  for (DicomElement* element = first; element; element = element->next) {
    if (layout.omits(*element)) continue;
    const bool container = element->hasUndefinedLength();
    if (container && element->isItem() && element->parent && element->parent->tag == TAG_PIXEL_DATA) return false;
    const bool typed = layout.encodingOf(*element).forTag(element->tag).explicitVr || element->isItem() ||
                       (container && element->tag == TAG_PIXEL_DATA);
    if (!typed) {
      const uint16_t vr = dataSet.GetElementVR(element, element->tag, FALSE);
      if (container ? vr != VR_SQ && vr != VR_UN : vr == VR_SQ && element->hasValue()) return false;
      const bool meta = groupOf(element->tag) == DCM_META_GROUP;
      if (meta && passesForExplicitVr(layout.headerOf(*element), layout.encodingOf(*element))) return false;
    }
    if (container && !levelLoadsAsHeld(dataSet, layout, element->firstChild)) return false;
  }
  return true;
}

// In big endian, the tag of group 0200 opens with the bytes of group 0002 in little endian, the meta group's encoding
// in every file. Readers take it for the meta group where that may stand: first at the top level, unless the group
// length of the meta group said where that ended, as it does in every file with a meta header.
bool group0200PassesForMeta(CDicomDataSet& dataSet, const FileLayout& layout, uint32_t flags) {
  constexpr uint16_t kSwappedMetaGroup = 0x0200;
  if (layout.encoding().littleEndian || (flags & DCM_DS_META_HEADER && !(flags & DCM_SAVE_OMIT_GROUP_2))) return false;
  for (const DicomElement* element = dataSet.GetFirstElement(nullptr, TRUE, TRUE); element; element = element->next) {
    if (layout.omits(*element)) continue;
    const uint16_t group = groupOf(element->tag);
    if (group == DCM_META_GROUP && layout.groupLengthBefore(*element)) return false;
    if (group > DCM_META_GROUP) return group == kSwappedMetaGroup;
  }
  return false;
}

// What a save writes the data set in, or why it writes nothing. `own` are the data set's flags.
SavedSyntax savedSyntaxOf(CDicomDataSet& dataSet, uint32_t flags, uint32_t own, const char* shownAtLoad) {
  SavedSyntax saved = syntaxWritten(dataSet, flags, shownAtLoad);
  if (saved.code == DCM_SUCCESS && !framesLoadAsHeld(dataSet)) saved.code = DCM_BAD_PARAMETER;
  if (saved.code != DCM_SUCCESS) return saved;
  saved.flags = effectiveFlags(flags, own, saved.syntax, isCommandSet(dataSet));
  const FileLayout layout(saved.flags);
  const bool loads = saved.flags != 0 &&
                     levelLoadsAsHeld(dataSet, layout, dataSet.GetFirstElement(nullptr, TRUE, TRUE)) &&
                     !group0200PassesForMeta(dataSet, layout, saved.flags);
  if (!loads) saved.code = DCM_BAD_PARAMETER;
  return saved;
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
  return output.writeValue(ValueReader(*element, offset), length, length, 0, vr, littleEndian) && output.flush();
}

// Values of the meta group for the time of one write, which live in memory, as the disk may be full. Leaving puts back
// what was there.
class CDicomDataSet::MetaStandIns {
 public:
  explicit MetaStandIns(CDicomDataSet& dataSet) : dataSet_(dataSet) {}
  MetaStandIns(const MetaStandIns&) = delete;
  MetaStandIns& operator=(const MetaStandIns&) = delete;
  ~MetaStandIns() {
    for (size_t index = used_; index-- > 0;) {
      swapValues(*held_[index].element, held_[index].standIn);
      if (held_[index].inserted) dataSet_.unlinkElement(held_[index].element);
    }
  }

  // Without `replacing`, only where the data set has no value.
  bool supply(uint32_t tag, uint16_t vr, std::string_view value, bool replacing) {
    DicomElement* existing = dataSet_.FindChildElement(nullptr, tag);
    if (existing && existing->hasValue() && !replacing) return true;
    Held& held = held_.at(used_);
    held.standIn = {.tag = tag, .vr = vr};
    if (!setValueInMemory(held.standIn, value)) return false;
    held.element = existing ? existing : dataSet_.linkElement(nullptr, tag, vr, false, DCM_APPEND);
    if (!held.element) return false;
    held.inserted = !existing;
    swapValues(*held.element, held.standIn);
    ++used_;
    return true;
  }

  // The elements of DICOM Part 10 that the data set lacks, from its own attributes where they repeat one. The version
  // name is ours only beside our class UID.
  bool completeFileMeta() {
    constexpr std::string_view kVersion("\0\1", 2);
    for (const auto& [tag, attribute] : {std::pair(TAG_MEDIA_STORAGE_SOP_CLASS_UID, TAG_SOP_CLASS_UID),
                                         {TAG_MEDIA_STORAGE_SOP_INSTANCE_UID, TAG_SOP_INSTANCE_UID}}) {
      const auto uid = readUid(dataSet_.FindChildElement(nullptr, attribute));
      if (uid && !supply(tag, VR_UI, uid->data(), false)) return false;
    }
    const DicomElement* implementation = dataSet_.FindChildElement(nullptr, TAG_IMPLEMENTATION_CLASS_UID);
    const bool ours = !implementation || !implementation->hasValue();
    return supply(TAG_FILE_META_INFORMATION_VERSION, VR_OB, kVersion, false) &&
           (!ours || (supply(TAG_IMPLEMENTATION_CLASS_UID, VR_UI, DCM_IMPLEMENTATION_CLASS_UID, false) &&
                      supply(TAG_IMPLEMENTATION_VERSION_NAME, VR_SH, DCM_IMPLEMENTATION_VERSION_NAME, false)));
  }

 private:
  struct Held {
    DicomElement* element = nullptr;
    DicomElement standIn;
    bool inserted = false;
  };

  CDicomDataSet& dataSet_;
  std::array<Held, 6> held_;
  size_t used_ = 0;
};

uint16_t CDicomDataSet::writeFile(DicomStream& stream, uint32_t flags) {
  const SavedSyntax saved = savedSyntaxOf(*this, flags, flags_, syntaxShownAtLoad_);
  if (saved.code != DCM_SUCCESS) return saved.code;
  const uint32_t kind = saved.syntax.kind;
  flags = saved.flags;

  if (flags & DCM_DS_META_HEADER &&
      !(stream.Write(preamble_.data(), DCM_PREAMBLE_BYTES) && stream.Write(kFileMagic.data(), kFileMagic.size()))) {
    return DCM_WRITE_FAILED;
  }
  if (flags & DCM_SAVE_OMIT_GROUP_2) return WriteElements(&stream, nullptr, flags);
  return guarded(DCM_NO_MEMORY, [&] {
    MetaStandIns standIns(*this);
    const char* uid = kind == DCM_COMPRESSION_NONE ? transferSyntaxUid(flags, kind) : saved.fromFrames;
    const bool ready = (!uid || standIns.supply(TAG_TRANSFER_SYNTAX_UID, VR_UI, uid, true)) &&
                       (!(flags & DCM_DS_META_HEADER) || standIns.completeFileMeta());
    return ready ? WriteElements(&stream, nullptr, flags) : DCM_NO_MEMORY;
  });
}

uint16_t CDicomDataSet::SaveStream(DicomStream* stream, uint32_t flags) {
  if (!stream) return DCM_BAD_PARAMETER;
  const uint16_t code = writeFile(*stream, flags);
  const bool closed = stream->Close(FALSE);
  return code == DCM_SUCCESS && !closed ? DCM_WRITE_FAILED : code;
}

// A save that fails leaves the file of that name as it was: the data set goes to a new file beside it, which takes the
// name once it is whole and on the disk, and keeps all that the system holds of the earlier file besides its bytes.
// Where names need not be those of files, as with the caller's own file callbacks, or the earlier file cannot be
// replaced as it was (see planSave), it is written in place.
uint16_t CDicomDataSet::SaveDS(const char* fileName, uint32_t flags) {
  if (const uint16_t code = savedSyntaxOf(*this, flags, flags_, syntaxShownAtLoad_).code; code != DCM_SUCCESS) {
    return code;
  }
  const platform::SavePlan plan =
      fileName && DicomStream::namesMeanFiles() ? platform::planSave(fileName, kBesidePrefix) : platform::SavePlan{};
  if (plan.route == platform::SaveRoute::refused) return DCM_OPEN_FAILED;
  const bool beside = plan.route == platform::SaveRoute::beside;
  uint16_t code = source_->mayBeFile(fileName) ? DetachSource() : DCM_SUCCESS;
  if (code == DCM_SUCCESS) {
    DicomStream file;
    code = file.Open(beside ? plan.beside.data() : fileName, kSaveMode) ? SaveStream(&file, flags) : DCM_OPEN_FAILED;
  }
  if (!beside) return code;
  if (code == DCM_SUCCESS && !platform::completeSave(plan)) {
    code = DCM_OPEN_FAILED;
    // Where the failed replacement took the earlier file away, the new one is the only copy, whole, and it stays.
    if (plan.replaces && !platform::fileIdentity(plan.target.data())) return code;
  }
  if (code != DCM_SUCCESS) platform::deleteFile(plan.beside.data());
  return code;
}

}  // namespace vexo
