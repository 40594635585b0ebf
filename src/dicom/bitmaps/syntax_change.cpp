// Changing the transfer syntax of a data set in place.
#include <algorithm>

#include "dicom/bitmaps/frame_request.h"
#include "dicom/bitmaps/pixel_module.h"
#include "dicom/bitmaps/transaction.h"
#include "dicom/io/frame_layout.h"
#include "dicom/lut/lut_data.h"

namespace vexo {
namespace {

// Indexed by DicomSyntaxIndex.
constexpr const char* kSyntaxUids[] = {UID_IMPLICIT_LITTLE_ENDIAN, UID_EXPLICIT_LITTLE_ENDIAN,
                                       UID_EXPLICIT_BIG_ENDIAN,    UID_RLE_LOSSLESS,
                                       UID_JPEG_BASELINE,          UID_JPEG_EXTENDED,
                                       UID_JPEG_LOSSLESS,          UID_JPEG_LOSSLESS_FIRST_ORDER,
                                       UID_J2K_LOSSLESS,           UID_J2K};

bool lossyJpegCanHold(uint32_t index, const DicomFrameInfo& image) {
  const bool deep = image.gray && image.bitsAllocated > 8;
  if (index == DCM_SYNTAX_JPEG_EXTENDED) return deep && image.bitsStored == 12;
  return index != DCM_SYNTAX_JPEG_BASELINE || !deep;
}

// A bitmap has 16 bits for a gray sample and 8 for a colour one. Recoding wider ones would lose some unnoticed.
bool survivesBitmap(const DicomFrameInfo& image) {
  return image.bitsAllocated <= (image.samplesPerPixel == 1 ? 16u : 8u);
}

// An icon that is compressed would stay in the old syntax under the new label.
bool hasEncapsulatedIcon(CDicomDataSet& dataSet) {
  for (DicomElement* element = dataSet.FindFirstElement(nullptr, TAG_PIXEL_DATA, FALSE); element;
       element = dataSet.FindNextElement(element, FALSE)) {
    if (element->parent && encapsulatedFrameCount(*element) > 0) return true;
  }
  return false;
}

// Only native and RLE frames can hold indices, and only those of one byte come through a bitmap.
uint32_t photometricAfter(const DicomFrameInfo& image, const BitmapDesc& decoded, uint32_t kind) {
  if (image.gray && decoded.bitsPerPixel <= 16) {
    return image.photometric == DCM_PHOTOMETRIC_MONOCHROME1 ? image.photometric : DCM_PHOTOMETRIC_MONOCHROME2;
  }
  return isPaletted(decoded) && kind <= DCM_COMPRESSION_RLE ? DCM_PHOTOMETRIC_PALETTE_COLOR : DCM_PHOTOMETRIC_RGB;
}

// The LUT that shows MONOCHROME1 the right way round must not be worked into the samples.
void ignoreLuts(BitmapList list) {
  BitmapDesc item;
  for (uint32_t index = 0; imgGetBitmapListItem(list, index, &item, sizeof item) == SUCCESS; ++index) {
    item.flags &= ~BMF_LUT;
    imgSetBitmapListItem(list, index, &item);
  }
}

}  // namespace

void CDicomDataSet::setEncoding(uint16_t encoding) {
  flags_ = static_cast<uint16_t>((flags_ & ~(DCM_DS_META_BITS | DCM_DS_ORDER_BITS | DCM_DS_VR_BITS)) |
                                 DCM_DS_META_HEADER | encoding);
}

// A null UID leaves the one that the encoder chooses for the kind.
uint16_t CDicomDataSet::recodePixelData(uint32_t kind, const char* syntaxUid, uint32_t quality, bool keepPixelModule) {
  DicomElement* pixelData = FindChildElement(nullptr, TAG_PIXEL_DATA);
  if (!pixelData) return DCM_BAD_PARAMETER;
  if (frozen_) return DCM_OPERATION_FAILED;
  CDicomPixelModuleBackup backup;
  DicomFrameInfo image;
  if (const uint16_t code = GetFrameInfo(pixelData, &image, 0)) return code;
  if (const uint16_t code = keepPixelModule ? backup.Save(*this) : DCM_SUCCESS) return code;
  if (!survivesBitmap(image) || hasEncapsulatedIcon(*this)) return DCM_IMAGE_CONVERSION_FAILED;

  BitmapList list = nullptr;
  if (imgCreateBitmapList(&list) != SUCCESS) return DCM_NO_MEMORY;
  const ScopeExit destroyList([&] { imgDestroyBitmapList(list); });
  if (const uint16_t code = GetFrames(pixelData, list, 0, DCM_ALL, 0, nullptr, 0)) return code;
  // Describing reads attributes, and a failed read of one must not cost frames.
  uint32_t decoded = 0;
  BitmapDesc first;
  imgGetBitmapListCount(list, &decoded);
  if (decoded != image.frameCount || imgGetBitmapListItem(list, 0, &first, sizeof first) != SUCCESS) {
    return DCM_READ_FAILED;
  }
  if (image.gray) ignoreLuts(list);
  const FrameRequest request{.kind = kind,
                             .photometric = photometricAfter(image, first, kind),
                             .bits = 0,
                             .quality = quality,
                             .flags = keepPixelModule ? DCM_FRAME_KEEP_ATTRIBUTES : 0,
                             .choosesSyntax = true,
                             .sameFrames = true};

  ImageTransaction transaction(*this, nullptr);
  if (!transaction.begun()) return DCM_NO_MEMORY;
  transaction.setFramesAside(*pixelData);
  setEncoding(syntaxUid ? transferSyntaxOf(syntaxUid).flags : DCM_DS_EXPLICIT_LITTLE);
  const DicomLevel top(*this);
  if (request.photometric == DCM_PHOTOMETRIC_RGB) top.remove(kPaletteTags);
  if (const uint16_t code = insertFrames(pixelData, list, 0, request)) return code;
  if (const uint16_t code = backup.restoreIfTrue(*this)) return code;
  if (syntaxUid && !top.setText(TAG_TRANSFER_SYNTAX_UID, syntaxUid)) return DCM_WRITE_FAILED;
  transaction.commit();
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::CompressPixelData(uint32_t kind, uint32_t quality, BOOL keepPixelModule) {
  const bool isJpegLs = kind == DCM_COMPRESSION_JPEG_LS_LOSSLESS || kind == DCM_COMPRESSION_JPEG_LS;
  if (kind == DCM_COMPRESSION_NONE || isJpegLs || kind > DCM_COMPRESSION_J2K) return DCM_BAD_PARAMETER;
  return recodePixelData(kind, nullptr, quality, keepPixelModule);
}

uint16_t CDicomDataSet::DecompressPixelData(BOOL keepPixelModule) {
  return recodePixelData(DCM_COMPRESSION_NONE, nullptr, 0, keepPixelModule);
}

uint16_t CDicomDataSet::ChangeTransferSyntaxByIndex(uint32_t index, uint32_t quality, BOOL keepPixelModule, uint32_t) {
  DicomElement* pixelData = FindChildElement(nullptr, TAG_PIXEL_DATA);
  if (!pixelData) return DCM_BAD_PARAMETER;
  DicomFrameInfo image;
  if (const uint16_t code = GetFrameInfo(pixelData, &image, 0)) return code;
  if (index >= std::size(kSyntaxUids) || !lossyJpegCanHold(index, image)) return DCM_BAD_PARAMETER;
  const char* uid = kSyntaxUids[index];
  const TransferSyntax target = transferSyntaxOf(uid);
  if (target.kind != image.compression) return recodePixelData(target.kind, uid, quality, keepPixelModule);
  if (target.kind != DCM_COMPRESSION_NONE) return DCM_SUCCESS;

  // Values are held in the host's byte order, so among the uncompressed syntaxes only the label changes.
  if (frozen_) return DCM_OPERATION_FAILED;
  if (!DicomLevel(*this).setText(TAG_TRANSFER_SYNTAX_UID, uid)) return DCM_WRITE_FAILED;
  setEncoding(target.flags);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::ChangeTransferSyntax(const char* uid, uint32_t quality, uint32_t reserved) {
  if (!uid) return DCM_BAD_PARAMETER;
  const std::string_view wanted = uid;
  if (const auto own = readUid(FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID)); own && wanted == own->data()) {
    return DCM_SUCCESS;
  }
  const auto* row = std::find(std::begin(kSyntaxUids), std::end(kSyntaxUids), wanted);
  if (row == std::end(kSyntaxUids)) return DCM_BAD_PARAMETER;
  return ChangeTransferSyntaxByIndex(static_cast<uint32_t>(row - kSyntaxUids), quality, TRUE, reserved);
}

}  // namespace vexo
