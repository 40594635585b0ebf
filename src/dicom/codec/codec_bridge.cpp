/*
 * Runs a codec module on a block of memory as though it were a file, and moves the rows between
 * the codec and a bitmap. For a save, the codec gets supplyRows, which draws rows from the
 * request's callback or from the bitmap. For a load, it gets prepareLoad for its working storage
 * and RowStore::receive, which stores the rows and then shows them to the caller's callback. The
 * codec finds its data under MEMORY_FILE_NAME, so the memory file has to be open throughout the
 * call.
 */
#include "dicom/codec/codec_bridge.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dicom/base/allocator.h"
#include "dicom/codec/memory_file.h"
#include "kernel/base/memory.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/rows.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

// Indexed by DicomCodec.
constexpr int32_t kMissingModuleCodes[] = {ERR_J2K_CODEC_MISSING, ERR_CMP_CODEC_MISSING};

// What a save ends with when a row cannot be read.
constexpr int32_t kShortRead = 0;

// Can be called repeatedly, and is: at the start of each prepareLoad, after the load by the
// bridge, and by the codec if it likes. The row buffer is therefore set to null as it is freed,
// and the flags shrink to those that came from the caller.
void WINAPI finishLoad(DicomCodecWork* work) {
  imgFreeBitmap(&work->source);
  clrFreeLut(&work->source);
  dcmFree(std::exchange(work->rows, nullptr));
  work->flags &= DCM_CODEC_CALLER_FLAGS;
}

// Builds the descriptor of the rows to come. An unknown perspective is taken as top-left, and a
// paletted image gets a gray or a fixed palette to begin with.
int32_t describeSource(BitmapDesc& source, const FileInfo& info) {
  const int32_t code = imgInitBitmapDesc(&source, sizeof source, info.width, info.height, info.bitsPerPixel);
  if (code != SUCCESS) return code;
  source.xResolution = info.xResolution;
  source.yResolution = info.yResolution;
  source.viewPerspective = isValidPerspective(info.viewPerspective) ? info.viewPerspective : PERSP_TOP_LEFT;
  if (isPaletted(source)) {
    return info.colorOrder == PIXORDER_GRAY ? imgSetGrayPalette(&source) : imgSetFixedPalette(&source);
  }
  // Twelve-bit images keep the order that the initialisation gave them.
  if (source.bitsPerPixel != 12) source.colorOrder = info.colorOrder;
  return SUCCESS;
}

// Sets up the working storage for a load. On failure it leaves what it has made in `work`; the
// finishLoad at the end of Load releases that.
int32_t WINAPI prepareLoad(DicomCodecWork* work, const FileInfo* info, int32_t rowsToCome, uint32_t codecRowBytes,
                           uint32_t bufferRows) {
  if (!work || !info) return ERR_INVALID_PARAMETER;
  // A codec may prepare more than once in a load, and the earlier storage would leak otherwise.
  finishLoad(work);
  const bool upright = info->viewPerspective == PERSP_TOP_LEFT || info->viewPerspective == PERSP_BOTTOM_LEFT;
  // Rotated images, and those of which only some rows will come, are marked to be delivered in the
  // order of the source.
  if (!upright || rowsToCome != info->height) work->flags |= DCM_CODEC_SOURCE_ORDER;
  if (const int32_t code = describeSource(work->source, *info); code != SUCCESS) return code;
  if (bufferRows == 0) return SUCCESS;
  // Each row has room for the longer of the two layouts: 300 bytes in the bitmap and 512 in the
  // codec give 512.
  work->rows = static_cast<uint8_t*>(dcmAllocate(bufferRows, std::max(work->source.bytesPerLine, codecRowBytes)));
  return work->rows ? SUCCESS : ERR_NO_MEMORY;
}

// The callback's code is passed on as it is. Without a callback, a row that is not read in full
// gives kShortRead, whatever the cause.
int32_t fetchRow(const DicomSaveRequest& request, uint8_t* row, uint32_t index) {
  if (request.rowCallback) return request.rowCallback(request.bitmap, row, index, 1, request.rowUserData);
  const uint32_t bytes = request.bitmap->bytesPerLine;
  return transferCode(imgGetBitmapRow(request.bitmap, row, index, bytes), bytes) == SUCCESS ? SUCCESS : kShortRead;
}

// Fills `rows` with consecutive rows, and ends at the first that cannot be fetched.
int32_t WINAPI supplyRows(const DicomCodecSave* save, uint8_t* rows, uint32_t firstRow, uint32_t rowCount) {
  if (!save || !rows) return ERR_INVALID_PARAMETER;
  const DicomSaveRequest& request = save->request;
  const BitmapDesc& bitmap = *request.bitmap;
  // Set when the codec wants rows of its own length and has not asked for them unchanged.
  const bool buffered =
      (request.flags & (DCM_CODEC_OWN_ROW_LENGTH | DCM_CODEC_ROWS_AS_THEY_ARE)) == DCM_CODEC_OWN_ROW_LENGTH;
  const auto step =
      buffered ? static_cast<size_t>(paddedRowBytes(bitmap.width, request.bitsPerPixel)) : bitmap.bytesPerLine;
  DicomArray<uint8_t> work;
  // Reading a row delivers the bitmap's full line, which could overrun a shorter codec row, so it
  // lands here first. The buffer takes the longer of the two lengths, because `step` bytes are
  // copied out of it.
  if (buffered && !work.resize(std::max<size_t>(step, bitmap.bytesPerLine))) return ERR_NO_MEMORY;
  // Held over the whole loop, so the bitmap's storage stays put between rows.
  const StorageLock lock(bitmap);
  for (uint32_t index = 0; index < rowCount; ++index, rows += step) {
    if (const int32_t code = fetchRow(request, buffered ? work.data() : rows, firstRow + index); code != SUCCESS) {
      return code;
    }
    if (buffered) std::copy_n(work.data(), step, rows);
  }
  return SUCCESS;
}

DicomCodecServices servicesFor(const DicomCodecEntries& entries) {
  return {&threadSettings(), entries.getFilterEntries, prepareLoad, finishLoad, supplyRows};
}

// Takes a codec's rows into the request's bitmap, and shows them to the request's callback.
class RowStore {
 public:
  // Keeps references, so the request and its bitmap must outlive the store. The bitmap may not be
  // null, which Load has checked.
  explicit RowStore(const DicomLoadRequest& request) : request_(request), bitmap_(*request.bitmap) {}

  // Static, because the codec takes a plain function and a user value; Load passes the store's
  // address as that value.
  static int32_t WINAPI receive(FileInfo* info, BitmapDesc* source, uint8_t* rows, uint32_t rowFlags, int32_t firstRow,
                                int32_t rowCount, UserData self) {
    if (!source || !rows || firstRow < 0 || rowCount < 0) return ERR_INVALID_PARAMETER;
    auto& store = *reinterpret_cast<RowStore*>(self);
    // The vector in show can throw, and an exception must not travel through the codec's frames.
    return guarded([&] {
      // Rows are stored before they are shown, because show may read them back from the bitmap.
      const int32_t code = store.put(*source, rows, firstRow, rowCount);
      return code == SUCCESS ? store.show(info, rows, rowFlags, firstRow, rowCount) : code;
    });
  }

 private:
  // Makes the bitmap if the caller brought none; otherwise depth and width have to match. Height
  // is not compared, since put checks each batch of rows against it.
  int32_t takeAppearance(const BitmapDesc& source) {
    if (!isAllocated(&bitmap_)) {
      const int32_t code =
          imgCreateBitmap(&bitmap_, sizeof bitmap_, MEM_CONVENTIONAL, source.width, source.height, source.bitsPerPixel,
                          source.colorOrder, nullptr, source.viewPerspective, nullptr, 0);
      if (code != SUCCESS) return code;
      bitmap_.xResolution = source.xResolution;
      bitmap_.yResolution = source.yResolution;
    }
    if (bitmap_.bitsPerPixel != source.bitsPerPixel) return ERR_INVALID_BITS;
    if (bitmap_.width != source.width) return ERR_BAD_DIMENSIONS;
    if (source.palette && !imgReplaceBitmapPalette(&bitmap_, source.palette, source.colors)) return ERR_NO_MEMORY;
    imgCopyColorFields(&bitmap_, &source);
    if (!isDeepGray(source)) return SUCCESS;
    // An old LUT belongs to the earlier samples, so it goes before the new bit range is taken
    // over.
    imgGlobalFree(std::exchange(bitmap_.lut, nullptr));
    return clrCopyBitRange(&bitmap_, &source);
  }

  // The first batch settles the bitmap's appearance, and later ones rely on it. Rows must lie
  // bytesPerLine of the target apart.
  int32_t put(const BitmapDesc& source, const uint8_t* rows, int32_t firstRow, int32_t rowCount) {
    if (!started_) {
      if (const int32_t code = takeAppearance(source); code != SUCCESS) return code;
      started_ = true;
    }
    // Subtracting avoids an overflow in firstRow + rowCount. With height 100 and first row 90, 10
    // rows fit and 11 do not.
    if (rowCount > bitmap_.height - firstRow) return ERR_OUTSIDE_IMAGE;
    RowWriter writer(bitmap_);
    for (int32_t index = 0; index < rowCount; ++index, rows += bitmap_.bytesPerLine) {
      if (const int32_t code = writer.write(firstRow + index, rows); code != SUCCESS) return code;
    }
    return SUCCESS;
  }

  int32_t show(FileInfo* info, uint8_t* rows, uint32_t rowFlags, int32_t firstRow, int32_t rowCount) {
    const RowCallback callback = request_.rowCallback;
    if (!callback) return SUCCESS;
    // The codec's own rows serve unless the bitmap is compressed and the caller wants expanded
    // ones.
    if (!(bitmap_.flags & BMF_COMPRESSED) || !(request_.flags & DCM_CODEC_EXPAND_ROWS)) {
      return callback(info, &bitmap_, rows, rowFlags, firstRow, rowCount, request_.rowUserData);
    }
    std::vector<uint8_t> row(bitmap_.bytesPerLine);
    int32_t code = SUCCESS;
    for (int32_t index = 0; index < rowCount && code == SUCCESS; ++index) {
      // A batch is split into single rows, so the first and last marks must not be repeated. Of
      // three rows, the first loses ROWS_LAST, the second both marks and the third ROWS_FIRST; a
      // lone row keeps what it had.
      const uint32_t dropped = (index > 0 ? ROWS_FIRST : 0) | (index + 1 < rowCount ? ROWS_LAST : 0);
      code = transferCode(imgGetBitmapRow(&bitmap_, row.data(), firstRow + index, bitmap_.bytesPerLine),
                          bitmap_.bytesPerLine);
      if (code != SUCCESS) break;
      code = callback(info, &bitmap_, row.data(), rowFlags & ~dropped, firstRow + index, 1, request_.rowUserData);
    }
    return code;
  }

  const DicomLoadRequest& request_;
  BitmapDesc& bitmap_;
  // Set only once takeAppearance has succeeded.
  bool started_ = false;
};

}  // namespace

// The request is checked before the codec is looked at, so a bad parameter is reported even where
// the module is absent.
int32_t CDicomCodecBridge::Save(HGLOBAL* block, uint32_t* size, const DicomSaveRequest* request) const {
  if (!module_ || !block || !size || !request || !request->bitmap) return ERR_INVALID_PARAMETER;
  if (request->descriptorSize != sizeof(BitmapDesc)) return ERR_UNSUPPORTED_FORMAT;
  if (!entries_) return kMissingModuleCodes[static_cast<size_t>(codec_)];

  DicomCodecSave save{MEMORY_FILE_NAME, *request, servicesFor(*entries_), {}, {}};
  // Options not given reach the codec as zeros. Clearing the bytes first also covers any padding.
  const auto copyOrClear = [](auto& copy, const auto* given) {
    std::memset(static_cast<void*>(&copy), 0, sizeof copy);
    if (given) copy = *given;
  };
  copyOrClear(save.saveOptions, request->saveOptions);
  copyOrClear(save.j2kOptions, request->j2kOptions);

  DicomMemoryFile file;
  file.openGlobal(*block);
  const int32_t code = entries_->enabled && entries_->save ? entries_->save(&save) : ERR_INVALID_PARAMETER;
  // Closed after a failure as well, with the outcome passed along, since this call also hands back
  // the block and its size.
  file.closeGlobal(block, size, code == SUCCESS);
  return code;
}

int32_t CDicomCodecBridge::Load(const void* data, uint32_t size, const DicomLoadRequest* request) const {
  if (!module_ || !data || !request || !request->bitmap) return ERR_INVALID_PARAMETER;
  if (request->descriptorSize != sizeof(BitmapDesc)) return ERR_UNSUPPORTED_FORMAT;
  if (request->allocated && checkAllocated(request->bitmap) != SUCCESS) return ERR_INVALID_PARAMETER;
  // Emptied before the codec is looked for, so a caller that brought no bitmap gets an empty
  // descriptor from the failures below.
  if (!request->allocated) *request->bitmap = {};
  if (!entries_) return kMissingModuleCodes[static_cast<size_t>(codec_)];
  if (!entries_->enabled || !entries_->load) return ERR_INVALID_PARAMETER;

  FileInfo ownInfo;
  DicomCodecWork work;
  work.flags = request->flags & DCM_CODEC_CALLER_FLAGS;
  RowStore store(*request);
  DicomCodecLoad load{
      MEMORY_FILE_NAME,  request->info ? request->info : &ownInfo, sizeof(BitmapDesc), servicesFor(*entries_), &work,
      RowStore::receive, reinterpret_cast<UserData>(&store)};
  DicomMemoryFile file;
  file.open(const_cast<void*>(data), size);
  const int32_t code = entries_->load(&load);
  file.close();
  // Releases what a codec that stopped early has left in `work`.
  finishLoad(&work);
  // Only a bitmap made here is freed; one that the caller allocated stays, with any rows already
  // written to it.
  if (code != SUCCESS && !request->allocated) imgFreeBitmap(request->bitmap);
  return code;
}

}  // namespace vexo
