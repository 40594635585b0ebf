/*
 * Translates in both directions between a transfer syntax UID and its data set encoding and
 * compression kind. Reading tries the special UIDs first, then the table of kinds, then the JPEG
 * family by its last component. The way back is no exact inverse, as several UIDs share a kind:
 * the one ending in 4.51 is read as DCM_COMPRESSION_JPEG, which is written as the baseline UID
 * ending in 4.50.
 */
#include "dicom/tables/transfer_syntax.h"

#include <iterator>

#include "dicom/base/codes.h"

namespace vexo {
namespace {

// Indexed by compression kind.
constexpr const char* kUidOfKind[] = {UID_EXPLICIT_LITTLE_ENDIAN,
                                      UID_RLE_LOSSLESS,
                                      UID_JPEG_LOSSLESS_FIRST_ORDER,
                                      UID_JPEG_BASELINE,
                                      UID_JPEG_LS_LOSSLESS,
                                      UID_JPEG_LS,
                                      UID_J2K_LOSSLESS,
                                      UID_J2K};

// The other JPEG processes, by the last component of their UID.
constexpr std::string_view kJpegFamily = "1.2.840.10008.1.2.4.";
constexpr std::string_view kStandardRoot = "1.2.840.10008.";

uint32_t kindOfJpegProcess(std::string_view last) {
  if (last == "57" || last == "58" || last == "65" || last == "66") return DCM_COMPRESSION_JPEG_LOSSLESS;
  // The comparison is by character, so the size check keeps out a longer component such as 501,
  // which sorts between 50 and 64.
  return last.size() == 2 && last >= "50" && last <= "64" ? DCM_COMPRESSION_JPEG : DCM_COMPRESSION_OTHER;
}

}  // namespace

TransferSyntax transferSyntaxOf(std::string_view uid) {
  if (uid.empty() || uid == UID_IMPLICIT_LITTLE_ENDIAN || uid == UID_PAPYRUS_IMPLICIT_LITTLE_ENDIAN) {
    return {DCM_DS_IMPLICIT_LITTLE, DCM_COMPRESSION_NONE};
  }
  if (uid == UID_EXPLICIT_BIG_ENDIAN) return {DCM_DS_EXPLICIT_BIG, DCM_COMPRESSION_NONE};
  if (uid == UID_DEFLATED_EXPLICIT_LITTLE_ENDIAN) return {DCM_DS_EXPLICIT_LITTLE, DCM_COMPRESSION_NONE};
  if (uid == UID_PRIVATE_IMPLICIT_BIG_PIXEL_DATA) {
    return {DCM_DS_IMPLICIT_LITTLE, DCM_COMPRESSION_NONE, true, true};
  }
  for (uint32_t kind = 0; kind < std::size(kUidOfKind); ++kind) {
    // The index is the kind itself, so the rows must keep the order of the DCM_COMPRESSION_
    // constants.
    if (uid == kUidOfKind[kind]) return {DCM_DS_EXPLICIT_LITTLE, kind};
  }
  const uint32_t kind =
      uid.starts_with(kJpegFamily) ? kindOfJpegProcess(uid.substr(kJpegFamily.size())) : DCM_COMPRESSION_OTHER;
  return {DCM_DS_EXPLICIT_LITTLE, kind, uid.starts_with(kStandardRoot)};
}

const char* transferSyntaxUid(uint32_t flags, uint32_t kind) {
  // DCM_COMPRESSION_OTHER is 8, one past the last row, so it yields null here.
  if (kind != DCM_COMPRESSION_NONE) return kind < std::size(kUidOfKind) ? kUidOfKind[kind] : nullptr;
  if (!(flags & DCM_DS_LITTLE_ENDIAN)) return UID_EXPLICIT_BIG_ENDIAN;
  return flags & DCM_DS_EXPLICIT_VR ? UID_EXPLICIT_LITTLE_ENDIAN : UID_IMPLICIT_LITTLE_ENDIAN;
}

}  // namespace vexo
