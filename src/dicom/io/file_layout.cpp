#include "dicom/io/file_layout.h"

#include "dicom/dataset/data_set.h"
#include "dicom/tables/dictionary.h"
#include "dicom/tables/vr_table.h"

namespace vexo {
namespace {

constexpr uint32_t kMaxShortLength = 0xFFFE;
constexpr uint32_t kGroupLengthBytes = kShortHeaderBytes + sizeof(uint32_t);

bool startsGroup(const DicomElement& element) {
  return !element.previous || groupOf(element.previous->tag) != groupOf(element.tag);
}

// A VR that readers do not know leaves them guessing the form of its header, so such a value goes as UN.
bool isWritableVr(uint16_t vr) { return hasLongHeader(vr) || dicomVrTable().Find(vr); }

bool dictionaryGivesSequence(uint32_t tag) {
  const DicomDictEntry* entry = dicomDictionary().Find(tag);
  return entry && entry->vr == VR_SQ;
}

// DICOM Part 5 allows an undefined length only for SQ and for OB Pixel Data.
uint16_t containerVr(const DicomElement& container) { return container.tag == TAG_PIXEL_DATA ? VR_OB : VR_SQ; }

// A value of odd length, as a file or a stream can give one, goes with its pad byte.
ElementHeader valueHeader(const DicomElement& element) {
  if (isDirectoryOffset(element.tag)) return {element.tag, VR_UL, sizeof element.directoryKey};
  const uint32_t length = element.paddedLength();
  uint16_t vr = isWritableVr(element.vr) ? element.vr : VR_UN;
  if (!hasLongHeader(vr) && length > kMaxShortLength) vr = element.tag == TAG_LUT_DATA ? VR_OW : VR_UN;
  return {element.tag, vr, length};
}

}  // namespace

// In a file, readers take whatever follows "DICM" for the meta group, so the command group and the odd group before
// the meta group stay in memory only (DICOM Part 10 section 7.1).
bool FileLayout::omits(const DicomElement& element) const {
  const uint16_t group = groupOf(element.tag);
  if (flags_ & DCM_DS_META_HEADER && group < DCM_META_GROUP) return true;
  return flags_ & DCM_SAVE_OMIT_GROUP_2 && group == DCM_META_GROUP;
}

bool FileLayout::wantsGroupLength(const DicomElement& element) const {
  const uint16_t group = groupOf(element.tag);
  if (group == DCM_ITEM_GROUP || omits(element) || !startsGroup(element)) return false;
  return flags_ & DCM_SAVE_GROUP_LENGTHS || (flags_ & DCM_DS_META_HEADER && group == DCM_META_GROUP && !element.parent);
}

// A defined length would make encapsulated Pixel Data look native, and in implicit VR a sequence whose tag the
// dictionary does not give SQ a value: only an undefined length tells readers that it is a sequence.
uint32_t FileLayout::containerLength(const DicomElement& container, uint64_t contentSize) const {
  const bool readsAsSequence = container.isItem() || encoding().explicitVr || dictionaryGivesSequence(container.tag);
  const bool defined = flags_ & DCM_SAVE_DEFINED_LENGTHS && container.tag != TAG_PIXEL_DATA && readsAsSequence &&
                       contentSize <= DCM_MAX_VALUE_LENGTH;
  return defined ? static_cast<uint32_t>(contentSize) : DCM_UNDEFINED_LENGTH;
}

bool FileLayout::lacksOffsetTable(const DicomElement& element) {
  return element.tag == TAG_PIXEL_DATA && element.hasUndefinedLength() && !element.firstChild;
}

uint64_t FileLayout::contentSizeOf(const DicomElement& container) const {
  return levelSize(container.firstChild) + (lacksOffsetTable(container) ? kShortHeaderBytes : 0);
}

ElementHeader FileLayout::headerOf(const DicomElement& element) const {
  if (!element.hasUndefinedLength()) return valueHeader(element);
  const uint64_t contentSize = flags_ & DCM_SAVE_DEFINED_LENGTHS ? contentSizeOf(element) : 0;
  return {element.tag, containerVr(element), containerLength(element, contentSize)};
}

uint64_t FileLayout::sizeOf(const DicomElement& element) const {
  if (omits(element)) return 0;
  if (!element.hasUndefinedLength()) {
    const ElementHeader header = valueHeader(element);
    return uint64_t{GetHeaderSize(header, encodingOf(element))} + header.length;
  }
  const uint64_t contentSize = contentSizeOf(element);
  const ElementHeader header{element.tag, containerVr(element), containerLength(element, contentSize)};
  return GetHeaderSize(header, encodingOf(element)) + contentSize +
         (header.length == DCM_UNDEFINED_LENGTH ? kShortHeaderBytes : 0);
}

uint64_t FileLayout::groupSize(const DicomElement* first) const {
  uint64_t size = 0;
  for (const DicomElement* element = first; element && groupOf(element->tag) == groupOf(first->tag);
       element = element->next) {
    size += sizeOf(*element);
  }
  return size;
}

uint64_t FileLayout::levelSize(const DicomElement* first) const {
  uint64_t size = 0;
  for (const DicomElement* element = first; element; element = element->next) {
    if (!startsGroup(*element)) continue;
    const uint64_t group = groupSize(element);
    size += group + (wantsGroupLength(*element) && group <= UINT32_MAX ? kGroupLengthBytes : 0);
  }
  return size;
}

std::optional<uint32_t> FileLayout::groupLengthBefore(const DicomElement& element) const {
  if (!wantsGroupLength(element)) return std::nullopt;
  const uint64_t size = groupSize(&element);
  return size <= UINT32_MAX ? std::optional(static_cast<uint32_t>(size)) : std::nullopt;
}

uint64_t FileLayout::locateItems(const DicomElement* first, uint64_t position, const ItemVisitor& visit) const {
  for (const DicomElement* element = first; element; element = element->next) {
    if (omits(*element)) continue;
    if (groupLengthBefore(*element)) position += kGroupLengthBytes;
    if (element->isItem()) visit(*element, position);
    const ElementHeader header = headerOf(*element);
    position += GetHeaderSize(header, encodingOf(*element));
    if (element->hasUndefinedLength()) {
      position =
          locateItems(element->firstChild, position, visit) + (lacksOffsetTable(*element) ? kShortHeaderBytes : 0);
      if (header.length == DCM_UNDEFINED_LENGTH) position += kShortHeaderBytes;
    } else {
      position += header.length;
    }
  }
  return position;
}

void FileLayout::locateItems(const DicomElement* first, const ItemVisitor& visit) const {
  locateItems(first, flags_ & DCM_DS_META_HEADER ? DCM_PREAMBLE_BYTES + kFileMagic.size() : 0, visit);
}

uint64_t CDicomDataSet::GetGroupLength(const DicomElement* first, uint32_t flags) const {
  return first && !first->isItem() ? FileLayout(flags).groupSize(first) : 0;
}

uint64_t CDicomDataSet::GetItemsLength(const DicomElement* level, uint32_t flags) const {
  return FileLayout(flags).levelSize(tree_.GetFirst(level, true));
}

uint64_t CDicomDataSet::GetItemOffset(const DicomElement* item, uint32_t flags) const {
  uint64_t offset = 0;
  FileLayout(flags).locateItems(tree_.firstUnder(nullptr), [&](const DicomElement& visited, uint64_t position) {
    if (&visited == item) offset = position;
  });
  return offset;
}

}  // namespace vexo
