/*
 * Records an image's attributes on construction and decides in the destructor whether they come
 * back. Old frames are not copied: setFramesAside trades them into a spare element, and new ones
 * are then built in the emptied one. A rollback drops the new frames, trades the old ones back and
 * restores attributes, overlays and flags; a commit discards only the old frames. begun() has to
 * be checked before the first change, because the destructor does nothing when recording failed.
 */
#include "dicom/bitmaps/transaction.h"

#include <algorithm>

#include "dicom/lut/lut_data.h"
#include "dicom/overlays/groups.h"
#include "platform/guard.h"

namespace vexo {
namespace {

// A tag added here needs a slot in saved_: 1 transfer syntax, these 18 and the 10 palette tags
// make kCoveredTags, 29, and the constructor asserts it.
constexpr uint32_t kImageTags[] = {TAG_SAMPLES_PER_PIXEL,
                                   TAG_PHOTOMETRIC_INTERPRETATION,
                                   TAG_PLANAR_CONFIGURATION,
                                   TAG_NUMBER_OF_FRAMES,
                                   TAG_ROWS,
                                   TAG_COLUMNS,
                                   TAG_BITS_ALLOCATED,
                                   TAG_BITS_STORED,
                                   TAG_HIGH_BIT,
                                   TAG_PIXEL_REPRESENTATION,
                                   TAG_SMALLEST_IMAGE_PIXEL_VALUE,
                                   TAG_LARGEST_IMAGE_PIXEL_VALUE,
                                   TAG_WINDOW_CENTER,
                                   TAG_WINDOW_WIDTH,
                                   TAG_RESCALE_INTERCEPT,
                                   TAG_RESCALE_SLOPE,
                                   TAG_TIME_SLOT_VECTOR,
                                   TAG_SLICE_VECTOR};

}  // namespace

CDicomDataSet::ImageTransaction::ImageTransaction(CDicomDataSet& dataSet, DicomElement* parent)
    : dataSet_(dataSet),
      parent_(parent),
      flags_(dataSet.flags_),
      hadPixelData_(dataSet.FindChildElement(parent, TAG_PIXEL_DATA) != nullptr) {
  static_assert(kCoveredTags == 1 + std::size(kImageTags) + std::size(kPaletteTags));
  Saved* next = saved_.data();
  // The transfer syntax belongs to the whole data set, so it is looked up at the top level
  // whatever the parent.
  begun_ = save(nullptr, TAG_TRANSFER_SYNTAX_UID, *next++);
  for (const uint32_t tag : kImageTags) begun_ = save(parent, tag, *next++) && begun_;
  for (const uint32_t tag : kPaletteTags) begun_ = save(parent, tag, *next++) && begun_;
  begun_ = begun_ && saveOverlays();
}

CDicomDataSet::ImageTransaction::~ImageTransaction() {
  if (!begun_) return;
  if (committed_) {
    if (!emptied_) return;
    // Unlinking works on items that hang under their parent, and the old ones still name
    // `emptied_`. They return there to be dropped while the new frames wait in `aside_`, and the
    // second exchange puts the new ones back.
    exchangeFrames();
    dropFrames();
    exchangeFrames();
    return;
  }
  if (emptied_) {
    dropFrames();
    exchangeFrames();
  }
  DicomElement* pixelData = dataSet_.FindChildElement(parent_, TAG_PIXEL_DATA);
  // The change itself made this element, so it goes altogether.
  if (pixelData && !hadPixelData_) dataSet_.unlinkElement(pixelData);
  for (Saved& saved : saved_) restore(saved);
  restoreOverlays();
  dataSet_.flags_ = flags_;
}

// Only one element can be set aside in a transaction, since a second call would overwrite the
// first. The element must outlive the transaction, whose destructor uses it again.
void CDicomDataSet::ImageTransaction::setFramesAside(DicomElement& pixelData) {
  emptied_ = &pixelData;
  // With the same VR on both sides, the exchange cannot alter the element's own.
  aside_.vr = pixelData.vr;
  exchangeFrames();
}

// An absent element is recorded too, so that undoing can remove one made later. Fails only when
// the segment list cannot be allocated.
bool CDicomDataSet::ImageTransaction::save(DicomElement* parent, uint32_t tag, Saved& saved) {
  const DicomElement* element = dataSet_.FindChildElement(parent, tag);
  saved.parent = parent;
  saved.existed = element != nullptr;
  DicomElement& copy = saved.element;
  copy.tag = tag;
  if (!element) return true;
  const StoredValue& value = element->value;
  copy.vr = element->vr;
  copy.length = element->length;
  copy.value.padded = value.padded;
  copy.value.swapUnit = value.swapUnit;
  if (!copy.value.segments.resize(value.segments.size())) return false;
  std::copy(value.segments.begin(), value.segments.end(), copy.value.segments.begin());
  return true;
}

bool CDicomDataSet::ImageTransaction::saveOverlays() {
  return guarded(false, [&] {
    for (const DicomElement* element = dataSet_.tree_.firstUnder(nullptr); element; element = element->next) {
      if (isOverlayTag(element->tag) && !save(nullptr, element->tag, overlays_.emplace_back())) return false;
    }
    return true;
  });
}

void CDicomDataSet::ImageTransaction::restoreOverlays() {
  const auto wasSaved = [&](uint32_t tag) {
    return std::ranges::any_of(overlays_, [&](const Saved& saved) { return saved.element.tag == tag; });
  };
  for (DicomElement* element = dataSet_.tree_.firstUnder(nullptr); element;) {
    // Read beforehand, because unlinking may destroy the element.
    DicomElement* next = element->next;
    if (isOverlayTag(element->tag) && !wasSaved(element->tag)) dataSet_.unlinkElement(element);
    element = next;
  }
  for (Saved& saved : overlays_) restore(saved);
}

// An attribute that was deleted needs a new node, and stays away when even that cannot be had.
void CDicomDataSet::ImageTransaction::restore(Saved& saved) {
  DicomElement* element = dataSet_.FindChildElement(saved.parent, saved.element.tag);
  if (!saved.existed) {
    if (element) dataSet_.unlinkElement(element);
    return;
  }
  if (!element) element = dataSet_.linkElement(saved.parent, saved.element.tag, VR_NONE, false, DCM_APPEND);
  if (!element) return;
  swapValues(*element, saved.element);
  dataSet_.FreeValue(element);
}

// Its own inverse: a second call undoes the first. The items' parent pointers are left alone.
void CDicomDataSet::ImageTransaction::exchangeFrames() {
  swapValues(*emptied_, aside_);
  std::swap(emptied_->firstChild, aside_.firstChild);
  std::swap(emptied_->lastChild, aside_.lastChild);
  std::swap(emptied_->childCount, aside_.childCount);
  dataSet_.FreeValue(emptied_);
}

// Drops whichever frames hang under `emptied_` at the moment: the new ones in a rollback, the old
// ones after the commit's first exchange.
void CDicomDataSet::ImageTransaction::dropFrames() {
  while (emptied_->lastChild) dataSet_.unlinkElement(emptied_->lastChild);
}

}  // namespace vexo
