/*
 * Turns a bitmap's rows into one frame's bytes: unpadded native rows, RLE data, or a JPEG or JPEG
 * 2000 stream. The native, RLE and JPEG paths work out a capacity first, fill a block of that size
 * through makeBlock, and report the length through the size argument, which can end up below the
 * capacity. The JPEG 2000 path leaves the making of the block to the codec bridge.
 */
#include "dicom/bitmaps/frame_encoders.h"

#include <algorithm>

#include "dicom/codec/rle.h"
#include "dicom/dataset/data_set.h"
#include "interchange/dib/layout.h"
#include "kernel/pixels/rows.h"
#include "platform/global_memory.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

// A JPEG stream's tables alone can outweigh a tiny picture.
constexpr uint32_t kJpegHeaderRoom = 4096;

bool hasWholeBytes(const BitmapDesc* bitmap) {
  return checkAllocated(bitmap) == SUCCESS &&
         (bitmap->bitsPerPixel == 8 || bitmap->bitsPerPixel == 16 || bitmap->bitsPerPixel == 24);
}

// At 24 bits a pixel, 5 pixels give 15 bytes here, where a row padded to four bytes would take 16.
uint32_t unpaddedRowBytes(const BitmapDesc& bitmap) {
  return static_cast<uint32_t>(packedBytes(bitmap.width, bitmap.bitsPerPixel));
}

// rowBytes is both the length asked of each row and the step through out, so out must hold
// rowBytes * height bytes.
uint16_t copyRows(const BitmapDesc& bitmap, uint32_t rowBytes, uint8_t* out) {
  const StorageLock lock(bitmap);
  for (int32_t y = 0; y < bitmap.height; ++y, out += rowBytes) {
    if (transferCode(imgGetBitmapRow(&bitmap, out, y, rowBytes), rowBytes) != SUCCESS) return DCM_NO_PIXEL_DATA;
  }
  return DCM_SUCCESS;
}

uint16_t gatherRows(const BitmapDesc& bitmap, uint32_t rowBytes, DicomArray<uint8_t>& rows) {
  return rows.resize(uint64_t{rowBytes} * bitmap.height) ? copyRows(bitmap, rowBytes, rows.data()) : DCM_NO_MEMORY;
}

// `fill` gets the bytes of a new block, and may lower *size from its capacity.
template <class Fill>
uint16_t makeBlock(HGLOBAL* block, uint64_t capacity, uint32_t* size, Fill fill) {
  // Tested while still 64 bits wide, because the cast below would drop the high bits of a larger
  // value.
  if (capacity > DCM_MAX_VALUE_LENGTH) return DCM_NO_MEMORY;
  *size = static_cast<uint32_t>(capacity);
  // The wrapper owns the memory until release, so a failed lock or fill leaves *block as it was.
  // *size has already changed by then.
  platform::MovableBlock made(platform::allocateMovable(*size, platform::Fill::none));
  auto* bytes = made ? static_cast<uint8_t*>(platform::lockMovable(made.get())) : nullptr;
  if (!bytes) return DCM_NO_MEMORY;
  const uint16_t code = fill(bytes);
  platform::unlockMovable(made.get());
  if (code == DCM_SUCCESS) *block = made.release();
  return code;
}

BITMAPINFOHEADER topDownHeader(const BitmapDesc& bitmap) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = bitmap.width;
  // A negative height marks a DIB whose first row is the top one, so the codec can take the rows
  // in the order they were gathered.
  header.biHeight = -bitmap.height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitmap.bitsPerPixel);
  header.biSizeImage = bitmap.bytesPerLine * bitmap.height;
  header.biXPelsPerMeter = std::max(interchange::toPixelsPerMeter(bitmap.xResolution), 0);
  header.biYPelsPerMeter = std::max(interchange::toPixelsPerMeter(bitmap.yResolution), 0);
  return header;
}

}  // namespace

uint16_t WINAPI EncodeNativeFrame(HGLOBAL* block, const BitmapDesc* bitmap, uint32_t* size) {
  if (!block || !size || !hasWholeBytes(bitmap)) return DCM_BAD_PARAMETER;
  const uint32_t rowBytes = unpaddedRowBytes(*bitmap);
  return makeBlock(block, uint64_t{rowBytes} * bitmap->height, size,
                   [&](uint8_t* out) { return copyRows(*bitmap, rowBytes, out); });
}

uint16_t WINAPI EncodeRleFrame(HGLOBAL* block, const BitmapDesc* bitmap, uint32_t* size) {
  if (!block || !size || !hasWholeBytes(bitmap)) return DCM_BAD_PARAMETER;
  DicomArray<uint8_t> pixels;
  if (const uint16_t code = gatherRows(*bitmap, unpaddedRowBytes(*bitmap), pixels)) return code;
  // 24 bits make three one-byte samples a pixel, 16 bits one two-byte sample, and 8 bits one
  // single byte.
  const RleShape shape{static_cast<uint32_t>(bitmap->width), static_cast<uint32_t>(bitmap->height),
                       bitmap->bitsPerPixel == 24 ? 3u : 1u, bitmap->bitsPerPixel == 16 ? 2u : 1u};
  return makeBlock(block, maxRleSize(shape), size, [&](uint8_t* out) {
    *size = static_cast<uint32_t>(encodeRle(pixels, shape, out));
    return DCM_SUCCESS;
  });
}

uint16_t CDicomDataSet::EncodeJpegFrame(HGLOBAL* block, const BitmapDesc* bitmap, uint32_t quality,
                                        uint32_t* size) const {
  if (!block || !size || checkAllocated(bitmap) != SUCCESS) return DCM_BAD_PARAMETER;
  if (!codecSlots_.saveBufferCmp) return DCM_WRITE_FAILED;
  DicomArray<uint8_t> rows;
  // Row padding is kept, unlike in the native and RLE encoders, so that the buffer agrees with the
  // biSizeImage of the header below.
  if (const uint16_t code = gatherRows(*bitmap, bitmap->bytesPerLine, rows)) return code;
  const BITMAPINFOHEADER header = topDownHeader(*bitmap);
  // A 16 by 16 picture at 24 bits has 768 bytes of rows and gets 1536 + 4096 = 5632 bytes of room.
  // *size holds that figure when the codec is called.
  return makeBlock(block, uint64_t{2} * rows.size() + kJpegHeaderRoom, size, [&](uint8_t* out) {
    const int32_t result = codecSlots_.saveBufferCmp(rows.data(), &header, out, size, static_cast<int32_t>(quality), 0,
                                                     FMT_JPEG_444, nullptr, 0);
    return result == SUCCESS ? DCM_SUCCESS : DCM_NO_PIXEL_DATA;
  });
}

uint16_t CDicomDataSet::EncodeJ2kFrame(HGLOBAL* block, BitmapDesc* bitmap, uint32_t quality, uint32_t* size,
                                       BOOL lossless) const {
  if (!block || !size || checkAllocated(bitmap) != SUCCESS) return DCM_BAD_PARAMETER;
  // A copy, so that a lossless request changes the rate control of this call and not the data
  // set's own options.
  J2kFileOptions options = j2kOptions_;
  if (lossless) options.rateControl = J2K_CONTROL_LOSSLESS;
  const DicomSaveRequest request{.bitmap = bitmap,
                                 .bitsPerPixel = bitmap->bitsPerPixel,
                                 .quality = lossless ? 0 : static_cast<int32_t>(quality),
                                 .j2kOptions = &options};
  *block = nullptr;
  const int32_t result =
      CDicomCodecBridge(toolkitModule(), DicomCodec::j2k, codecSlots_.j2kCodec).Save(block, size, &request);
  return result == SUCCESS && *block ? DCM_SUCCESS : DCM_NO_PIXEL_DATA;
}

}  // namespace vexo
