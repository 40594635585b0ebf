// Frames into bitmaps.
#include <algorithm>

#include "dicom/bitmaps/frame_info.h"
#include "dicom/bitmaps/frame_request.h"
#include "dicom/dataset/data_set.h"
#include "dicom/pixels/image_info.h"
#include "kernel/bitmap/clone.h"
#include "kernel/pixels/rows.h"
#include "platform/text.h"

namespace vexo {
namespace {

struct KindNames {
  const char* compression;
  int32_t grayFormat, colourFormat;
};

// Indexed by compression kind.
constexpr KindNames kKinds[] = {{"None", FMT_DICOM_GRAY, FMT_DICOM_COLOR},
                                {"Run Length", FMT_DICOM_RLE_GRAY, FMT_DICOM_RLE_COLOR},
                                {"JPEG Lossless", FMT_DICOM_JPEG_GRAY, FMT_DICOM_JPEG_COLOR},
                                {"JPEG Lossy", FMT_DICOM_JPEG_GRAY, FMT_DICOM_JPEG_COLOR},
                                {"Unknown", 0, 0},
                                {"Unknown", 0, 0},
                                {"JPEG2000 Lossless", FMT_DICOM_J2K_GRAY, FMT_DICOM_J2K_COLOR},
                                {"JPEG2000", FMT_DICOM_J2K_GRAY, FMT_DICOM_J2K_COLOR},
                                {"Unknown", 0, 0}};
static_assert(std::size(kKinds) == DCM_COMPRESSION_OTHER + 1);

// An icon may be native in a file whose image is compressed.
uint32_t kindOfFrame(const DicomImageInfo& info) {
  const DicomElement& element = *info.frameElement;
  return element.parent && !element.isItem() ? DCM_COMPRESSION_NONE : info.compression;
}

uint16_t readSamples(CDicomDataSet& dataSet, const DicomImageInfo& info, DicomFrameSamples& samples) {
  const DicomFrameDecoders& decoders = dataSet.CodecSlots().decoders;
  const auto through = [&](auto reader) { return reader ? reader(info, samples) : DCM_DECODER_MISSING; };
  switch (kindOfFrame(info)) {
    case DCM_COMPRESSION_NONE: return through(decoders.readNative);
    case DCM_COMPRESSION_RLE: return through(decoders.readRle);
    case DCM_COMPRESSION_JPEG_LOSSLESS:
    case DCM_COMPRESSION_JPEG: return dataSet.DecodeCmpFrame(info, samples);
    case DCM_COMPRESSION_J2K_LOSSLESS:
    case DCM_COMPRESSION_J2K: return dataSet.DecodeJ2kFrame(info, samples);
    default: return DCM_UNSUPPORTED_COMPRESSION;
  }
}

uint16_t decode(CDicomDataSet& dataSet, const DicomImageInfo& info, uint32_t frame, uint32_t flags,
                BitmapDesc& bitmap) {
  const DicomFrameDecoders& decoders = dataSet.CodecSlots().decoders;
  const bool wantsOverlays = (flags & DCM_FRAME_OVERLAYS) != 0;
  const bool wantsLuts = (flags & (DCM_FRAME_MODALITY_LUT | DCM_FRAME_VOI_LUT)) != 0;
  if ((wantsOverlays && !decoders.attachOverlays) || (wantsLuts && !decoders.applyLuts)) return DCM_DECODER_MISSING;
  if (!info.frameElement->hasValue()) return DCM_NO_PIXEL_DATA;
  if (info.rows == 0 || info.columns == 0) return DCM_BAD_IMAGE_ATTRIBUTES;

  DicomFrameSamples samples;
  uint16_t code = readSamples(dataSet, info, samples);
  if (code == DCM_SUCCESS) code = decoders.makeBitmap(info, samples, bitmap);
  if (code == DCM_SUCCESS && wantsOverlays) code = decoders.attachOverlays(dataSet, bitmap, frame);
  if (code == DCM_SUCCESS && wantsLuts) code = decoders.applyLuts(dataSet, info, bitmap, flags);
  return code;
}

FileInfo describe(const DicomImageInfo& info, uint32_t frame, const BitmapDesc& bitmap) {
  FileInfo file{.format = dicomFormatNumber(kindOfFrame(info), info.gray != 0),
                .width = bitmap.width,
                .height = bitmap.height,
                .bitsPerPixel = bitmap.bitsPerPixel,
                .imageSize = bitmap.bytesPerLine * bitmap.height,
                .viewPerspective = bitmap.viewPerspective,
                .colorOrder = bitmap.colorOrder,
                .page = static_cast<int32_t>(frame + 1),
                .pageCount = static_cast<int32_t>(info.frameCount),
                .xResolution = bitmap.xResolution,
                .yResolution = bitmap.yResolution};
  copyText(file.compression, kKinds[kindOfFrame(info)].compression);
  return file;
}

uint16_t showRows(FileInfo file, BitmapDesc& bitmap, RowCallback callback, UserData user) {
  RowWriter rows(bitmap);
  for (int32_t y = 0; y < bitmap.height; ++y) {
    uint8_t* row = rows.edit(y);
    if (!row) return DCM_NO_MEMORY;
    const uint32_t ends = (y == 0 ? ROWS_FIRST : 0) | (y + 1 == bitmap.height ? ROWS_LAST : 0);
    const int32_t result = callback(&file, &bitmap, row, ROWS_FIRST_PASS | ROWS_LAST_PASS | ends, y, 1, user);
    if (result != SUCCESS) return stoppedWith(result);
    if (rows.commit() != SUCCESS) return DCM_NO_MEMORY;
  }
  return DCM_SUCCESS;
}

}  // namespace

int32_t dicomFormatNumber(uint32_t kind, bool gray) {
  if (kind >= std::size(kKinds)) return 0;
  return gray ? kKinds[kind].grayFormat : kKinds[kind].colourFormat;
}

uint16_t CDicomDataSet::DecodeFrame(DicomElement* pixelData, BitmapDesc* out, uint32_t structSize, uint32_t frame,
                                    uint32_t flags, RowCallback callback, UserData user) {
  if (!out) return DCM_BAD_PARAMETER;
  if (structSize != sizeof *out) return static_cast<uint16_t>(ERR_STRUCT_SIZE);
  out->size = structSize;
  if (!codecSlots_.decoders.makeBitmap) return DCM_DECODER_MISSING;

  DicomImageInfo info;
  const ScopeExit freePalettes([&] { FreeImageInfo(&info); });
  if (const uint16_t code = GetImageInfo(pixelData, &info, frame, TRUE)) return code;
  return guarded(DCM_NO_MEMORY, [&] {
    OwnedBitmap bitmap;
    uint16_t code = decode(*this, info, frame, flags, *bitmap);
    if (code == DCM_SUCCESS && callback) code = showRows(describe(info, frame, *bitmap), *bitmap, callback, user);
    if (code == DCM_SUCCESS) *out = bitmap.release();
    return code;
  });
}

uint16_t CDicomDataSet::GetFrame(DicomElement* pixelData, BitmapDesc* out, uint32_t structSize, uint32_t frame,
                                 uint32_t flags, RowCallback callback, UserData user) {
  if (!admits(pixelData)) return DCM_BAD_PARAMETER;
  if (!pixelData) pixelData = FindPixelDataOfFrame(&frame);
  return pixelData ? DecodeFrame(pixelData, out, structSize, frame, flags, callback, user) : DCM_NO_PIXEL_DATA;
}

uint16_t CDicomDataSet::GetFrames(DicomElement* pixelData, BitmapList list, uint32_t first, uint32_t count,
                                  uint32_t flags, RowCallback callback, UserData user) {
  if (!admits(pixelData) || !list) return DCM_BAD_PARAMETER;
  const uint64_t end = std::min<uint64_t>(uint64_t{first} + count, GetFrameCount(pixelData));
  for (uint32_t frame = first; frame < end; ++frame) {
    OwnedBitmap bitmap;
    if (const uint16_t code = GetFrame(pixelData, bitmap.get(), sizeof *bitmap, frame, flags, callback, user)) {
      return code;
    }
    if (imgInsertBitmapListItem(list, LIST_END, bitmap.get()) != SUCCESS) return DCM_NO_MEMORY;
    std::ignore = bitmap.release();
  }
  return DCM_SUCCESS;
}

}  // namespace vexo
