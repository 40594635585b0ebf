/*
 * Translates between a transfer syntax UID and its flags and compression kind, using the data
 * set's own UID where the caller passes none.
 */
#include "dicom/dataset/data_set.h"
#include "dicom/tables/transfer_syntax.h"

namespace vexo {

BOOL CDicomDataSet::GetTransferSyntaxInfo(uint16_t* flags, uint32_t* kind, const char* uid) {
  // Declared outside the branch below because uid may point into it until the return.
  const auto own = uid ? std::nullopt : readUid(FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID));
  if (own) uid = own->data();
  const TransferSyntax syntax = transferSyntaxOf(uid ? uid : "");
  if (flags) *flags = syntax.flags;
  if (kind) *kind = syntax.kind;
  return uid != nullptr;
}

BOOL CDicomDataSet::SetTransferSyntaxByKind(uint8_t flags, uint32_t kind) {
  const char* uid = transferSyntaxUid(flags, kind);
  return uid && SetAttributeText(nullptr, TAG_TRANSFER_SYNTAX_UID, uid);
}

}  // namespace vexo
