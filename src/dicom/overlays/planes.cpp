// Overlay Data as bitmaps. Its bits run on from row to row and from frame to frame without a gap, and the first pixel
// of a byte is in its lowest bit.
#include <algorithm>

#include "dicom/overlays/groups.h"
#include "geometry/overlay/bit_planes.h"
#include "geometry/overlay/overlays.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/rows.h"
#include "platform/row_layout.h"
#include "platform/text.h"

namespace vexo {
namespace {

constexpr char kGraphicsType[] = "G";
// The fields that readBitmapOverlay takes from a bitmap and attachOverlay gives to one. The latter
// adds the colour, and leaves out the bit position of a plane that is not in the pixels.
constexpr uint32_t kStoredFields = OVA_ORIGIN | OVA_FLAGS | OVA_BIT_POSITION | OVA_DETAILS;

// The whole bytes of Overlay Data that one frame has bits in.
class FrameBits {
 public:
  // A frame need not start on a byte. With 3 rows of 5 columns, frame 1 starts at bit 15, so
  // offset_ is 1, phase_ is 7, and the 7 + 15 bits take 3 bytes.
  FrameBits(const OverlayDetails& details, uint32_t frame) : columns_(details.columns) {
    // Two 16-bit sizes and a 32-bit frame number multiply to at most 64 bits, so the products here
    // cannot wrap.
    const uint64_t pixels = uint64_t{details.rows} * details.columns;
    offset_ = pixels * frame / 8;
    phase_ = static_cast<uint32_t>(pixels * frame % 8);
    length_ = static_cast<uint32_t>(packedBytes(phase_ + pixels, 1));
  }

  // One past the last byte, in 64 bits, so that it can be compared with a length before anything
  // is narrowed.
  uint64_t end() const { return offset_ + length_; }

  // Bytes that the element does not have yet are zero.
  uint16_t load(const DicomElement* data) {
    if (!bytes_.resize(length_)) return DCM_NO_MEMORY;
    // A frame that starts beyond the value has nothing to read, which is the case when
    // SetOverlayBitmap appends one. Past this test, offset_ is known to fit 32 bits.
    if (!data || !data->hasValue() || offset_ >= data->length) return DCM_SUCCESS;
    const auto offset = static_cast<uint32_t>(offset_);
    // Takes what is there: for a 3-byte frame at offset 1 of a 2-byte value, that is one byte.
    const bool read = ValueReader(*data, offset).read(bytes_.data(), std::min(length_, data->length - offset));
    return read ? DCM_SUCCESS : DCM_READ_FAILED;
  }

  // Writes back what load fetched and set changed. load has to run first, because the first and
  // last bytes can also hold bits of the neighbouring frames.
  bool store(CDicomDataSet& dataSet, DicomElement* data) const {
    if (data->hasUndefinedLength() || end() > DCM_MAX_VALUE_LENGTH) return false;
    // DICOM values have even lengths, so a frame that ends after 5 bytes makes the value 6 long.
    const auto needed = static_cast<uint32_t>(roundUp(end(), 2));
    const uint32_t present = data->unpaddedLength();
    // The value grows from its unpadded length before the write, so that the frame's bytes land
    // within it.
    if (present < needed && !dataSet.InsertValueRange(data, nullptr, present, needed - present)) return false;
    dataSet.FreeValue(data);
    return dataSet.WriteValue(data, bytes_.data(), static_cast<uint32_t>(offset_), length_);
  }

  uint32_t get(uint32_t x, uint32_t y) const {
    const uint64_t bit = place(x, y);
    return bytes_[static_cast<size_t>(bit / 8)] >> bit % 8 & 1;
  }

  void set(uint32_t x, uint32_t y, uint32_t value) {
    const uint64_t bit = place(x, y);
    uint8_t& byte = bytes_[static_cast<size_t>(bit / 8)];
    // Clears the bit before setting it. The value must be 0 or 1, as a larger one would spill into
    // the pixels that follow.
    byte = static_cast<uint8_t>((byte & ~(1u << bit % 8)) | value << bit % 8);
  }

 private:
  // Counts bits from the start of bytes_, not of the element, hence the phase. With phase 7 and 5
  // columns, x = 2 and y = 1 give bit 14, which is bit 6 of byte 1.
  uint64_t place(uint32_t x, uint32_t y) const { return phase_ + uint64_t{y} * columns_ + x; }

  uint32_t columns_;
  uint64_t offset_;
  uint32_t phase_;
  uint32_t length_;
  DicomArray<uint8_t> bytes_;
};

// Goes pixel by pixel, as a row of the overlay can start in the middle of a byte while a bitmap
// row starts on one. Rows are taken top down, which fits the bitmap that readPlane creates.
uint16_t unpackFrame(const FrameBits& bits, BitmapDesc& bitmap) {
  RowWriter rows(bitmap);
  for (int32_t y = 0; y < bitmap.height; ++y) {
    uint8_t* row = rows.start(y);
    // Clears the whole row, so that the padding bits after the last pixel are zero too.
    std::fill_n(row, bitmap.bytesPerLine, 0);
    for (int32_t x = 0; x < bitmap.width; ++x) setSample(row, x, 1, bits.get(x, y));
    if (rows.commit() != SUCCESS) return DCM_NO_MEMORY;
  }
  return DCM_SUCCESS;
}

// Brings the bitmap into the form of Overlay Data: rows from the top, and a set bit for white when
// the palette runs from white to black.
uint16_t packFrame(const BitmapDesc& bitmap, FrameBits& bits) {
  const RGBQUAD whiteThenBlack[] = {grayQuad(UINT8_MAX), grayQuad(0)};
  // In a palette of white then black, index 0 is the white one, so each index is flipped. Under
  // other palettes the indices are stored as they are.
  const uint32_t inversion = paletteOf(bitmap).size() == 2 && imgIsBitmapPalette(&bitmap, whiteThenBlack, 2) ? 1 : 0;
  RowReader rows(bitmap);
  for (int32_t y = 0; y < bitmap.height; ++y) {
    // Any view but top-left counts as bottom-up: of 3 rows, y = 0 then reads row 2.
    const uint8_t* row = rows.read(bitmap.viewPerspective == PERSP_TOP_LEFT ? y : bitmap.height - 1 - y);
    if (!row) return DCM_NO_PIXEL_DATA;
    for (int32_t x = 0; x < bitmap.width; ++x) bits.set(x, y, getSample(row, x, 1) ^ inversion);
  }
  return DCM_SUCCESS;
}

// Creates the bitmap in out. It can stay allocated when unpacking fails, so the caller has to own
// it from the start, as both callers do with an OwnedBitmap.
uint16_t readPlane(CDicomDataSet& dataSet, uint32_t slot, const OverlayDetails& details, uint32_t frame,
                   BitmapDesc& out) {
  const DicomElement* data = findOverlayElement(dataSet, slot, TAG_OVERLAY_DATA);
  if (!data || details.rows == 0 || details.columns == 0) return DCM_NO_OVERLAY_DATA;
  FrameBits bits(details, frame);
  // Reading wants the frame whole. The zeros that load puts in place of absent bytes are meant for
  // writing, and here would pass for real pixels.
  if (!data->hasValue() || bits.end() > data->length) return DCM_READ_FAILED;
  if (const uint16_t code = bits.load(data)) return code;
  if (imgCreateBitmap(&out, sizeof out, MEM_CONVENTIONAL, details.columns, details.rows, 1, PIXORDER_RGB, nullptr,
                      PERSP_TOP_LEFT, nullptr, 0) != SUCCESS) {
    return DCM_NO_MEMORY;
  }
  return guarded(DCM_NO_MEMORY, [&] { return unpackFrame(bits, out); });
}

// Also changes the image: an overlay that lives in a bit plane is written into the pixels.
// writeOverlayPlanes calls this for that effect alone and drops the attributes.
bool readBitmapOverlay(BitmapDesc& image, int32_t slot, OverlayAttributes& attributes) {
  return geoGetOverlayAttributes(&image, slot, &attributes, sizeof attributes, kStoredFields) == SUCCESS &&
         (!(attributes.flags & OVL_BIT_PLANE) || geoUpdateOverlayBits(&image, slot, OVERLAY_WRITE_PLANE) == SUCCESS);
}

// The size comes from the overlay's bitmap, as the slot's details may never have been filled.
uint16_t storeOverlay(CDicomDataSet& dataSet, BitmapDesc& image, int32_t slot) {
  OverlayAttributes attributes;
  BitmapDesc plane;
  if (!readBitmapOverlay(image, slot, attributes) ||
      geoGetOverlayBitmap(&image, slot, &plane, sizeof plane, OVERLAY_SHARE) != SUCCESS ||
      std::max(plane.width, plane.height) > UINT16_MAX) {
    return DCM_BAD_PARAMETER;
  }
  // Both sizes were checked against 16 bits above, so the casts below lose nothing.
  OverlayDetails& details = attributes.details;
  details.rows = static_cast<uint16_t>(plane.height);
  details.columns = static_cast<uint16_t>(plane.width);
  details.frameCount = 1;
  if (details.type[0] == '\0') copyText(details.type, kGraphicsType);
  // The attributes go first, because SetOverlayBitmap refuses a slot without a size and compares
  // the bitmap with the rows and columns stored there.
  if (const uint16_t code = dataSet.SetOverlayAttributes(slot, &attributes, 0)) return code;
  return dataSet.SetOverlayBitmap(slot, &plane, 0);
}

// An overlay of one frame lies over every frame of the image, unless it names one.
std::optional<uint32_t> overlayFrameFor(const OverlayDetails& details, uint32_t imageFrame) {
  if (details.frameCount == 1 && details.firstFrame == 0) return 0;
  // firstFrame counts from 1, and 0 is taken as 1. With firstFrame 3 and two overlay frames, image
  // frames 2 and 3 (from 0) get overlay frames 0 and 1, and the others get none.
  const int64_t frame = int64_t{imageFrame} - std::max(details.firstFrame - 1, 0);
  return frame >= 0 && frame < details.frameCount ? std::optional(static_cast<uint32_t>(frame)) : std::nullopt;
}

uint16_t attachOverlay(CDicomDataSet& dataSet, BitmapDesc& image, int32_t slot, uint32_t imageFrame) {
  OverlayAttributes attributes;
  if (const uint16_t code = readOverlayAttributes(dataSet, slot, attributes)) return code;
  const auto frame = overlayFrameFor(attributes.details, imageFrame);
  // An overlay that does not cover this image frame is left out without an error.
  if (!frame) return DCM_SUCCESS;
  // The plane comes from one of two places: bits of the image's own pixels, or Overlay Data. In
  // the first case its size is cut to that of the image, so 600 columns over a 512-pixel width
  // become 512.
  const bool inPixels = (attributes.flags & OVL_BIT_PLANE) != 0;
  OwnedBitmap plane;
  if (!inPixels) {
    if (const uint16_t code = readPlane(dataSet, slot, attributes.details, *frame, *plane)) return code;
  } else if (imgCreateBitmap(plane.get(), sizeof *plane, MEM_CONVENTIONAL,
                             std::min<int32_t>(attributes.details.columns, image.width),
                             std::min<int32_t>(attributes.details.rows, image.height), 1, PIXORDER_RGB, nullptr,
                             PERSP_TOP_LEFT, nullptr, 0) != SUCCESS ||
             attributes.bitPosition >= image.bitsPerPixel ||
             geoReadOverlayPlane(&image, attributes.bitPosition, plane.get(), attributes.originX, attributes.originY) !=
                 SUCCESS) {
    return DCM_NO_OVERLAY_DATA;
  }
  attributes.flags |= OVL_SHOWN | OVL_FOLLOW | (inPixels ? OVL_BIT_POSITION : 0u);
  attributes.color = colorValueOf(grayQuad(UINT8_MAX));
  // A plane from Overlay Data has no place in the pixels, so its bit position is not passed on.
  const uint32_t fields = (kStoredFields | OVA_COLOR) & ~(inPixels ? 0 : OVA_BIT_POSITION);
  const bool attached = geoSetOverlayBitmap(&image, slot, plane.get(), OVERLAY_MOVE) == SUCCESS &&
                        geoSetOverlayAttributes(&image, slot, &attributes, fields) == SUCCESS;
  return attached ? DCM_SUCCESS : DCM_IMAGE_CONVERSION_FAILED;
}

}  // namespace

uint16_t writeOverlayPlanes(BitmapDesc& image) {
  uint32_t count = 0;
  if (const int32_t code = geoGetOverlayCount(&image, &count); code != SUCCESS) return static_cast<uint16_t>(code);
  // The count is tested before image.overlays is followed, so an image without overlays does not
  // need that pointer.
  for (int32_t slot = 0; count > 0 && slot < MAX_OVERLAYS; ++slot) {
    OverlayAttributes attributes;
    if (isAllocated(image.overlays->slots[slot].bitmap) && !readBitmapOverlay(image, slot, attributes)) {
      return DCM_BAD_PARAMETER;
    }
  }
  return DCM_SUCCESS;
}

uint16_t attachFrameOverlays(CDicomDataSet& dataSet, BitmapDesc& bitmap, uint32_t frame) {
  const OverlayGroups groups(dataSet);
  // Slots that have only an activation layer are skipped. When a slot fails, those attached before
  // it stay on the bitmap.
  for (int32_t slot = 0; slot < MAX_OVERLAYS; ++slot) {
    const uint16_t code = groups.isComplete(slot) ? attachOverlay(dataSet, bitmap, slot, frame) : DCM_SUCCESS;
    // A data set made from its class has an overlay group with empty values.
    if (code != DCM_SUCCESS && code != DCM_OVERLAY_NOT_FOUND) return code;
  }
  return DCM_SUCCESS;
}

// The index counts the groups in use, while SetOverlayBitmap takes the slot itself. Nothing is
// written to out unless the plane was read whole.
uint16_t CDicomDataSet::GetOverlayBitmap(uint32_t index, BitmapDesc* out, uint32_t size, uint32_t frame, uint32_t) {
  const OverlayGroups groups(*this);
  if (!out || size != sizeof *out || index >= groups.count()) return DCM_BAD_PARAMETER;
  const auto slot = groups.slotOf(index);
  if (!slot || !groups.isComplete(*slot)) return DCM_NO_OVERLAY_DATA;
  OverlayAttributes attributes;
  if (const uint16_t code = readOverlayAttributes(*this, *slot, attributes)) return code;
  // Compared in 64 bits with sign, so a frame count of zero or below refuses every frame.
  if (int64_t{frame} >= attributes.details.frameCount) return DCM_BAD_PARAMETER;
  OwnedBitmap plane;
  const uint16_t code = readPlane(*this, *slot, attributes.details, frame, *plane);
  if (code == DCM_SUCCESS) *out = plane.release();
  return code;
}

uint16_t CDicomDataSet::GetOverlayBitmaps(uint32_t index, BitmapList list, uint32_t first, uint32_t count, uint32_t) {
  if (!list || index >= OverlayGroups(*this).count()) return DCM_BAD_PARAMETER;
  // Stops at the first failure and leaves the planes inserted so far in the list.
  for (uint32_t taken = 0; taken < count; ++taken) {
    OwnedBitmap plane;
    if (const uint16_t code = GetOverlayBitmap(index, plane.get(), sizeof *plane, first + taken)) return code;
    if (imgInsertBitmapListItem(list, LIST_END, plane.get()) != SUCCESS) return DCM_NO_MEMORY;
    // Once inserted, the bitmap belongs to the list. Until then plane still frees it, also when
    // the insertion fails.
    std::ignore = plane.release();
  }
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::SetOverlayBitmap(uint32_t slot, const BitmapDesc* bitmap, uint32_t frame, uint32_t) {
  if (!bitmap || slot >= kOverlaySlots || !OverlayGroups(*this).isComplete(slot)) return DCM_BAD_PARAMETER;
  OverlayAttributes attributes;
  if (const uint16_t code = readOverlayAttributes(*this, slot, attributes)) return code;
  if (checkAllocated(bitmap) != SUCCESS || bitmap->bitsPerPixel != 1 || bitmap->width != attributes.details.columns ||
      bitmap->height != attributes.details.rows) {
    return DCM_BAD_PARAMETER;
  }
  const uint32_t tag = overlayTag(slot, TAG_OVERLAY_DATA);
  FrameBits bits(attributes.details, frame);
  // The present bytes are loaded before packing, so that bits of adjoining frames in shared bytes
  // survive the write.
  if (const uint16_t code = bits.load(FindChildElement(nullptr, tag))) return code;
  if (const uint16_t code = guarded(DCM_NO_MEMORY, [&] { return packFrame(*bitmap, bits); })) return code;
  // The element is made only after packing succeeded, so a bitmap that cannot be read leaves no
  // empty Overlay Data behind.
  DicomElement* data = FindOrInsertElement(nullptr, tag);
  return data && bits.store(*this, data) ? DCM_SUCCESS : DCM_WRITE_FAILED;
}

uint16_t CDicomDataSet::SetOverlayBitmaps(uint32_t slot, BitmapList list) {
  uint32_t count = 0;
  if (!list || imgGetBitmapListCount(list, &count) != SUCCESS || count == 0) return DCM_BAD_PARAMETER;
  // The item's place in the list is its frame number. Frames stored before a failure stay.
  for (uint32_t frame = 0; frame < count; ++frame) {
    BitmapDesc plane;
    if (imgGetBitmapListItem(list, frame, &plane, sizeof plane) != SUCCESS) return DCM_NO_PIXEL_DATA;
    if (const uint16_t code = SetOverlayBitmap(slot, &plane, frame)) return code;
  }
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::StoreBitmapOverlays(BitmapDesc* bitmap, uint32_t) {
  if (!bitmap) return DCM_NULL_POINTER;
  uint32_t count = 0;
  if (const int32_t code = geoGetOverlayCount(bitmap, &count); code != SUCCESS) return static_cast<uint16_t>(code);
  // Returns before the deletion: a bitmap without overlays leaves those of the data set as they
  // are.
  if (count == 0) return DCM_SUCCESS;
  DeleteAllOverlays();
  for (int32_t slot = 0; slot < MAX_OVERLAYS; ++slot) {
    // Empty slots are passed over without renumbering, so an overlay in slot 5 goes to slot 5 of
    // the data set.
    if (!isAllocated(bitmap->overlays->slots[slot].bitmap)) continue;
    if (const uint16_t code = storeOverlay(*this, *bitmap, slot)) return code;
  }
  return DCM_SUCCESS;
}

}  // namespace vexo
