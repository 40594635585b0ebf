/*
 * Covers the life of a data set as a whole: construction, reset, initialization for a class, and
 * the small settings beside the element tree. InitDS resets first, then writes the class
 * attributes, and then inserts the rows that the IOD table gives for the class. The table also
 * serves the other way, when GetClass turns a UID into a class code. While frozen_ is set, ResetDS
 * and InitDS leave the data set as it is.
 */
#include "dicom/dataset/data_set.h"

#include <algorithm>

#include "dicom/base/uid.h"
#include "dicom/tables/iod_table.h"

namespace vexo {

CDicomDataSet::CDicomDataSet(const char* valueStoreDirectory) : valueStore_(valueStoreDirectory) {}

CDicomDataSet::~CDicomDataSet() {
  // ResetDS returns at once on a frozen data set, which would leave the elements and the source as
  // they are.
  frozen_ = false;
  ResetDS(TRUE);
}

void CDicomDataSet::ResetDS(BOOL closeSource) {
  if (frozen_) return;
  while (DicomElement* element = tree_.lastUnder(nullptr)) tree_.Remove(element);
  valueStore_.clear();
  flags_ = DCM_DS_DEFAULT;
  oddLengths_ = 0;
  syntaxShownAtLoad_ = nullptr;
  // Points source_ back at the data set's own stream before closing the old one, so it no longer
  // refers to a stream that the caller may destroy. A caller's stream is closed as well.
  if (closeSource) std::exchange(source_, &fileStream_)->Close(FALSE);
}

BOOL CDicomDataSet::InitDS(uint32_t classCode, uint32_t flags) {
  if (frozen_) return FALSE;
  ResetDS(TRUE);
  // Flags outside this mask are dropped, so a caller cannot set other state bits here.
  constexpr uint32_t kKept = DCM_DS_META_BITS | DCM_DS_ORDER_BITS | DCM_DS_VR_BITS | DCM_DS_KEEP_PIXEL_MODULE;
  flags_ = static_cast<uint16_t>(completedEncoding(flags & kKept, DCM_DS_DEFAULT));
  const DicomIodItem* iod = dicomIodTable().FindClass(classCode);
  // A code that the table lacks still succeeds, and leaves a data set without elements.
  if (!iod) return TRUE;
  bool whole = SetClassAttributes(classCode);
  // The insertion stands before `whole`, so that it runs even when the class attributes failed. A
  // directory goes on to the loop below, which leaves out optional rows.
  if (classCode != DCM_CLASS_BASIC_DIRECTORY) return InsertIodRows(nullptr, iod, TRUE) && whole;
  for (const DicomIodItem* module = iod->firstChild; module; module = module->next) {
    // The same order of operands lets the later modules be inserted after one has failed.
    whole = InsertRowsByUsage(nullptr, module, FALSE) && whole;
  }
  return whole;
}

BOOL CDicomDataSet::SetClassAttributes(uint32_t classCode) {
  const DicomIodItem* iod = dicomIodTable().FindClass(classCode);
  if (!iod) return FALSE;
  const std::string_view uids{iod->description};
  // The description can list several UIDs with backslashes between them, and the first is used:
  // "1.2\1.3" gives "1.2". Without a backslash, find gives npos and the whole text is taken.
  const std::string_view uid = uids.substr(0, uids.find('\\'));
  const std::string_view modality = modalityOfClass(classCode);
  if (uid.empty()) return TRUE;
  // The chain stops at the first write that fails, and the attributes after it are not written.
  return SetAttributeText(nullptr, TAG_MEDIA_STORAGE_SOP_CLASS_UID, uid) &&
         SetAttributeText(nullptr, TAG_SOP_CLASS_UID, uid) &&
         (modality.empty() || SetAttributeText(nullptr, TAG_MODALITY, modality)) &&
         SetAttributeText(nullptr, TAG_SOURCE_APPLICATION_ENTITY_TITLE, DCM_APPLICATION_ENTITY_TITLE);
}

BOOL CDicomDataSet::GetClass(uint32_t* classCode, const char* sopClassUid) {
  // The UID in the file meta information goes before the one in the data set proper.
  auto own = readUid(FindChildElement(nullptr, TAG_MEDIA_STORAGE_SOP_CLASS_UID));
  if (!own) own = readUid(FindChildElement(nullptr, TAG_SOP_CLASS_UID));
  // A UID from the caller decides the class code, but the result still tells only whether the data
  // set has a UID of its own.
  if (!sopClassUid && own) sopClassUid = own->data();
  const DicomIodItem* iod = dicomIodTable().FindClassByUid(sopClassUid);
  if (classCode) *classCode = iod ? iod->code : DCM_CLASS_UNKNOWN;
  return own.has_value();
}

uint32_t CDicomDataSet::ownClass() {
  uint32_t classCode = DCM_CLASS_UNKNOWN;
  GetClass(&classCode);
  return classCode;
}

void CDicomDataSet::GetInfo(uint32_t* classCode, uint16_t* flags) {
  if (classCode) *classCode = ownClass();
  if (flags) *flags = flags_;
}

void CDicomDataSet::SetKeepPixelModule(BOOL keep) {
  flags_ = keep ? flags_ | DCM_DS_KEEP_PIXEL_MODULE : flags_ & ~DCM_DS_KEEP_PIXEL_MODULE;
}

void CDicomDataSet::GetPreamble(uint8_t* buffer, uint16_t length) const {
  // At most 128 bytes are copied. In a longer buffer the rest is left untouched.
  if (buffer) std::copy_n(preamble_.begin(), std::min<uint32_t>(length, DCM_PREAMBLE_BYTES), buffer);
}

void CDicomDataSet::SetPreamble(const uint8_t* buffer, uint16_t length) {
  // A shorter buffer replaces only the start: with a length of 4, bytes 4 to 127 stay as they
  // were.
  if (buffer) std::copy_n(buffer, std::min<uint32_t>(length, DCM_PREAMBLE_BYTES), preamble_.begin());
}

void CDicomDataSet::SetBadElementCallback(DicomElementCallback callback, UserData user) {
  badElementCallback_ = callback;
  badElementUser_ = user;
}

void CDicomDataSet::SetConversionCallback(DicomConversionCallback callback, UserData user) {
  conversionCallback_ = callback;
  conversionUser_ = user;
}

uint16_t CDicomDataSet::OnConversionEvent(DicomGraphicObject* graphic, DicomTextObject* text) {
  // Without a callback the conversion goes on, as DCM_SUCCESS is the result that does not stop it.
  return conversionCallback_ ? conversionCallback_(graphic, text, conversionUser_) : DCM_SUCCESS;
}

}  // namespace vexo
