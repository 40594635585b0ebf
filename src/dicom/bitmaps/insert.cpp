// Inserting bitmaps among the frames, and putting them in the place of all.
#include <algorithm>

#include "dicom/bitmaps/frame_request.h"
#include "dicom/bitmaps/pixel_module.h"
#include "dicom/bitmaps/transaction.h"

namespace vexo {
namespace {

// Runs `insert` as DCM_DS_KEEP_PIXEL_MODULE asks. The flag is off meanwhile, so that a list makes one backup.
template <class Insert>
uint16_t keepingPixelModule(CDicomDataSet& dataSet, FrameRequest request, Insert insert) {
  // insertFrames comes through here and then calls insertFrame for each bitmap. The inner calls
  // find the flag off and return at once, so they neither save nor restore.
  if (!dataSet.GetKeepPixelModule()) return insert(request);
  CDicomPixelModuleBackup backup;
  backup.Save(dataSet);
  request.flags |= DCM_FRAME_KEEP_ATTRIBUTES;
  dataSet.SetKeepPixelModule(FALSE);
  const uint16_t code = insert(request);
  dataSet.SetKeepPixelModule(TRUE);
  const uint16_t restored = backup.restoreIfTrue(dataSet);
  // The restore is tried after a failed insert too, but the insert's own code takes precedence
  // over the restore's.
  return code != DCM_SUCCESS ? code : restored;
}

}  // namespace

uint16_t CDicomDataSet::insertFrame(DicomElement* pixelData, BitmapDesc* bitmap, uint32_t index,
                                    const FrameRequest& request) {
  // The search gets the index by address, so the index used below is the one it leaves there.
  if (!pixelData) pixelData = FindPixelDataOfFrame(&index);
  if (!pixelData) {
    // No element was found for the frame, so the bitmap is appended to the last pixel data
    // element. With no such element either, a null goes on to encodeFrame.
    pixelData = FindLastElement(nullptr, TAG_PIXEL_DATA, FALSE);
    index = DCM_APPEND;
  }
  return keepingPixelModule(*this, request,
                            [&](const FrameRequest& kept) { return encodeFrame(pixelData, bitmap, index, kept); });
}

// Stops at the first failure and leaves the bitmaps already inserted where they are. Undoing them
// is up to a caller that holds an ImageTransaction, as replaceFrames does.
uint16_t CDicomDataSet::insertFrames(DicomElement* pixelData, BitmapList list, uint32_t firstIndex,
                                     const FrameRequest& request) {
  uint32_t count = 0;
  if (!admits(pixelData) || imgGetBitmapListCount(list, &count) != SUCCESS) return DCM_BAD_PARAMETER;
  return keepingPixelModule(*this, request, [&](const FrameRequest& kept) {
    for (uint32_t item = 0; item < count; ++item) {
      BitmapDesc bitmap;
      if (imgGetBitmapListItem(list, item, &bitmap, sizeof bitmap) != SUCCESS) return DCM_NO_PIXEL_DATA;
      // The sum stops at DCM_APPEND instead of passing it. From 5 the bitmaps go to 5, 6, 7; from
      // DCM_APPEND the difference is 0, so each one is appended.
      const uint32_t index = firstIndex + std::min(item, DCM_APPEND - firstIndex);
      if (const uint16_t code = insertFrame(pixelData, &bitmap, index, kept)) return code;
    }
    return DCM_SUCCESS;
  });
}

// Sets the old frames aside, runs `insert` on the emptied element and commits. A return before the
// commit lets the transaction's destructor bring the old image back.
template <class Insert>
uint16_t CDicomDataSet::replaceFrames(DicomElement* pixelData, FrameRequest request, Insert insert) {
  if (!admits(pixelData)) return DCM_BAD_PARAMETER;
  if (pixelData && pixelData->tag != TAG_PIXEL_DATA) return DCM_NO_PIXEL_DATA;
  if (frozen_) return DCM_OPERATION_FAILED;
  // Without a named element the whole image is replaced, so the encoder may choose the transfer
  // syntax. With one, other pixel data may remain in the present syntax.
  request.choosesSyntax = !pixelData;
  DicomElement* target = pixelData ? pixelData : FindLastElement(nullptr, TAG_PIXEL_DATA, FALSE);

  ImageTransaction transaction(*this, tree_.GetParent(target));
  if (!transaction.begun()) return DCM_NO_MEMORY;
  if (target) transaction.setFramesAside(*target);
  if (const uint16_t code = insert(target, request)) return code;
  transaction.commit();
  // With no element named, the pixel data elements before the target go as well. This waits for
  // the commit, because the transaction does not cover them and could not bring them back.
  while (DicomElement* other = pixelData || !target ? nullptr : FindPrevElement(target, FALSE)) {
    if (isWithin(target, other)) break;
    unlinkElement(other);
  }
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::InsertFrame(DicomElement* pixelData, BitmapDesc* bitmap, uint32_t frameIndex, uint32_t kind,
                                    uint32_t photometric, uint32_t bits, uint32_t quality, uint32_t flags,
                                    DicomRowCallback callback, UserData user) {
  return insertFrame(pixelData, bitmap, frameIndex, {kind, photometric, bits, quality, flags, callback, user});
}

uint16_t CDicomDataSet::InsertFrames(DicomElement* pixelData, BitmapList list, uint32_t firstIndex, uint32_t kind,
                                     uint32_t photometric, uint32_t bits, uint32_t quality, uint32_t flags) {
  return insertFrames(pixelData, list, firstIndex, {kind, photometric, bits, quality, flags});
}

uint16_t CDicomDataSet::SetFrame(DicomElement* pixelData, BitmapDesc* bitmap, uint32_t kind, uint32_t photometric,
                                 uint32_t bits, uint32_t quality, uint32_t flags, DicomRowCallback callback,
                                 UserData user) {
  // The target has been emptied by now, so index 0 is its start.
  return replaceFrames(
      pixelData, {kind, photometric, bits, quality, flags, callback, user},
      [&](DicomElement* target, const FrameRequest& request) { return insertFrame(target, bitmap, 0, request); });
}

uint16_t CDicomDataSet::SetFrames(DicomElement* pixelData, BitmapList list, uint32_t kind, uint32_t photometric,
                                  uint32_t bits, uint32_t quality, uint32_t flags) {
  return replaceFrames(
      pixelData, {kind, photometric, bits, quality, flags},
      [&](DicomElement* target, const FrameRequest& request) { return insertFrames(target, list, 0, request); });
}

}  // namespace vexo
