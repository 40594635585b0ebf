/*
 * Fills in the file meta elements through one AttributeWriter, which reaches both the data set's
 * and the header's tags, so each UID is settled once and stored in both places.
 */
#include "dicom/io/meta_header.h"

#include "dicom/base/uid.h"

namespace vexo {
namespace {

// The data set's own UID wins over the header's.
void settleUid(AttributeWriter& attributes, uint32_t tag, uint32_t metaTag, const char* fallback) {
  std::string uid = attributes.textOf(tag);
  if (uid.empty()) uid = attributes.textOf(metaTag);
  if (uid.empty()) uid = fallback;
  // Written back even where it was found, so that a UID present on one side alone, or differing
  // between them, ends up the same in both.
  attributes.setText(tag, uid);
  attributes.setText(metaTag, uid);
}

}  // namespace

void completeMetaHeader(AttributeWriter& attributes) {
  constexpr uint8_t kVersion[] = {0x00, 0x01};
  attributes.setBytes(TAG_FILE_META_INFORMATION_VERSION, VR_OB, kVersion);
  settleUid(attributes, TAG_SOP_CLASS_UID, TAG_MEDIA_STORAGE_SOP_CLASS_UID, UID_SECONDARY_CAPTURE_IMAGE_STORAGE);
  // The new UID is made on each call, even if an existing one is then kept; its temporary lives
  // until settleUid returns, which has copied the text by then.
  settleUid(attributes, TAG_SOP_INSTANCE_UID, TAG_MEDIA_STORAGE_SOP_INSTANCE_UID, dcmCreateUid().data());
  attributes.setText(TAG_IMPLEMENTATION_CLASS_UID, DCM_IMPLEMENTATION_CLASS_UID);
  attributes.setText(TAG_IMPLEMENTATION_VERSION_NAME, DCM_IMPLEMENTATION_VERSION_NAME);
  // Unlike the implementation elements above, which are overwritten, a title already there is
  // kept.
  if (!attributes.hasValue(TAG_SOURCE_APPLICATION_ENTITY_TITLE)) {
    attributes.setText(TAG_SOURCE_APPLICATION_ENTITY_TITLE, DCM_APPLICATION_ENTITY_TITLE);
  }
}

}  // namespace vexo
