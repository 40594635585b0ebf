// The annotation library's containers, kept as the elements of a private block at the top level.
#include <array>
#include <string_view>

#include "dicom/dataset/level.h"
#include "platform/global_memory.h"

namespace vexo {
namespace {

using platform::MovableBlock;

// Twenty characters, an even number, so the stored value needs no padding and IsAnnotationCreator
// can ask for exactly this length.
constexpr std::string_view kCreator = "VEXO_ANNOTATION_0013";
constexpr uint16_t kFirstGroup = 0x0051;
constexpr uint16_t kLastGroup = 0x00FF;
constexpr uint16_t kFirstCreator = 0x10;
constexpr uint16_t kLastCreator = 0xFF;

bool isPrivateGroup(uint16_t group) { return group % 2 != 0; }
bool isCreatorNumber(uint16_t number) { return number >= kFirstCreator && number <= kLastCreator; }

// A half that is 0 leaves the choice open.
bool isBlockRequest(uint32_t tag) {
  return (groupOf(tag) == 0 || isPrivateGroup(groupOf(tag))) &&
         (elementOf(tag) == 0 || isCreatorNumber(elementOf(tag)));
}

// A block at 0x00510010 satisfies the requests 0, 0x00510010 and 0x00510000, but not 0x00510011.
// When the request has no group, its number is not compared.
bool meetsRequest(uint32_t blockTag, uint32_t request) {
  return groupOf(request) == 0 || request == blockTag || request == makeTag(groupOf(blockTag), 0);
}

// 0 when every candidate is taken.
uint32_t freeBlockTag(const CDicomDataSet& dataSet, uint32_t request) {
  // With an open group, the odd groups from 0x0051 to 0x00FF are tried with one and the same
  // number, which is never advanced. With a given group there is a single candidate.
  const bool anyGroup = groupOf(request) == 0;
  const uint16_t number = elementOf(request) != 0 ? elementOf(request) : kFirstCreator;
  const uint32_t lastGroup = anyGroup ? kLastGroup : groupOf(request);
  // The counter has 32 bits because a 16-bit one would wrap from 0xFFFF to 1 and never pass the
  // last group.
  for (uint32_t group = anyGroup ? kFirstGroup : groupOf(request); group <= lastGroup; group += 2) {
    const uint32_t tag = makeTag(static_cast<uint16_t>(group), number);
    if (!dataSet.FindChildElement(nullptr, tag)) return tag;
  }
  return 0;
}

// The creator's number becomes the high byte of the element numbers it reserves: the block
// 0x00510010 keeps container 0 at 0x00511000. The remainder wraps an index past the last container
// back among the existing ones.
uint32_t containerTag(uint32_t blockTag, uint32_t index) {
  return makeTag(groupOf(blockTag),
                 static_cast<uint16_t>(elementOf(blockTag) << 8 | index % DCM_ANNOTATION_CONTAINERS));
}

DicomElement* findContainer(const CDicomDataSet& dataSet, const DicomElement* block, uint32_t index) {
  return block ? dataSet.FindChildElement(nullptr, containerTag(block->tag, index)) : nullptr;
}

// Null on failure. A block of no bytes could not be locked, so an empty value gets one.
MovableBlock readContainer(CDicomDataSet& dataSet, DicomElement& element) {
  if (element.hasUndefinedLength()) return nullptr;
  MovableBlock block(platform::allocateMovable(std::max<size_t>(element.length, 1), platform::Fill::zero));
  void* bytes = block ? platform::lockMovable(block.get()) : nullptr;
  if (!bytes) return nullptr;
  const bool whole = element.length == 0 || dataSet.GetBinaryValue(&element, bytes, element.length);
  // The caller receives the block unlocked and owns it. A value that could not be read in full is
  // freed here instead.
  platform::unlockMovable(block.get());
  return whole ? std::move(block) : nullptr;
}

// Takes over the block and frees it on return. The length may come from the annotation library, so
// it is checked against the block's real size before that many bytes are used.
bool writeContainer(CDicomDataSet& dataSet, uint32_t tag, MovableBlock block, uint32_t length) {
  const void* bytes = block ? platform::lockMovable(block.get()) : nullptr;
  return bytes && length <= platform::movableSize(block.get()) &&
         DicomLevel(dataSet).setBytes(tag, bytes, length, VR_UN);
}

}  // namespace

BOOL CDicomDataSet::IsAnnotationCreator(DicomElement* element) {
  if (!isGiven(element) || !isPrivateGroup(groupOf(element->tag)) || !isCreatorNumber(elementOf(element->tag))) {
    return FALSE;
  }
  std::array<char, kCreator.size()> text{};
  return element->length == text.size() && GetBinaryValue(element, text.data(), element->length) &&
         std::string_view(text.data(), text.size()) == kCreator;
}

// A creator inside an item reserves nothing at the top level, where the same tags may be someone else's.
DicomElement* CDicomDataSet::FindAnnotationBlock(const char* /*creator*/) {
  // With several blocks the first one in order wins. The name passed in is not looked at.
  DicomElement* element = tree_.firstUnder(nullptr);
  while (element && !IsAnnotationCreator(element)) element = element->next;
  return element;
}

BOOL CDicomDataSet::CreateAnnotationBlock(DicomElement* copyOut, uint32_t blockTag) {
  if (!copyOut) return TRUE;
  const uint32_t tag = isBlockRequest(blockTag) ? freeBlockTag(*this, blockTag) : 0;
  if (tag == 0 || !DicomLevel(*this).setBytes(tag, kCreator.data(), kCreator.size(), VR_LO)) return FALSE;
  // The copy only describes the creator and is not linked into the tree. Its tag is what
  // SetAnnotation needs to place the containers.
  copyOut->tag = tag;
  copyOut->vr = VR_LO;
  copyOut->length = kCreator.size();
  return TRUE;
}

uint16_t CDicomDataSet::SetAnnotation(void* container, uint32_t argument2, uint32_t argument3, BOOL merge,
                                      uint32_t index, uint32_t* blockTag) {
  if (!annotationSlots_.setContainer) return DCM_ANNOTATION_SUPPORT_MISSING;
  // The tag goes both ways: on entry it asks for a certain block, and later it receives the tag of
  // the block in use.
  const uint32_t request = blockTag ? *blockTag : 0;
  if (index >= DCM_ANNOTATION_CONTAINERS || !container || !isBlockRequest(request)) return DCM_BAD_PARAMETER;

  DicomElement created;
  const DicomElement* block = FindAnnotationBlock(kCreator.data());
  if (block && !meetsRequest(block->tag, request)) return DCM_ANNOTATION_BLOCK_MISMATCH;
  if (!block && !CreateAnnotationBlock(&created, request)) return DCM_NO_MEMORY;
  if (!block) block = &created;
  if (blockTag) *blockTag = block->tag;

  const uint32_t tag = containerTag(block->tag, index);
  // These stay null and 0 unless there is an old value to merge with, so a new or replaced
  // container starts from nothing.
  HGLOBAL data = nullptr;
  uint32_t length = 0;
  if (DicomElement* element = FindChildElement(nullptr, tag); !element) {
    if (!InsertElement(nullptr, FALSE, tag, VR_UN, FALSE, 0)) return DCM_NO_MEMORY;
  } else if (merge) {
    data = readContainer(*this, *element).release();
    length = element->length;
    if (!data) return DCM_NO_MEMORY;
  }
  // The library gets the addresses of the handle and the length and can change both, so the handle
  // must have no other owner during the call. Wrapping it afterwards frees it whether or not the
  // call succeeded.
  const uint32_t result = annotationSlots_.setContainer(container, argument2, argument3, &data, &length, merge);
  MovableBlock bytes(data);
  return result == ANN_SUCCESS && writeContainer(*this, tag, std::move(bytes), length) ? DCM_SUCCESS : DCM_NO_MEMORY;
}

uint16_t CDicomDataSet::GetAnnotation(void* out, uint32_t index, uint32_t argument) {
  if (!annotationSlots_.getContainer) return DCM_ANNOTATION_SUPPORT_MISSING;
  if (!out) return DCM_BAD_PARAMETER;
  // A missing block and a missing container give the same answer, because findContainer turns a
  // null block into a null element.
  DicomElement* element = findContainer(*this, FindAnnotationBlock(kCreator.data()), index);
  if (!element) return DCM_ANNOTATION_NOT_FOUND;
  const MovableBlock data = readContainer(*this, *element);
  const void* bytes = data ? platform::lockMovable(data.get()) : nullptr;
  const bool understood = bytes && annotationSlots_.getContainer(bytes, element->length, out, argument) == ANN_SUCCESS;
  return understood ? DCM_SUCCESS : DCM_OPERATION_FAILED;
}

uint16_t CDicomDataSet::ListAnnotations(uint32_t present[DCM_ANNOTATION_CONTAINERS], uint32_t* blockTag) {
  if (!annotationSlots_.getContainer) return DCM_ANNOTATION_SUPPORT_MISSING;
  if (!present) return DCM_BAD_PARAMETER;
  const DicomElement* block = FindAnnotationBlock(kCreator.data());
  if (!block) return DCM_ANNOTATION_NOT_FOUND;
  if (blockTag) *blockTag = block->tag;
  for (uint32_t index = 0; index < DCM_ANNOTATION_CONTAINERS; ++index) {
    present[index] = findContainer(*this, block, index) != nullptr;
  }
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::DeleteAnnotation(int32_t index, uint32_t objectIndex) {
  if (!annotationSlots_.getContainer || !annotationSlots_.deleteFromContainer) return DCM_ANNOTATION_SUPPORT_MISSING;
  if (index < DCM_ALL_CONTAINERS || index >= static_cast<int32_t>(DCM_ANNOTATION_CONTAINERS)) return DCM_BAD_PARAMETER;
  DicomElement* block = FindAnnotationBlock(kCreator.data());
  if (!block) return DCM_ANNOTATION_NOT_FOUND;
  if (index == DCM_ALL_CONTAINERS) {
    // The containers go before the creator, because their tags are worked out from its tag.
    for (uint32_t each = 0; each < DCM_ANNOTATION_CONTAINERS; ++each) DeleteElement(findContainer(*this, block, each));
    return deleteIfAny(block);
  }

  DicomElement* element = findContainer(*this, block, static_cast<uint32_t>(index));
  // Deleting all objects removes the container's element but leaves the creator in place, even
  // when no container remains.
  if (objectIndex == DCM_ALL) return deleteIfAny(element);
  if (!element) return DCM_ANNOTATION_NOT_FOUND;
  MovableBlock data = readContainer(*this, *element);
  if (!data) return DCM_OPERATION_FAILED;
  uint32_t length = element->length;
  // The length goes in by address, and the value that comes back decides how many bytes of the
  // block are stored.
  annotationSlots_.deleteFromContainer(data.get(), &length, objectIndex);
  return writeContainer(*this, element->tag, std::move(data), length) ? DCM_SUCCESS : DCM_OPERATION_FAILED;
}

}  // namespace vexo
