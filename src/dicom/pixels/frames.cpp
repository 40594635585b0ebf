// Frames as bytes. Native frames lie back to back in the value of Pixel Data; encapsulated ones are its items, one
// each, after the offset table.
#include <algorithm>
#include <cstring>

#include "dicom/dataset/data_set.h"
#include "dicom/dataset/frame_count_update.h"
#include "dicom/io/element_header.h"
#include "dicom/io/frame_layout.h"
#include "dicom/pixels/image_info.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

bool isPixelData(const DicomElement* element) { return element && element->tag == TAG_PIXEL_DATA; }

// Leaves out the padding of the rows. Packed 12-bit rows do not fill the frame, whose rest stays zero.
uint16_t packRows(const DicomImageInfo& info, std::span<const uint8_t> padded, DicomArray<uint8_t>& packed) {
  const uint64_t samples = uint64_t{info.columns} * info.samplesPerPixel;
  const uint64_t stride = paddedRowBytes(samples, info.bitsAllocated);
  const auto rowBytes = static_cast<size_t>(packedBytes(samples, info.bitsAllocated));
  // Accepts just the exact size of the padded rows, so the copies below cannot read past the
  // input.
  if (padded.size() != stride * info.rows) return DCM_BAD_PARAMETER;
  // frameSize gives each sample whole bytes. Two 12-bit samples pack into 3 bytes but count as 4,
  // so the rows fit, with room left at the end.
  if (!packed.resize(info.frameSize)) return DCM_NO_MEMORY;
  for (size_t row = 0; row < info.rows; ++row) {
    std::memcpy(packed.data() + row * rowBytes, padded.data() + row * stride, rowBytes);
  }
  return DCM_SUCCESS;
}

}  // namespace

// Without an element, adds up the counts of the Pixel Data elements in the data set.
uint32_t CDicomDataSet::GetFrameCount(DicomElement* pixelData) {
  if (pixelData) {
    DicomImageInfo info;
    // The result is ignored on purpose: DCM_NO_FRAME asks for no real frame, but locateFrame sets
    // the count before it reports that. No palettes are loaded, so there is nothing to free.
    GetImageInfo(pixelData, &info, DCM_NO_FRAME, FALSE);
    return info.frameCount;
  }
  uint32_t total = 0;
  for (pixelData = FindFirstElement(nullptr, TAG_PIXEL_DATA, FALSE); pixelData;
       pixelData = FindNextElement(pixelData, FALSE)) {
    total += GetFrameCount(pixelData);
  }
  return total;
}

// Turns a frame number that runs over the whole data set into one within the element returned.
// With elements of 3 and 5 frames, frame 4 becomes frame 1 of the second. When null is returned,
// the number has been lowered by the total.
DicomElement* CDicomDataSet::FindPixelDataOfFrame(uint32_t* frame) {
  DicomElement* pixelData = FindFirstElement(nullptr, TAG_PIXEL_DATA, FALSE);
  for (; pixelData; pixelData = FindNextElement(pixelData, FALSE)) {
    const uint32_t count = GetFrameCount(pixelData);
    if (*frame < count) break;
    *frame -= count;
  }
  return pixelData;
}

uint16_t CDicomDataSet::ReadFrameBytes(DicomElement* pixelData, uint32_t frame, void* buffer, uint32_t* size) {
  DicomImageInfo info;
  // Loads the palettes just to have them checked, so a palette that cannot be read fails the call.
  const uint16_t code = GetImageInfo(pixelData, &info, frame, TRUE);
  // Comes before the test of the code, because a failed call can leave palettes allocated. The
  // other fields stay usable.
  FreeImageInfo(&info);
  if (code != DCM_SUCCESS) return code;
  if (info.compression == DCM_COMPRESSION_JPEG_LS || info.compression == DCM_COMPRESSION_JPEG_LS_LOSSLESS) {
    return DCM_UNSUPPORTED_COMPRESSION;
  }
  // With neither buffer nor size, the call tells whether the frame can be found.
  if (!size) return buffer ? DCM_BAD_PARAMETER : DCM_SUCCESS;
  if (!buffer) {
    *size = info.frameSize;
    return DCM_SUCCESS;
  }
  // An uncompressed frame can still be an item, and then its own length counts, not the computed
  // frame size.
  const bool native = info.compression == DCM_COMPRESSION_NONE && !info.frameElement->isItem();
  // A buffer that is too small gets the start of the frame, and the size then tells how much was
  // copied.
  const uint32_t length = std::min(*size, native ? info.frameSize : info.frameElement->length);
  if (!ValueReader(*info.frameElement, info.frameOffset).read(buffer, length)) return DCM_WRITE_FAILED;
  *size = length;
  return DCM_SUCCESS;
}

// Puts a native frame into the value and leaves Number of Frames alone, which AddNativeFrame keeps
// in step. Encapsulated frames are replaced: their items go once the new value is in place.
uint16_t CDicomDataSet::InsertRawFrame(DicomElement* pixelData, std::span<const uint8_t> frame, uint32_t index) {
  if (!admits(pixelData) || !isPixelData(pixelData)) return DCM_BAD_PARAMETER;
  if (frozen_) return DCM_OPERATION_FAILED;
  DicomImageInfo info{};
  // A frame size of zero is refused here, as the code below divides by it.
  if (readGeometry(pixelData, info) != DCM_SUCCESS || info.frameSize == 0) return DCM_BAD_IMAGE_ATTRIBUTES;
  DicomArray<uint8_t> packed;
  if (frame.size() != info.frameSize) {
    if (const uint16_t code = packRows(info, frame, packed); code != DCM_SUCCESS) return code;
    // The span now points into packed, which therefore has to outlive the insertion.
    frame = packed;
  }

  const uint32_t lengthBefore = pixelData->length;
  // An encapsulated element is treated as an empty native value. Its former length is put back if
  // the insertion fails.
  if (pixelData->hasUndefinedLength()) pixelData->length = 0;
  const uint32_t stored = pixelData->unpaddedLength();
  // Rounds to a frame boundary and puts a too large index at the end. With 100-byte frames and 250
  // bytes stored, index 5 gives offset 200, and the last 50 bytes move behind the new frame.
  const uint32_t offset = std::min(index, stored / info.frameSize) * info.frameSize;
  if (!valueStore_.replace(*pixelData, offset, 0, frame.data(), info.frameSize)) {
    pixelData->length = lengthBefore;
    return DCM_WRITE_FAILED;
  }
  // A value that came from a file holds its pad byte as one of its own.
  if (stored % 2 == 0 && stored % info.frameSize == 1) DeleteValueRange(pixelData, pixelData->unpaddedLength() - 1, 1);
  while (pixelData->lastChild) unlinkElement(pixelData->lastChild);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::AddNativeFrame(DicomElement* pixelData, std::span<const uint8_t> frame, uint32_t index) {
  if (!admits(pixelData) || !isPixelData(pixelData) || encapsulatedFrameCount(*pixelData) > 0) return DCM_BAD_PARAMETER;
  DicomImageInfo info{};
  if (readGeometry(pixelData, info) != DCM_SUCCESS || info.frameSize == 0) return DCM_BAD_IMAGE_ATTRIBUTES;
  // Bytes beyond the frames that Number of Frames counts stay behind the new frame.
  const uint32_t whole = pixelData->hasValue() ? pixelData->unpaddedLength() / info.frameSize : 0;
  // With 4 frames in the value and 3 stated, the new one goes to index 3 at most and the stated
  // number becomes 4.
  const uint32_t count = std::min(whole, statedFrameCount(*this, *pixelData).value_or(whole));
  // Prepared before the value changes, so that running out of memory leaves both untouched, and
  // committed once the frame is in.
  FrameCountUpdate update(*this, pixelData->parent, count + 1);
  if (!update.ready()) return DCM_NO_MEMORY;
  const uint16_t code = InsertRawFrame(pixelData, frame, std::min(index, count));
  if (code == DCM_SUCCESS) update.commit();
  return code;
}

uint16_t CDicomDataSet::AddEncapsulatedFrame(DicomElement* pixelData, std::span<const uint8_t> frame, uint32_t index) {
  if (!admits(pixelData) || !isPixelData(pixelData) || pixelData->hasValue()) return DCM_BAD_PARAMETER;
  if (frame.empty() || frame.size() > DCM_MAX_VALUE_LENGTH) return DCM_BAD_PARAMETER;
  if (frozen_) return DCM_OPERATION_FAILED;
  const uint32_t items = encapsulatedFrameCount(*pixelData);
  uint32_t kind = DCM_COMPRESSION_NONE;
  GetTransferSyntaxInfo(nullptr, &kind);
  // Among fragments whose frames are not known, no place is right for a new one.
  const std::optional<uint32_t> count = encapsulatedFramesOf(items, statedFrameCount(*this, *pixelData), kind);
  if (!count) return DCM_NO_PIXEL_DATA;
  FrameCountUpdate update(*this, pixelData->parent, *count + 1);
  if (!update.ready()) return DCM_NO_MEMORY;

  // The item count leaves out the offset table, so equal numbers mean that there is none yet. A
  // new element, with 0 of both, gets an empty one.
  const bool needsTable = pixelData->childCount == items;
  DicomElement* newTable = needsTable ? linkElement(pixelData, TAG_ITEM, pixelData->vr, false, 0) : nullptr;
  if (needsTable && !newTable) return DCM_NO_MEMORY;
  // The added 1 steps over the offset table: with 2 frames, index 9 gives position 3, behind the
  // table and both frames.
  DicomElement* item = linkElement(pixelData, TAG_ITEM, pixelData->vr, false, std::min(index, *count) + 1);
  if (!item || !valueStore_.replace(*item, 0, 0, frame.data(), static_cast<uint32_t>(frame.size()))) {
    // Takes out what was linked above, so that a failure leaves the element with its former
    // children.
    if (newTable) unlinkElement(newTable);
    if (!item) return DCM_NO_MEMORY;
    unlinkElement(item);
    return DCM_WRITE_FAILED;
  }
  // The undefined length is what makes other methods treat the element as encapsulated, so it is
  // set once the item holds its data.
  pixelData->length = DCM_UNDEFINED_LENGTH;
  update.commit();
  // The insertion moved the items behind it, so a filled offset table is computed again and the
  // extended table is dropped.
  refreshOffsetTable(pixelData);
  dropExtendedTable(*this, *pixelData);
  return DCM_SUCCESS;
}

// Frames beyond the reach of 32-bit offsets leave the table empty, which is always valid. The offsets are those of the
// items as a save writes them, padded to even lengths.
uint16_t CDicomDataSet::fillOffsetTable(DicomElement* pixelData) {
  // Callers make sure that there is a first child, which is taken to be the table.
  DicomElement* table = pixelData->firstChild;
  DicomArray<uint32_t> offsets;
  if (table->hasUndefinedLength()) return DCM_NO_PIXEL_DATA;
  if (!offsets.reserve(pixelData->childCount)) return DCM_NO_MEMORY;
  // Offsets count from the first item after the table, header included. Items of 100 and 51 bytes
  // give 0 and 108, and a third would be at 168, as the 51 are padded to 52.
  uint64_t offset = 0;
  for (const DicomElement* item = table->next; item; item = item->next) {
    if (offset > UINT32_MAX) {
      offsets = {};
      break;
    }
    offsets.insert(offsets.size(), static_cast<uint32_t>(offset));
    offset += uint64_t{kShortHeaderBytes} + item->paddedLength();
  }
  // The old value is given up only when the new offsets are complete.
  FreeValue(table);
  const auto bytes = static_cast<uint32_t>(offsets.size() * sizeof(uint32_t));
  return valueStore_.replace(*table, 0, DCM_ALL, offsets.data(), bytes) ? DCM_SUCCESS : DCM_WRITE_FAILED;
}

// An empty table stays empty. One that cannot be filled again is emptied, as its old offsets would
// point to the wrong items.
void CDicomDataSet::refreshOffsetTable(DicomElement* pixelData) {
  DicomElement* table = pixelData->firstChild;
  if (table && table->hasValue() && fillOffsetTable(pixelData) != DCM_SUCCESS) DeleteValueRange(table, 0, DCM_ALL);
}

uint16_t CDicomDataSet::RebuildOffsetTable(DicomElement* pixelData) {
  if (!admits(pixelData) || !isPixelData(pixelData)) return DCM_BAD_PARAMETER;
  // More than one child means a table and at least one frame.
  if (pixelData->childCount > 1) return fillOffsetTable(pixelData);
  // The element itself is deleted when it holds no frames, so the caller must not use its pointer
  // afterwards.
  if (!pixelData->hasValue() && encapsulatedFrameCount(*pixelData) == 0) DeleteElement(pixelData);
  return DCM_SUCCESS;
}

// Deleting the last of the native frames deletes the element.
uint16_t CDicomDataSet::deleteFrameRun(DicomElement* pixelData, uint32_t first, uint32_t count) {
  if (frozen_) return DCM_OPERATION_FAILED;
  DicomImageInfo info;
  if (const uint16_t code = GetImageInfo(pixelData, &info, first, FALSE); code != DCM_SUCCESS) return code;
  // GetImageInfo has failed already if the first frame is not there, so this difference cannot
  // wrap.
  count = std::min(count, info.frameCount - first);
  FrameCountUpdate update(*this, pixelData->parent, info.frameCount - count);
  if (!update.ready()) return DCM_NO_MEMORY;

  if (info.frameElement->isItem()) {
    // The next item is fetched before the current one is unlinked.
    for (DicomElement* item = info.frameElement; count > 0; --count) unlinkElement(std::exchange(item, item->next));
    refreshOffsetTable(pixelData);
    dropExtendedTable(*this, *pixelData);
  } else if (count == info.frameCount) {
    unlinkElement(pixelData);
  } else {
    const uint32_t framesEnd = pixelData->unpaddedLength() / info.frameSize * info.frameSize;
    // Tells whether the last byte is padding. With three 3-byte frames in 10 bytes, deleting one
    // leaves 7, and the pad byte has to go as well to leave the 6 of two frames.
    const bool holdsPad = framesEnd % 2 != 0 && pixelData->unpaddedLength() == framesEnd + 1;
    if (!DeleteValueRange(pixelData, info.frameOffset, count * info.frameSize)) return DCM_WRITE_FAILED;
    if (holdsPad) DeleteValueRange(pixelData, pixelData->unpaddedLength() - 1, 1);
  }
  // Number of Frames is updated where it was present, but not added for a deletion.
  if (update.existed()) update.commit();
  return DCM_SUCCESS;
}

// Unlike DeleteFrames, fails when the frame is not there.
uint16_t CDicomDataSet::DeleteFrame(DicomElement* pixelData, uint32_t frame) {
  return deleteFrameRun(pixelData, frame, 1);
}

// Frames that are not there are no failure.
uint16_t CDicomDataSet::DeleteFrames(DicomElement* pixelData, uint32_t first, uint32_t count) {
  if (!admits(pixelData)) return DCM_BAD_PARAMETER;
  // Each deletion moves later frames up, so the search starts again at the same number. With
  // elements of 3 and 5 frames, deleting 4 from frame 2 takes one from the first element and then
  // three from the start of the second.
  while (count > 0) {
    uint32_t frame = first;
    DicomElement* holder = pixelData ? pixelData : FindPixelDataOfFrame(&frame);
    const uint32_t present = holder ? GetFrameCount(holder) : 0;
    if (frame >= present) break;
    const uint32_t run = std::min(count, present - frame);
    if (const uint16_t code = deleteFrameRun(holder, frame, run); code != DCM_SUCCESS) return code;
    // A given element is done in one pass, and frames asked for beyond its end are dropped.
    count = pixelData ? 0 : count - run;
  }
  return DCM_SUCCESS;
}

// Reduces the codes of InsertRawFrame to success or failure.
BOOL WINAPI dcmInsertRawFrame(CDicomDataSet* dataSet, DicomElement* pixelData, const void* data, uint32_t size,
                              uint32_t frameIndex) {
  return dataSet && data &&
         dataSet->InsertRawFrame(pixelData, {static_cast<const uint8_t*>(data), size}, frameIndex) == DCM_SUCCESS;
}

}  // namespace vexo
