/*
 * Finds which overlay groups a data set has, numbers them for callers, and deletes them. One walk
 * over the elements notes, as one bit per slot, which groups have rows, columns and an activation
 * layer. Counting and index lookup then work on these three bit sets alone, so an OverlayGroups
 * object does not follow later changes to the data set. Deletion maps an index to its slot and
 * removes a fixed list of tags there.
 */
#include "dicom/overlays/groups.h"

#include <algorithm>
#include <bit>

#include "dicom/dataset/level.h"

namespace vexo {
namespace {

// These are the tags of the first group, which overlayTag moves to other slots. Both deletions go
// by this list, so an attribute that is not in it stays behind.
constexpr uint32_t kOverlayTags[] = {TAG_OVERLAY_ROWS,
                                     TAG_OVERLAY_COLUMNS,
                                     TAG_OVERLAY_PLANES,
                                     TAG_NUMBER_OF_FRAMES_IN_OVERLAY,
                                     TAG_OVERLAY_DESCRIPTION,
                                     TAG_OVERLAY_TYPE,
                                     TAG_OVERLAY_SUBTYPE,
                                     TAG_OVERLAY_ORIGIN,
                                     TAG_IMAGE_FRAME_ORIGIN,
                                     TAG_OVERLAY_PLANE_ORIGIN,
                                     TAG_OVERLAY_BITS_ALLOCATED,
                                     TAG_OVERLAY_BIT_POSITION,
                                     TAG_OVERLAY_ACTIVATION_LAYER,
                                     TAG_OVERLAY_DESCRIPTOR_GRAY,
                                     TAG_OVERLAY_DESCRIPTOR_RED,
                                     TAG_OVERLAY_DESCRIPTOR_GREEN,
                                     TAG_OVERLAY_DESCRIPTOR_BLUE,
                                     TAG_OVERLAYS_GRAY,
                                     TAG_OVERLAYS_RED,
                                     TAG_OVERLAYS_GREEN,
                                     TAG_OVERLAYS_BLUE,
                                     TAG_ROI_AREA,
                                     TAG_ROI_MEAN,
                                     TAG_ROI_STANDARD_DEVIATION,
                                     TAG_OVERLAY_LABEL,
                                     TAG_OVERLAY_DATA};

uint32_t countOf(uint32_t slots) { return static_cast<uint32_t>(std::popcount(slots)); }
// Counts the slots from 0 up to and including the last: for 3 the mask is 16 - 1 = 15, which
// covers bits 0 to 3.
uint32_t countUpTo(uint32_t slots, uint32_t last) { return countOf(slots & ((2u << last) - 1)); }

}  // namespace

OverlayGroups::OverlayGroups(CDicomDataSet& dataSet) {
  for (DicomElement* element = dataSet.GetFirstElement(nullptr, FALSE, TRUE); element;
       element = CDicomTree<DicomElement>::GetNext(element, false)) {
    // A group below the first overlay group gives a negative difference, which becomes huge as
    // unsigned and is skipped by the next test.
    const uint32_t slot = static_cast<uint32_t>(groupOf(element->tag) - groupOf(TAG_OVERLAY_ROWS)) / 2;
    if (slot >= kOverlaySlots) continue;
    // Halving puts an odd group into the slot of the even one before it, but the comparison with
    // the full tag keeps it out of the sets.
    if (element->tag == overlayTag(slot, TAG_OVERLAY_ROWS)) rows_ |= 1u << slot;
    if (element->tag == overlayTag(slot, TAG_OVERLAY_COLUMNS)) columns_ |= 1u << slot;
    if (element->tag == overlayTag(slot, TAG_OVERLAY_ACTIVATION_LAYER)) activations_ |= 1u << slot;
  }
}

uint32_t OverlayGroups::count() const {
  // Rows and columns must occur in equally many groups, or nothing is counted. Two sized groups
  // and three activation layers give 3.
  return countOf(rows_) == countOf(columns_) ? std::max(countOf(columns_), countOf(activations_)) : 0;
}

std::optional<uint32_t> OverlayGroups::slotOf(uint32_t index) const {
  for (uint32_t slot = 0; slot < kOverlaySlots; ++slot) {
    const uint32_t sized = countUpTo(columns_, slot);
    // Takes the first slot by which enough groups have been seen. With rows and columns in slots 0
    // and 2, index 0 gives slot 0 and index 1 gives slot 2. A slot where the rows and columns so
    // far differ in number is passed over, unless the activation layers suffice.
    if (countUpTo(activations_, slot) > index || (sized > index && sized == countUpTo(rows_, slot))) return slot;
  }
  return std::nullopt;
}

std::optional<uint32_t> OverlayGroups::slotOfActivation(uint32_t index) const {
  for (uint32_t slot = 0; slot < kOverlaySlots; ++slot) {
    if (countUpTo(activations_, slot) > index) return slot;
  }
  return std::nullopt;
}

uint16_t CDicomDataSet::GetOverlayCount(uint32_t* count) {
  if (!count) return DCM_BAD_PARAMETER;
  *count = OverlayGroups(*this).count();
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::DeleteOverlay(uint32_t index, uint32_t) {
  // The slot is looked up anew on each call, so after a deletion the later overlays move down by
  // one index. An index without a slot is no error.
  if (const auto slot = OverlayGroups(*this).slotOf(index)) {
    for (const uint32_t tag : kOverlayTags) DicomLevel(*this).remove(overlayTag(*slot, tag));
  }
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::DeleteAllOverlays() {
  // Goes through every slot without looking at what is present, so it also clears groups that
  // count() leaves out.
  for (uint32_t slot = 0; slot < kOverlaySlots; ++slot) {
    for (const uint32_t tag : kOverlayTags) DicomLevel(*this).remove(overlayTag(slot, tag));
  }
  return DCM_SUCCESS;
}

}  // namespace vexo
