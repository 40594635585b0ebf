// The attributes of an overlay plane. DICOM counts an origin's row and column from 1, and the record from 0.
#include <algorithm>

#include "dicom/dataset/level.h"
#include "dicom/overlays/groups.h"
#include "platform/text.h"

namespace vexo {
namespace {

// Reads each attribute of a group wherever it first occurs.
struct GroupReader {
  CDicomDataSet& dataSet;
  // Slots count the overlay groups from 0, and overlayTag moves a tag of the first group to the
  // group of a slot.
  uint32_t slot;

  // The value is read at the level where the element was found, which need not be the top one.
  DicomLevel levelOf(uint32_t tag) const { return DicomLevel::beside(dataSet, findOverlayElement(dataSet, slot, tag)); }
  bool has(uint32_t tag) const { return findOverlayElement(dataSet, slot, tag) != nullptr; }
  // An absent number reads as 0, so the two look the same to the caller. integer() keeps them
  // apart, which the test for required attributes relies on.
  double number(uint32_t tag) const { return levelOf(tag).number(overlayTag(slot, tag)).value_or(0); }
  bool text(uint32_t tag, std::span<char> field) const { return levelOf(tag).readText(overlayTag(slot, tag), field); }

  std::optional<int32_t> integer(uint32_t tag, uint32_t index = 0) const {
    return levelOf(tag).integer(overlayTag(slot, tag), index);
  }

  int32_t origin(uint32_t index) const {
    const int32_t value = integer(TAG_OVERLAY_ORIGIN, index).value_or(0);
    // Origin 1 becomes 0. Values below 1 are kept, so 0 stays 0 and -5 stays -5, and an absent
    // origin is 0 as well.
    return value >= 1 ? value - 1 : value;
  }
};

// Writes a group's attributes at the top level.
struct GroupWriter {
  // Unlike the reader, which follows an element to its own level, the writer uses this one level
  // for everything.
  DicomLevel top;
  uint32_t slot;

  bool number(uint32_t tag, double value) const { return top.setNumber(overlayTag(slot, tag), value); }
  bool text(uint32_t tag, std::span<const char> field) const {
    return top.setText(overlayTag(slot, tag), textOf(field));
  }

  // An empty text does not replace an element that is already there, so a text cannot be cleared
  // this way. If there is no element, an empty one is written.
  bool optionalText(uint32_t tag, std::span<const char> field) const {
    return (textOf(field).empty() && top.find(overlayTag(slot, tag))) || text(tag, field);
  }
};

bool writePlane(const GroupWriter& group, const OverlayAttributes& attributes) {
  // With OVL_BIT_PLANE the overlay lies in a bit of the image's pixels, so it takes over the
  // image's allocated bits and the given position. Otherwise it has data of its own, with 1 bit
  // allocated at position 0. The allocated bits in the record are not used.
  const bool inPixels = (attributes.flags & OVL_BIT_PLANE) != 0;
  // The row comes before the column, so Y is first, in the order in which readOverlayAttributes
  // takes indexes 0 and 1.
  const double origin[] = {attributes.originY + 1.0, attributes.originX + 1.0};
  // The chain stops at the first attribute that cannot be written, and those before it stay in the
  // data set.
  return group.number(TAG_OVERLAY_ROWS, attributes.details.rows) &&
         group.number(TAG_OVERLAY_COLUMNS, attributes.details.columns) &&
         group.text(TAG_OVERLAY_TYPE, attributes.details.type) &&
         group.top.setNumbers(overlayTag(group.slot, TAG_OVERLAY_ORIGIN), origin) &&
         group.number(TAG_OVERLAY_BITS_ALLOCATED, inPixels ? group.top.number(TAG_BITS_ALLOCATED).value_or(0) : 1) &&
         group.number(TAG_OVERLAY_BIT_POSITION, inPixels ? attributes.bitPosition : 0);
}

// The texts are optional, but the three ROI numbers are written even when they are 0.
bool writeDescription(const GroupWriter& group, const OverlayDetails& details) {
  return group.optionalText(TAG_OVERLAY_DESCRIPTION, details.description) &&
         group.optionalText(TAG_OVERLAY_SUBTYPE, details.subtype) &&
         group.optionalText(TAG_OVERLAY_LABEL, details.label) && group.number(TAG_ROI_AREA, details.roiArea) &&
         group.number(TAG_ROI_MEAN, details.roiMean) &&
         group.number(TAG_ROI_STANDARD_DEVIATION, details.roiStandardDeviation);
}

bool writeFrames(const GroupWriter& group, const OverlayDetails& details) {
  // A count is stored from two frames up, together with the first frame. For fewer it is removed,
  // as a group without a count is read as having one frame.
  if (details.frameCount >= 2) {
    return group.number(TAG_NUMBER_OF_FRAMES_IN_OVERLAY, details.frameCount) &&
           group.number(TAG_IMAGE_FRAME_ORIGIN, details.firstFrame);
  }
  group.top.remove(overlayTag(group.slot, TAG_NUMBER_OF_FRAMES_IN_OVERLAY));
  return true;
}

}  // namespace

uint16_t readOverlayAttributes(CDicomDataSet& dataSet, uint32_t slot, OverlayAttributes& out) {
  const GroupReader group{dataSet, slot};
  const auto rows = group.integer(TAG_OVERLAY_ROWS);
  const auto columns = group.integer(TAG_OVERLAY_COLUMNS);
  const auto bitsAllocated = group.integer(TAG_OVERLAY_BITS_ALLOCATED);
  const auto bitPosition = group.integer(TAG_OVERLAY_BIT_POSITION);
  // These five attributes make a plane readable. The output is left alone until they have been
  // found, whereas any attribute read further down may be absent.
  if (!rows || !columns || !bitsAllocated || !bitPosition || !group.has(TAG_OVERLAY_TYPE)) return DCM_OVERLAY_NOT_FOUND;

  // Assigning the whole record also resets the fields that are not named here. A group without
  // overlay data is taken to have its plane in the pixels.
  out = {.originX = group.origin(1),
         .originY = group.origin(0),
         .flags = group.has(TAG_OVERLAY_DATA) ? 0u : OVL_BIT_PLANE,
         .bitPosition = static_cast<uint16_t>(*bitPosition)};
  OverlayDetails& details = out.details;
  details.rows = static_cast<uint16_t>(*rows);
  details.columns = static_cast<uint16_t>(*columns);
  details.bitsAllocated = static_cast<uint16_t>(*bitsAllocated);
  details.roiArea = group.integer(TAG_ROI_AREA).value_or(0);
  details.roiMean = group.number(TAG_ROI_MEAN);
  details.roiStandardDeviation = group.number(TAG_ROI_STANDARD_DEVIATION);
  // An absent count, 0 and negative numbers all become 1.
  details.frameCount = std::max(group.integer(TAG_NUMBER_OF_FRAMES_IN_OVERLAY).value_or(0), 1);
  details.firstFrame = static_cast<uint16_t>(group.integer(TAG_IMAGE_FRAME_ORIGIN).value_or(0));
  group.text(TAG_OVERLAY_TYPE, details.type);
  group.text(TAG_OVERLAY_DESCRIPTION, details.description);
  group.text(TAG_OVERLAY_SUBTYPE, details.subtype);
  group.text(TAG_OVERLAY_LABEL, details.label);
  group.text(TAG_OVERLAY_ACTIVATION_LAYER, details.activationLayer);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::GetOverlayAttributes(uint32_t index, OverlayAttributes* out, uint32_t size, uint32_t* group,
                                             BOOL* complete, uint32_t) {
  const OverlayGroups groups(*this);
  if (!out || !complete || index >= groups.count()) return DCM_BAD_PARAMETER;
  if (size != sizeof *out) return DCM_BAD_STRUCT_SIZE;
  *out = {};
  *complete = FALSE;
  const auto slot = groups.slotOf(index);
  if (!slot) return DCM_OVERLAY_NOT_FOUND;
  // The group is given as its distance from the first overlay group, so slot 3 gives 6.
  if (group) *group = 2 * *slot;
  *complete = groups.isComplete(*slot);
  if (*complete) return readOverlayAttributes(*this, *slot, *out);
  // An incomplete group still counts as success. The caller has to look at the complete flag,
  // because the activation layer is then the one attribute that is filled in.
  GroupReader{*this, *slot}.text(TAG_OVERLAY_ACTIVATION_LAYER, out->details.activationLayer);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::GetOverlayActivationLayer(uint32_t index, char* out, uint32_t size) {
  const OverlayGroups groups(*this);
  if (!out || size == 0 || index >= groups.count()) return DCM_BAD_PARAMETER;
  // This index counts the groups with an activation layer, so it can mean another group than the
  // same index does in GetOverlayAttributes. If fewer groups have a layer than there are overlays,
  // the last indexes give DCM_NO_OVERLAY_ATTRIBUTE.
  const auto slot = groups.slotOfActivation(index);
  const bool found = slot && GroupReader{*this, *slot}.text(TAG_OVERLAY_ACTIVATION_LAYER, {out, size});
  return found ? DCM_SUCCESS : DCM_NO_OVERLAY_ATTRIBUTE;
}

// Takes a slot, not an index among the overlays present, so it can fill a group that does not
// exist yet.
uint16_t CDicomDataSet::SetOverlayAttributes(uint32_t slot, const OverlayAttributes* attributes, uint32_t flags) {
  if (!attributes || slot >= kOverlaySlots) return DCM_BAD_PARAMETER;
  if (attributes->structSize != sizeof *attributes) return DCM_BAD_STRUCT_SIZE;
  // An existing plane is kept if it can be read and has a size. One with 0 rows or columns is
  // overwritten despite the flag.
  if (OverlayAttributes present; (flags & DCM_OVERLAY_KEEP_EXISTING) &&
                                 readOverlayAttributes(*this, slot, present) == DCM_SUCCESS &&
                                 present.details.rows != 0 && present.details.columns != 0) {
    return DCM_SUCCESS;
  }
  const GroupWriter group{DicomLevel(*this), slot};
  const bool written = writePlane(group, *attributes) && writeDescription(group, attributes->details) &&
                       writeFrames(group, attributes->details);
  return written ? DCM_SUCCESS : DCM_WRITE_FAILED;
}

}  // namespace vexo
