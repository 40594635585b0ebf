// The images that a presentation state applies to, and those of each annotation.
#include <cstring>

#include "dicom/presentation/attributes.h"

namespace vexo {
namespace {

// Empty for an element that is missing or has no value, and null for a value that cannot be read.
const char* uidOf(CDicomDataSet& dataSet, DicomElement* element) {
  return element && element->hasValue() ? dataSet.GetStringValue(element, 0, 1) : "";
}

// Its pointers lead into the caches of the data set that it was read from.
struct ImageReference {
  const char* classUid;
  const char* instanceUid;
  // Null when no frames are named, and write then leaves the frame number out.
  const int32_t* frames;
  uint32_t frameCount;

  // Only a null UID, one that could not be read, fails. An empty one passes.
  bool isReadable() const { return classUid && instanceUid; }

  void write(RecordWriter& writer) const {
    writer.set(TAG_REFERENCED_SOP_CLASS_UID, classUid);
    writer.set(TAG_REFERENCED_SOP_INSTANCE_UID, instanceUid);
    if (frames) writer.set(TAG_REFERENCED_FRAME_NUMBER, frames, frameCount);
  }
};

DicomElement* findImage(CDicomDataSet& dataSet, const DicomElement* sequence, const char* sopInstanceUid) {
  return findItemWithText(dataSet, sequence, TAG_REFERENCED_SOP_INSTANCE_UID, sopInstanceUid);
}

}  // namespace

BOOL CDicomDataSet::IsSameStudy(CDicomDataSet* source) {
  if (!source) return FALSE;
  const char* own = uidOf(*this, findAnywhere(*this, TAG_STUDY_INSTANCE_UID));
  DicomElement* element = findAnywhere(*source, TAG_STUDY_INSTANCE_UID);
  // A study that is not known does not count as a different one: the answer is TRUE when the
  // source has no study element, or when this data set's UID is missing or empty. A source whose
  // element is there but empty does not match a UID given here.
  if (!element || (own && *own == '\0')) return TRUE;
  const char* other = uidOf(*source, element);
  // A UID that cannot be read on either side does not match.
  return own && other && std::strcmp(own, other) == 0;
}

BOOL CDicomDataSet::IsSameStudyFile(const char* fileName) {
  CDicomDataSet image;
  // A file that cannot be loaded answers FALSE, just like one of another study.
  return image.LoadDS(fileName, 0) == DCM_SUCCESS && IsSameStudy(&image);
}

uint16_t CDicomDataSet::AddReferencedImageDataSet(CDicomDataSet* source, const int32_t* frames, uint32_t frameCount) {
  if (!source) return DCM_BAD_PARAMETER;
  const auto uid = [&](uint32_t tag) { return uidOf(*source, findAnywhere(*source, tag)); };
  const ImageReference image{uid(TAG_SOP_CLASS_UID), uid(TAG_SOP_INSTANCE_UID), frames, frameCount};
  const char* seriesUid = uid(TAG_SERIES_INSTANCE_UID);
  // All that is needed from the source is read and checked before the first insertion, so a
  // refusal here leaves this data set unchanged.
  if (!IsSameStudy(source) || !image.isReadable() || !seriesUid) return DCM_OPERATION_FAILED;

  // Each call inserts a series item of its own, with the one image inside it.
  DicomElement* series = insertItem(*this, nullptr, TAG_REFERENCED_SERIES_SEQUENCE);
  RecordWriter seriesWriter(*this, series);
  seriesWriter.set(TAG_SERIES_INSTANCE_UID, seriesUid);
  if (seriesWriter.result() != DCM_SUCCESS) return seriesWriter.result();
  // A writer serves one item, so the image needs a second one. It starts only once the series UID
  // is written.
  RecordWriter imageWriter(*this, insertItem(*this, series, TAG_REFERENCED_IMAGE_SEQUENCE));
  image.write(imageWriter);
  return imageWriter.result();
}

uint16_t CDicomDataSet::AddReferencedImageFile(const char* fileName, const int32_t* frames, uint32_t frameCount) {
  if (!fileName) return DCM_BAD_PARAMETER;
  CDicomDataSet image;
  if (image.LoadDS(fileName, 0) != DCM_SUCCESS) return DCM_OPERATION_FAILED;
  // The UIDs passed on lead into the caches of the loaded image, which therefore has to live until
  // this call returns.
  return AddReferencedImageDataSet(&image, frames, frameCount);
}

DicomElement* CDicomDataSet::GetFirstReferencedSeries() {
  return firstItem(FindChildElement(nullptr, TAG_REFERENCED_SERIES_SEQUENCE));
}

uint16_t CDicomDataSet::CountReferencedImages(DicomElement* seriesItem, uint32_t* count) {
  return countItemsIn(seriesItem, TAG_REFERENCED_IMAGE_SEQUENCE, count);
}

DicomElement* CDicomDataSet::GetReferencedImageItem(DicomElement* seriesItem, uint32_t index) {
  return itemAt(sequenceIn(seriesItem, TAG_REFERENCED_IMAGE_SEQUENCE), index);
}

// Searches the series in their order and returns the first match, so a UID that is listed twice
// gives the earlier item.
DicomElement* CDicomDataSet::FindReferencedImage(const char* sopInstanceUid) {
  for (DicomElement* series = GetFirstReferencedSeries(); series; series = nextItem(series)) {
    const DicomElement* images = elementIn(*this, series, TAG_REFERENCED_IMAGE_SEQUENCE);
    if (DicomElement* image = findImage(*this, images, sopInstanceUid)) return image;
  }
  return nullptr;
}

uint16_t CDicomDataSet::DeleteReferencedImage(const char* sopInstanceUid) {
  if (!sopInstanceUid) return DCM_BAD_PARAMETER;
  DicomElement* image = FindReferencedImage(sopInstanceUid);
  // A series must not stay behind without images. The image's parent is the image sequence, and
  // the parent of that is the series item. With two images listed, the first deletion removes only
  // the image, and the second the whole series.
  const bool isLastOfSeries = image && countItems(image->parent) == 1;
  return deleteIfAny(isLastOfSeries ? image->parent->parent : image);
}

uint16_t CDicomDataSet::DeleteAllReferencedSeries() {
  return deleteItems(FindChildElement(nullptr, TAG_REFERENCED_SERIES_SEQUENCE));
}

uint16_t CDicomDataSet::AddAnnotationImage(DicomElement* annotation, const char* sopInstanceUid) {
  if (!isGiven(annotation) || !sopInstanceUid) return DCM_BAD_PARAMETER;
  // An annotation can refer only to an image that the presentation state lists already. Its class
  // UID and frame numbers are taken over from that entry.
  const DicomElement* listed = FindReferencedImage(sopInstanceUid);
  if (!listed || !annotation->firstChild) return DCM_OPERATION_FAILED;
  DicomElement* frames = FindChildElement(listed, TAG_REFERENCED_FRAME_NUMBER);
  const ImageReference image{uidOf(*this, FindChildElement(listed, TAG_REFERENCED_SOP_CLASS_UID)), sopInstanceUid,
                             reinterpret_cast<const int32_t*>(GetLongValue(frames, 0, DCM_ALL)), GetValueCount(frames)};
  // A missing or empty frame element is fine and means that no frames are taken over. One that has
  // a value but cannot be read stops the call before anything is inserted.
  if (!image.isReadable() || (frames && frames->hasValue() && !image.frames)) return DCM_OPERATION_FAILED;

  DicomElement* item = insertItem(*this, annotation, TAG_REFERENCED_IMAGE_SEQUENCE);
  // The lambda ends the writer's life before the item may be deleted. Its destructor frees the
  // values of the elements it wrote, and these must still exist then.
  const uint16_t code = [&] {
    RecordWriter writer(*this, item);
    image.write(writer);
    // Makes sure that the element is there even without frames. If write has just stored some, the
    // same element is found and keeps them.
    writer.insert(TAG_REFERENCED_FRAME_NUMBER);
    return writer.result();
  }();
  if (code != DCM_SUCCESS) DeleteElement(item);
  return code;
}

uint16_t CDicomDataSet::CountAnnotationImages(DicomElement* annotation, uint32_t* count) {
  return annotation ? countItemsIn(annotation, TAG_REFERENCED_IMAGE_SEQUENCE, count) : DCM_BAD_PARAMETER;
}

const char* CDicomDataSet::GetAnnotationImage(DicomElement* annotation, uint32_t index) {
  // The lookup made for a series item works for an annotation too, because both hold their images
  // under the same tag.
  return textIn(*this, GetReferencedImageItem(annotation, index), TAG_REFERENCED_SOP_INSTANCE_UID);
}

DicomElement* CDicomDataSet::FindAnnotationImage(DicomElement* annotation, const char* sopInstanceUid) {
  return findImage(*this, sequenceIn(annotation, TAG_REFERENCED_IMAGE_SEQUENCE), sopInstanceUid);
}

uint16_t CDicomDataSet::DeleteAnnotationImage(DicomElement* annotation, const char* sopInstanceUid) {
  if (!isGiven(annotation) || !sopInstanceUid) return DCM_BAD_PARAMETER;
  return deleteIfAny(FindAnnotationImage(annotation, sopInstanceUid));
}

uint16_t CDicomDataSet::DeleteAllAnnotationImages(DicomElement* annotation) {
  if (!isGiven(annotation)) return DCM_BAD_PARAMETER;
  return deleteItems(sequenceIn(annotation, TAG_REFERENCED_IMAGE_SEQUENCE));
}

uint16_t CDicomDataSet::ClearAnnotationImages() {
  for (DicomElement* annotation = GetFirstGraphicAnnotation(); annotation; annotation = nextItem(annotation)) {
    // The annotations themselves stay, so stepping on to the next one remains valid. A failure
    // ends the loop, with the earlier annotations already cleared.
    if (const uint16_t code = DeleteAllAnnotationImages(annotation); code != DCM_SUCCESS) return code;
  }
  return DCM_SUCCESS;
}

}  // namespace vexo
