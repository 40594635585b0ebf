// Inserting, deleting, walking and finding elements.
#include <algorithm>

#include "dicom/dataset/data_set.h"
#include "dicom/tables/dictionary.h"

namespace vexo {
namespace {

using Tree = CDicomTree<DicomElement>;

// The tags that the walking methods pass over unless the caller asks for them. isVolatile searches
// the table by halving, so a new tag belongs at its numeric place, not at the end.
constexpr uint32_t kVolatileTags[] = {TAG_TRANSFER_SYNTAX_UID,
                                      TAG_FIRST_ROOT_RECORD_OFFSET,
                                      TAG_LAST_ROOT_RECORD_OFFSET,
                                      TAG_NEXT_RECORD_OFFSET,
                                      TAG_LOWER_LEVEL_RECORD_OFFSET,
                                      TAG_SAMPLES_PER_PIXEL,
                                      TAG_PHOTOMETRIC_INTERPRETATION,
                                      TAG_PLANAR_CONFIGURATION,
                                      TAG_NUMBER_OF_FRAMES,
                                      TAG_ROWS,
                                      TAG_COLUMNS,
                                      TAG_PIXEL_SPACING,
                                      TAG_PIXEL_ASPECT_RATIO,
                                      TAG_BITS_ALLOCATED,
                                      TAG_BITS_STORED,
                                      TAG_HIGH_BIT,
                                      TAG_PIXEL_REPRESENTATION,
                                      TAG_SMALLEST_IMAGE_PIXEL_VALUE,
                                      TAG_LARGEST_IMAGE_PIXEL_VALUE,
                                      TAG_RED_PALETTE_DESCRIPTOR,
                                      TAG_GREEN_PALETTE_DESCRIPTOR,
                                      TAG_BLUE_PALETTE_DESCRIPTOR,
                                      TAG_PALETTE_UID,
                                      TAG_RED_PALETTE_DATA,
                                      TAG_GREEN_PALETTE_DATA,
                                      TAG_BLUE_PALETTE_DATA,
                                      TAG_TIME_SLOT_VECTOR,
                                      TAG_SLICE_VECTOR,
                                      TAG_NUMBER_OF_SLICES};
// With a tag out of order, binary_search could miss entries that are present. The build stops here
// instead.
static_assert(std::is_sorted(std::begin(kVolatileTags), std::end(kVolatileTags)));

// Indexed by Data Value Representation.
constexpr uint16_t kCurveVrs[] = {VR_US, VR_SS, VR_FL, VR_FD, VR_SL};

// An item is judged by its parent: the fragments directly under Pixel Data are volatile, the items
// of a sequence are not. Pixel Data itself is not in the table and stays visible.
bool isVolatile(const DicomElement& element) {
  if (element.isItem()) return element.parent && element.parent->tag == TAG_PIXEL_DATA;
  return std::binary_search(std::begin(kVolatileTags), std::end(kVolatileTags), element.tag);
}

using Step = DicomElement* (*)(const DicomElement*, bool levelOnly);

// The starting element is tested too, so callers take their first step before the call. `step`
// sets the direction in which hidden elements are passed over.
DicomElement* firstShown(DicomElement* element, Step step, bool levelOnly, bool includeVolatile) {
  while (element && !includeVolatile && isVolatile(*element)) element = step(element, levelOnly);
  return element;
}

// Like firstShown, this tests the starting element first. It does not filter volatile elements.
DicomElement* firstWithTag(DicomElement* element, Step step, bool levelOnly, uint32_t tag) {
  while (element && element->tag != tag) element = step(element, levelOnly);
  return element;
}

// Searching from the end makes adding elements in order a constant cost.
DicomElement* lastUpTo(DicomElement* last, uint32_t tag) {
  while (last && last->tag > tag) last = last->previous;
  // Relies on siblings being in ascending tag order. Among tags 0x10, 0x20 and 0x30, a search for
  // 0x25 passes 0x30 and stops at 0x20; one for 0x05 runs off the front and gives null.
  return last;
}

// Null is the place before the first sibling.
DicomElement* predecessorOfNew(const Tree& tree, const DicomElement* parent, uint32_t tag, uint32_t itemIndex) {
  DicomElement* last = tree.lastUnder(parent);
  // Items all share one tag, so their place comes from the index instead of the tag order.
  if (tag != TAG_ITEM) return lastUpTo(last, tag);
  // The top level has no childCount to compare with. An index that is too large there is caught by
  // the walk below, which runs out of siblings.
  if (itemIndex == DCM_APPEND || (parent && itemIndex >= parent->childCount)) return last;
  DicomElement* successor = tree.firstUnder(parent);
  for (; successor && itemIndex > 0; --itemIndex) successor = successor->next;
  // For items A, B, C and index 1, the walk stops at B and the answer is A. Index 0 stops at A,
  // whose missing predecessor gives null, so the new item goes first.
  return successor ? successor->previous : last;
}

}  // namespace

// Null passes because it stands for the top level, so a method that needs a real element must test
// for null itself. Membership is checked just while a callback is set, and the callback hears of
// each refusal.
bool CDicomDataSet::admits(DicomElement* element) {
  if (!element || !badElementCallback_ || IsElementInDataSet(element)) return true;
  badElementCallback_(element, DCM_FOREIGN_ELEMENT, badElementUser_);
  return false;
}

// Links without checking for a frozen data set, a duplicate tag or an unsuitable parent;
// InsertElement does that first. FrameCountUpdate calls it directly.
DicomElement* CDicomDataSet::linkElement(DicomElement* parent, uint32_t tag, uint16_t vr, bool undefinedLength,
                                         uint32_t itemIndex) {
  DicomElement* before = predecessorOfNew(tree_, parent, tag, itemIndex);
  DicomElement* element =
      before ? tree_.Insert(before, TreePosition::after) : tree_.Insert(parent, TreePosition::firstChild);
  if (!element) return nullptr;
  element->tag = tag;
  element->vr = vr;
  // The condition covers both tests before the `?`. A sequence gets an undefined length whatever
  // the caller passed, because InsertElement refuses children under a parent of any other length.
  element->length = undefinedLength || vr == VR_SQ ? DCM_UNDEFINED_LENGTH : 0;
  // childCount holds direct children and is the bound for item indexes, so it has to change with
  // each link and unlink.
  if (parent) ++parent->childCount;
  return element;
}

// The count is lowered first, while the element still has its parent link.
void CDicomDataSet::unlinkElement(DicomElement* element) {
  if (element->parent) --element->parent->childCount;
  tree_.Remove(element);
}

// With asChild false, `neighbour` merely names the level: the new element still goes where its tag
// belongs, not next to `neighbour`. Null with asChild true means the top level.
DicomElement* CDicomDataSet::InsertElement(DicomElement* neighbour, BOOL asChild, uint32_t tag, uint16_t vr,
                                           BOOL undefinedLength, uint32_t itemIndex) {
  if (frozen_ || !admits(neighbour) || isFraming(tag)) return nullptr;
  DicomElement* parent = asChild ? neighbour : Tree::GetParent(neighbour);
  if (parent && !parent->hasUndefinedLength()) return nullptr;
  // A tag occurs once in a level, items excepted. FindChildElement counts on this when it stops at
  // the first match.
  if (tag != TAG_ITEM && FindChildElement(parent, tag)) return nullptr;
  // A VR given by the caller wins over the dictionary. For VR_NONE and a tag that the dictionary
  // lacks, the element keeps VR_NONE.
  if (const DicomDictEntry* entry = vr == VR_NONE ? dicomDictionary().Find(tag) : nullptr) vr = entry->vr;
  return linkElement(parent, tag, vr, undefinedLength, itemIndex);
}

// The neighbour is fetched before the unlinking, while the element's links still hold. Null is
// accepted and does nothing, which lets DicomLevel::remove pass on a search that found no element.
DicomElement* CDicomDataSet::DeleteElement(DicomElement* element) {
  if (frozen_ || !element || !admits(element)) return nullptr;
  DicomElement* neighbour = Tree::GetNeighbour(element);
  unlinkElement(element);
  return neighbour;
}

DicomElement* CDicomDataSet::GetRootElement(DicomElement* element) {
  return admits(element) ? Tree::GetRoot(element) : nullptr;
}

DicomElement* CDicomDataSet::GetParentElement(DicomElement* element) {
  return admits(element) ? Tree::GetParent(element) : nullptr;
}

DicomElement* CDicomDataSet::GetChildElement(DicomElement* parent, BOOL includeVolatile) {
  // Stepping with levelOnly set keeps the search among the children when the first of them is
  // hidden.
  return admits(parent) ? firstShown(Tree::GetFirstChild(parent), Tree::GetNext, true, includeVolatile) : nullptr;
}

DicomElement* CDicomDataSet::GetFirstElement(DicomElement* element, BOOL levelOnly, BOOL includeVolatile) {
  if (!admits(element)) return nullptr;
  return firstShown(tree_.GetFirst(element, levelOnly), Tree::GetNext, levelOnly, includeVolatile);
}

DicomElement* CDicomDataSet::GetLastElement(DicomElement* element, BOOL levelOnly, BOOL includeVolatile) {
  if (!admits(element)) return nullptr;
  // Hidden elements at the end are passed over backwards, so the result is the last one shown.
  return firstShown(tree_.GetLast(element, levelOnly), Tree::GetPrev, levelOnly, includeVolatile);
}

DicomElement* CDicomDataSet::GetPrevElement(DicomElement* element, BOOL levelOnly, BOOL includeVolatile) {
  if (!admits(element)) return nullptr;
  return firstShown(Tree::GetPrev(element, levelOnly), Tree::GetPrev, levelOnly, includeVolatile);
}

DicomElement* CDicomDataSet::GetNextElement(DicomElement* element, BOOL levelOnly, BOOL includeVolatile) {
  if (!admits(element)) return nullptr;
  return firstShown(Tree::GetNext(element, levelOnly), Tree::GetNext, levelOnly, includeVolatile);
}

uint32_t CDicomDataSet::GetElementDepth(DicomElement* element) { return admits(element) ? Tree::GetDepth(element) : 0; }

DicomElement* CDicomDataSet::FindFirstElement(DicomElement* element, uint32_t tag, BOOL levelOnly) {
  // Volatile elements are included, or a search for a tag such as Rows would find nothing.
  return firstWithTag(GetFirstElement(element, levelOnly, TRUE), Tree::GetNext, levelOnly, tag);
}

DicomElement* CDicomDataSet::FindLastElement(DicomElement* element, uint32_t tag, BOOL levelOnly) {
  return firstWithTag(GetLastElement(element, levelOnly, TRUE), Tree::GetPrev, levelOnly, tag);
}

DicomElement* CDicomDataSet::FindPrevElement(DicomElement* element, BOOL levelOnly) {
  DicomElement* previous = GetPrevElement(element, levelOnly, TRUE);
  // The search begins one step away, since firstWithTag would otherwise return the element it
  // started from.
  return previous ? firstWithTag(previous, Tree::GetPrev, levelOnly, element->tag) : nullptr;
}

DicomElement* CDicomDataSet::FindNextElement(DicomElement* element, BOOL levelOnly) {
  DicomElement* next = GetNextElement(element, levelOnly, TRUE);
  return next ? firstWithTag(next, Tree::GetNext, levelOnly, element->tag) : nullptr;
}

BOOL CDicomDataSet::IsVolatileElement(DicomElement* element) {
  // A refused element counts as volatile, a null one does not.
  return !admits(element) || (element && isVolatile(*element));
}

DicomElement* CDicomDataSet::FindChildElement(const DicomElement* parent, uint32_t tag) const {
  // The search from the end would give the last item, so items are sought from the front.
  if (tag == TAG_ITEM) return firstWithTag(tree_.firstUnder(parent), Tree::GetNext, true, tag);
  DicomElement* element = lastUpTo(tree_.lastUnder(parent), tag);
  // lastUpTo stops at the nearest tag that is not higher, so an absent tag is known without
  // walking the rest of the level.
  return element && element->tag == tag ? element : nullptr;
}

DicomElement* CDicomDataSet::FindOrInsertElement(DicomElement* parent, uint32_t tag) {
  if (!admits(parent)) return nullptr;
  // An existing element is returned even from a frozen data set; the refusal comes from
  // InsertElement.
  if (DicomElement* existing = FindChildElement(parent, tag)) return existing;
  DicomElement* sibling = tree_.lastUnder(parent);
  // The last sibling serves as reference for the VR, so that attributes on the same level can be
  // consulted. In an empty level the parent takes its place, and the flag says so.
  return InsertElement(parent, TRUE, tag, vrInContext(sibling ? sibling : parent, tag, !sibling), FALSE, DCM_APPEND);
}

// The VR may depend on neighbouring attributes, so the special cases come before the dictionary,
// which has one fixed answer for a tag.
uint16_t CDicomDataSet::vrInContext(const DicomElement* reference, uint32_t tag, bool referenceIsParent) const {
  const auto numberBeside = [&](uint32_t other, uint16_t whenMissing) {
    const DicomElement* element = FindChildElement(Tree::GetParent(reference), other);
    uint16_t number = 0;
    return element && ValueReader(*element).read(&number, sizeof number) ? number : whenMissing;
  };
  // Repeating groups describe themselves: a tag in group 0x5002 takes its attributes from 0x5002,
  // whatever group the constant names.
  const auto inOwnGroup = [&](uint32_t other) { return makeTag(groupOf(tag), elementOf(other)); };
  // 8 bits give OB, 12 or 16 give OW. A missing or unreadable count is taken as 16 and so gives
  // OW.
  const auto bytesOrWords = [&](uint32_t bitsTag) { return numberBeside(bitsTag, 16) > 8 ? VR_OW : VR_OB; };

  if (elementOf(tag) == 0) return VR_UL;
  if (tag == TAG_ITEM) {
    const DicomElement* parent = referenceIsParent ? reference : Tree::GetParent(reference);
    // Fragments share the VR of the element that holds them. Items of a sequence, or without a
    // parent, get OB.
    return parent && parent->vr != VR_SQ ? parent->vr : VR_OB;
  }
  if (tag == TAG_PIXEL_DATA) return bytesOrWords(TAG_BITS_ALLOCATED);
  if ((tag & DCM_REPEATING_GROUP_MASK) == TAG_AUDIO_SAMPLE_DATA) {
    return bytesOrWords(inOwnGroup(TAG_AUDIO_SAMPLE_FORMAT));
  }
  if ((tag & DCM_REPEATING_GROUP_MASK) == TAG_CURVE_DATA) {
    const uint16_t representation = numberBeside(inOwnGroup(TAG_DATA_VALUE_REPRESENTATION), 0);
    // A value of 2 selects FL. A missing one reads as 0 and gives US, as does 5 or more, which
    // lies past the table.
    return representation < std::size(kCurveVrs) ? kCurveVrs[representation] : VR_US;
  }
  const DicomDictEntry* entry = dicomDictionary().Find(tag);
  return entry ? entry->vr : VR_UN;
}

uint16_t CDicomDataSet::GetElementVR(DicomElement* reference, uint32_t tag, BOOL referenceIsParent) {
  return admits(reference) ? vrInContext(reference, tag, referenceIsParent) : VR_NONE;
}

}  // namespace vexo
