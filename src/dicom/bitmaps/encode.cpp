// One bitmap into one frame.
#include <algorithm>

#include "dicom/bitmaps/fitting.h"
#include "dicom/bitmaps/frame_encoders.h"
#include "dicom/bitmaps/transaction.h"
#include "dicom/dataset/level.h"
#include "dicom/overlays/groups.h"
#include "dicom/pixels/image_info.h"
#include "kernel/palette/palette.h"
#include "platform/global_memory.h"

namespace vexo {
namespace {

bool isLossy(uint32_t kind) { return kind == DCM_COMPRESSION_JPEG || kind == DCM_COMPRESSION_J2K; }

// The images whose frames a bitmap can stand for: its samples are bytes or words, and lie pixel by pixel.
uint16_t checkFitsBitmaps(const DicomImageInfo& image, uint32_t kind) {
  const bool indexed = image.photometric == DCM_PHOTOMETRIC_PALETTE_COLOR;
  if (image.planarConfiguration != 0 || (indexed && image.maxEntries > kMaxPaletteColors)) {
    return DCM_IMAGE_CONVERSION_FAILED;
  }
  const bool keepsSamples = kind == DCM_COMPRESSION_NONE || kind == DCM_COMPRESSION_RLE;
  const bool subsampled = image.photometric == DCM_PHOTOMETRIC_YBR_FULL_422 && !image.gray;
  if (keepsSamples ? subsampled : indexed) return DCM_BAD_PHOTOMETRIC;
  const bool hasWords = image.gray && (image.bitsAllocated == 16 || (image.bitsAllocated == 12 && !keepsSamples));
  const bool fits = (image.bitsAllocated == 8 || hasWords) && image.samplesPerPixel == (image.gray || indexed ? 1 : 3);
  return fits ? DCM_SUCCESS : DCM_IMAGE_CONVERSION_FAILED;
}

}  // namespace

// Storing the frame is its last step that can fail.
class CDicomDataSet::FrameEncoder {
 public:
  FrameEncoder(CDicomDataSet& dataSet, DicomElement* pixelData, const FrameRequest& request)
      : dataSet_(dataSet), level_(DicomLevel::beside(dataSet, pixelData)), pixelData_(pixelData), request_(request) {}
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;
  ~FrameEncoder() { FreeImageInfo(&image_); }

  uint16_t run(BitmapDesc& source, uint32_t index) {
    const bool isFirst = !pixelData_ || dataSet_.GetFrameCount(pixelData_) == 0;
    const bool choosesSyntax = isFirst && (request_.choosesSyntax || dataSet_.GetFrameCount(nullptr) == 0);
    if (request_.photometric > DCM_PHOTOMETRIC_RGB) return isFirst ? DCM_BAD_PARAMETER : DCM_BAD_PHOTOMETRIC;
    uint16_t code = settleKind(choosesSyntax);
    if (code == DCM_SUCCESS) code = copy_.copy(source);
    if (code == DCM_SUCCESS && isFirst) code = startImage(choosesSyntax);
    if (code == DCM_SUCCESS) code = fitCopy();
    if (code == DCM_SUCCESS) code = copy_.finishRows(image_, request_);
    // The overlays in spare bits go into the pixels that are coded; the data set's overlays change only after that.
    if (code == DCM_SUCCESS && has(DCM_FRAME_OVERLAYS)) code = writeOverlayPlanes(copy_.bitmap());
    if (code == DCM_SUCCESS) code = encode();
    if (code == DCM_SUCCESS && has(DCM_FRAME_OVERLAYS)) code = dataSet_.StoreBitmapOverlays(&copy_.bitmap());
    if (code == DCM_SUCCESS && image_.gray && has(DCM_FRAME_STORE_LUT)) {
      code = dataSet_.ConvertGrayToPresentation(pixelData_, &copy_.bitmap());
    }
    return code == DCM_SUCCESS ? store(index, isFirst) : code;
  }

 private:
  bool has(uint32_t flag) const { return (request_.flags & flag) != 0; }

  uint16_t settleKind(bool choosesSyntax) {
    uint32_t& kind = request_.kind;
    if (!choosesSyntax) {
      dataSet_.GetTransferSyntaxInfo(nullptr, &kind);
    } else if (dataSet_.flags_ & (DCM_DS_BIG_ENDIAN | DCM_DS_IMPLICIT_VR)) {
      kind = DCM_COMPRESSION_NONE;
    }
    request_.quality =
        isLossy(kind) ? std::clamp<uint32_t>(request_.quality, FLT_QUALITY_FINEST, FLT_QUALITY_COARSEST) : 0;
    const bool known =
        kind <= DCM_COMPRESSION_JPEG || kind == DCM_COMPRESSION_J2K_LOSSLESS || kind == DCM_COMPRESSION_J2K;
    return known ? DCM_SUCCESS : DCM_UNSUPPORTED_COMPRESSION;
  }

  bool writeSyntax() {
    const bool extended = request_.kind == DCM_COMPRESSION_JPEG && copy_.bitmap().bitsPerPixel == 12;
    const char* uid = extended ? UID_JPEG_EXTENDED : transferSyntaxUid(dataSet_.flags_, request_.kind);
    return DicomLevel(dataSet_).setText(TAG_TRANSFER_SYNTAX_UID, uid);
  }

  // What the samples are once the codec has had them.
  uint32_t codedPhotometric() const {
    if (request_.photometric != DCM_PHOTOMETRIC_RGB) return request_.photometric;
    const bool transformed = dataSet_.j2kOptions_.colourTransform != 0;
    if (request_.kind == DCM_COMPRESSION_J2K_LOSSLESS && transformed) return DCM_PHOTOMETRIC_YBR_RCT;
    if (request_.kind == DCM_COMPRESSION_J2K && transformed) return DCM_PHOTOMETRIC_YBR_ICT;
    return request_.kind == DCM_COMPRESSION_JPEG ? DCM_PHOTOMETRIC_YBR_FULL_422 : DCM_PHOTOMETRIC_RGB;
  }

  uint16_t startImage(bool choosesSyntax) {
    // A value that makes no frame, for want of its attributes, is still somebody's data.
    if (pixelData_ && pixelData_->hasValue()) return DCM_BAD_IMAGE_ATTRIBUTES;
    if (const uint16_t code = copy_.fitToRequest(request_)) return code;
    if (choosesSyntax && !writeSyntax()) return DCM_WRITE_FAILED;
    if (request_.photometric <= DCM_PHOTOMETRIC_MONOCHROME2 && !has(DCM_FRAME_STORE_LUT)) {
      request_.flags |= DCM_FRAME_KEEP_ATTRIBUTES;
    }
    DicomImageInfo built;
    const uint16_t code =
        dataSet_.BuildPixelModule(pixelData_, &built, &copy_.bitmap(), codedPhotometric(), TRUE, request_.flags);
    if (code != DCM_SUCCESS) return code;
    if (!pixelData_) pixelData_ = dataSet_.FindOrInsertElement(nullptr, TAG_PIXEL_DATA);
    return pixelData_ ? DCM_SUCCESS : DCM_NO_MEMORY;
  }

  uint16_t fitCopy() {
    const uint16_t described = dataSet_.GetImageInfo(pixelData_, &image_, DCM_NO_FRAME, TRUE);
    if (described != DCM_NO_PIXEL_DATA) return described;
    if (image_.highBit >= image_.bitsAllocated) return DCM_BAD_IMAGE_ATTRIBUTES;
    if (const uint16_t code = checkFitsBitmaps(image_, request_.kind)) return code;
    return copy_.fitToImage(image_, request_.kind);
  }

  uint16_t encode() {
    BitmapDesc* bitmap = &copy_.bitmap();
    HGLOBAL block = nullptr;
    const ScopeExit own([&] { encoded_.reset(block); });
    switch (request_.kind) {
      case DCM_COMPRESSION_NONE: return EncodeNativeFrame(&block, bitmap, &encodedSize_);
      case DCM_COMPRESSION_RLE: return EncodeRleFrame(&block, bitmap, &encodedSize_);
      case DCM_COMPRESSION_JPEG_LOSSLESS:
      case DCM_COMPRESSION_JPEG: return dataSet_.EncodeJpegFrame(&block, bitmap, request_.quality, &encodedSize_);
      default: return dataSet_.EncodeJ2kFrame(&block, bitmap, request_.quality, &encodedSize_, !isLossy(request_.kind));
    }
  }

  uint16_t store(uint32_t index, bool isFirst) {
    const std::span frame(static_cast<const uint8_t*>(platform::lockMovable(encoded_.get())), encodedSize_);
    const bool native = request_.kind == DCM_COMPRESSION_NONE;
    const uint16_t code = native ? dataSet_.AddNativeFrame(pixelData_, frame, index)
                                 : dataSet_.AddEncapsulatedFrame(pixelData_, frame, index);
    if (code != DCM_SUCCESS) return code;

    if (isFirst) pixelData_->vr = native && image_.bitsAllocated > 8 ? VR_OW : VR_OB;
    dataSet_.FreeValue(pixelData_);
    if (!image_.hasSmallest || !image_.hasLargest) {
      level_.remove({TAG_SMALLEST_IMAGE_PIXEL_VALUE, TAG_LARGEST_IMAGE_PIXEL_VALUE});
    }
    if (!request_.sameFrames) level_.remove({TAG_SLICE_VECTOR, TAG_TIME_SLOT_VECTOR});
    level_.remove({TAG_EXTENDED_OFFSET_TABLE, TAG_EXTENDED_OFFSET_TABLE_LENGTHS});
    return DCM_SUCCESS;
  }

  CDicomDataSet& dataSet_;
  DicomLevel level_;
  DicomElement* pixelData_;
  FrameRequest request_;
  FittedBitmap copy_;
  DicomImageInfo image_{};
  platform::MovableBlock encoded_;
  uint32_t encodedSize_ = 0;
};

uint16_t CDicomDataSet::encodeFrame(DicomElement* pixelData, BitmapDesc* bitmap, uint32_t index,
                                    const FrameRequest& request) {
  if (!bitmap || !admits(pixelData)) return DCM_BAD_PARAMETER;
  if (pixelData && pixelData->tag != TAG_PIXEL_DATA) return DCM_NO_PIXEL_DATA;
  if (checkAllocated(bitmap) != SUCCESS) return DCM_IMAGE_CONVERSION_FAILED;
  if (frozen_) return DCM_OPERATION_FAILED;
  if (!pixelData) pixelData = FindChildElement(nullptr, TAG_PIXEL_DATA);

  ImageTransaction transaction(*this, tree_.GetParent(pixelData));
  if (!transaction.begun()) return DCM_NO_MEMORY;
  const uint16_t code =
      guarded(DCM_NO_MEMORY, [&] { return FrameEncoder(*this, pixelData, request).run(*bitmap, index); });
  if (code == DCM_SUCCESS) transaction.commit();
  return code;
}

uint16_t CDicomDataSet::EncodeFrame(DicomElement* pixelData, BitmapDesc* bitmap, uint32_t frameIndex, uint32_t kind,
                                    uint32_t photometric, uint32_t bits, uint32_t quality, uint32_t flags,
                                    DicomRowCallback callback, UserData user) {
  return encodeFrame(pixelData, bitmap, frameIndex, {kind, photometric, bits, quality, flags, callback, user});
}

}  // namespace vexo
