// One DICOM data set: a tree of elements in tag order, whose values stay on disk until they are asked for.
//
// One thread uses a data set at a time, and no operation throws. Each group of operations below is implemented in the
// folder that its heading names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "dicom/base/codes.h"
#include "dicom/base/tree.h"
#include "dicom/codec/slots.h"
#include "dicom/dataset/annotation_slots.h"
#include "dicom/dataset/frame_options.h"
#include "dicom/dataset/image_records.h"
#include "dicom/dataset/lut_records.h"
#include "dicom/dataset/presentation_records.h"
#include "dicom/dataset/value_types.h"
#include "dicom/element/element.h"
#include "dicom/element/stream.h"
#include "dicom/element/value_store.h"
#include "dicom/tables/transfer_syntax.h"
#include "kernel/bitmap/list.h"

namespace vexo {

struct DicomIodItem;
struct FragmentsCut;
struct FrameRequest;
struct OverlayAttributes;

inline constexpr uint32_t DCM_PREAMBLE_BYTES = 128;

// For SetOverlayAttributes: an overlay that the slot has already stays as it is.
inline constexpr uint32_t DCM_OVERLAY_KEEP_EXISTING = 0x1;

struct DicomModuleList {
  uint32_t module;
  uint32_t count;
  DicomElement* elements[1000];
};

// Gets DCM_FOREIGN_ELEMENT as the bad-element callback, and DCM_CHECK_ bits from ValidateDS, which a 0 stops.
using DicomElementCallback = uint32_t(WINAPI*)(DicomElement* element, uint32_t event, UserData);
using DicomConversionCallback = uint16_t(WINAPI*)(DicomGraphicObject* graphic, DicomTextObject* text, UserData);

class CDicomDataSet {
 public:
  // The value store is a temporary file in the directory given, or in the system's.
  explicit CDicomDataSet(const char* valueStoreDirectory = nullptr);
  CDicomDataSet(const CDicomDataSet&) = delete;
  CDicomDataSet& operator=(const CDicomDataSet&) = delete;
  virtual ~CDicomDataSet();

  // ---- dataset/: the whole

  // Deletes everything but the preamble.
  void ResetDS(BOOL closeSource);
  void ClearDS() { ResetDS(TRUE); }
  // Starts over with every element of every module of the class, each sequence with one item. FALSE when some could
  // not be inserted.
  BOOL InitDS(uint32_t classCode, uint32_t flags);
  // Copies the children of `sourceElement` under `destParent`; null is the top level. Values with the same tag are
  // replaced, and items are added.
  uint16_t CopyDS(DicomElement* destParent, CDicomDataSet* source, DicomElement* sourceElement);
  // TRUE when nothing is wrong. While it runs, nothing can be inserted, deleted or loaded.
  BOOL ValidateDS(DicomElementCallback callback, UserData user);
  // TRUE when a frame is bad, or when there is no Pixel Data.
  BOOL CheckFrames(uint32_t* badFrames, uint32_t* goodFrames);

  void GetInfo(uint32_t* classCode, uint16_t* flags);
  // Of the UID given, or of the data set's own. TRUE when the data set names a class, even an unknown one.
  BOOL GetClass(uint32_t* classCode, const char* sopClassUid = nullptr);
  BOOL SetClassAttributes(uint32_t classCode);
  uint16_t GetKeepPixelModule() const { return flags_ & DCM_DS_KEEP_PIXEL_MODULE; }
  void SetKeepPixelModule(BOOL keep);
  void GetPreamble(uint8_t* buffer, uint16_t length) const;
  void SetPreamble(const uint8_t* buffer, uint16_t length);

  // With a callback, operations refuse and report an element of another data set. That costs a walk of the tree.
  void SetBadElementCallback(DicomElementCallback callback, UserData user);
  void SetConversionCallback(DicomConversionCallback callback, UserData user);
  virtual uint16_t OnConversionEvent(DicomGraphicObject* graphic, DicomTextObject* text);

  // ---- dataset/: elements
  // With `levelOnly` an operation stays among the siblings of its element (the top level for null). Without, it goes
  // through the whole tree depth first. Volatile elements are those that the library maintains itself.

  // Goes under or beside the neighbour, in tag order, or for an item at `itemIndex`. Null for a tag that the level has
  // already, a group length, a delimiter, and under a parent of defined length.
  DicomElement* InsertElement(DicomElement* neighbour, BOOL asChild, uint32_t tag, uint16_t vr, BOOL undefinedLength,
                              uint32_t itemIndex);
  // Gives the next sibling, else the previous one, else the parent.
  DicomElement* DeleteElement(DicomElement* element);

  DicomElement* GetRootElement(DicomElement* element);
  DicomElement* GetParentElement(DicomElement* element);
  DicomElement* GetChildElement(DicomElement* parent, BOOL includeVolatile);
  DicomElement* GetFirstElement(DicomElement* element, BOOL levelOnly, BOOL includeVolatile);
  DicomElement* GetLastElement(DicomElement* element, BOOL levelOnly, BOOL includeVolatile);
  DicomElement* GetPrevElement(DicomElement* element, BOOL levelOnly, BOOL includeVolatile);
  DicomElement* GetNextElement(DicomElement* element, BOOL levelOnly, BOOL includeVolatile);
  uint32_t GetElementDepth(DicomElement* element);
  DicomElement* FindFirstElement(DicomElement* element, uint32_t tag, BOOL levelOnly);
  DicomElement* FindLastElement(DicomElement* element, uint32_t tag, BOOL levelOnly);
  DicomElement* FindPrevElement(DicomElement* element, BOOL levelOnly);
  DicomElement* FindNextElement(DicomElement* element, BOOL levelOnly);
  BOOL IsVolatileElement(DicomElement* element);
  BOOL IsElementInDataSet(const DicomElement* element) const { return tree_.Contains(element); }

  // Among the children of `parent`, or at the top level for null. A new one gets the VR that GetElementVR gives.
  DicomElement* FindChildElement(const DicomElement* parent, uint32_t tag) const;
  DicomElement* FindOrInsertElement(DicomElement* parent, uint32_t tag);

  // The VR of a tag at the level of `reference`, where the dictionary leaves a choice. UN for an unknown tag.
  uint16_t GetElementVR(DicomElement* reference, uint32_t tag, BOOL referenceIsParent);

  // ---- dataset/: modules
  // A list holds a module's top-level elements that are not volatile. It is valid until the next one is made.

  DicomModuleList* FindModule(uint32_t moduleCode);
  void DeleteModule(uint32_t moduleCode);
  uint32_t CountPresentModules();
  DicomModuleList* GetPresentModuleByIndex(uint32_t index);
  // Without `allUsages`, only mandatory modules and elements of types 1 and 2 are inserted.
  DicomModuleList* InsertModuleByCode(uint32_t moduleCode, BOOL allUsages);
  BOOL InsertModule(DicomElement* parent, uint32_t moduleCode, uint32_t itemIndex, BOOL allUsages);
  BOOL InsertIodRows(DicomElement* parent, const DicomIodItem* item, BOOL allUsages);
  BOOL InsertRowsByUsage(DicomElement* parent, const DicomIodItem* item, BOOL allUsages);  // with the element guard
  static uint32_t CountIodRows(const DicomIodItem* item, BOOL allUsages);
  DicomIodItem* FindModuleItem(DicomElement* parent, uint32_t moduleCode);

  // ---- values/: bytes
  // Always in the host's byte order. A change that fails keeps the old value, except in the middle of WriteValue.

  BOOL ReadValue(DicomElement* element, void* buffer, uint32_t offset, uint32_t length);
  // A length of 0 cuts the value at the offset.
  BOOL WriteValue(DicomElement* element, const void* data, uint32_t offset, uint32_t length);
  // Null data inserts zeros.
  BOOL InsertValueRange(DicomElement* element, const void* data, uint32_t offset, uint32_t length);
  BOOL DeleteValueRange(DicomElement* element, uint32_t offset, uint32_t length);
  BOOL GetBinaryValue(DicomElement* element, void* buffer, uint32_t length);
  BOOL SetBinaryValue(DicomElement* element, const void* data, uint32_t length);

  // ---- values/: typed
  // The first getter decodes the whole value into the element's cache. No setter touches that cache, so a setter may be
  // given a pointer into it, and a new value is seen only after FreeValue. A getter gives null for the wrong VR and for
  // values that are not there.

  uint32_t GetValueCount(DicomElement* element);
  BOOL DecodeValue(DicomElement* element);
  void FreeValue(DicomElement* element);
  static BOOL IsValueTypeAllowed(const DicomElement* element, uint16_t type);

  uint8_t* GetByteValue(DicomElement* element, uint32_t first, uint32_t count);
  uint16_t* GetShortValue(DicomElement* element, uint32_t first, uint32_t count);
  uint32_t* GetLongValue(DicomElement* element, uint32_t first, uint32_t count);
  float* GetFloatValue(DicomElement* element, uint32_t first, uint32_t count);
  double* GetDoubleValue(DicomElement* element, uint32_t first, uint32_t count);
  char* GetStringValue(DicomElement* element, uint32_t first, uint32_t count);
  DicomAgeValue* GetAgeValue(DicomElement* element, uint32_t first, uint32_t count);
  DicomDateValue* GetDateValue(DicomElement* element, uint32_t first, uint32_t count);  // null for a range
  DicomTimeValue* GetTimeValue(DicomElement* element, uint32_t first, uint32_t count);  // null for a range
  DicomDateTimeValue* GetDateTimeValue(DicomElement* element, uint32_t first, uint32_t count);

  BOOL SetByteValue(DicomElement* element, const void* values, uint32_t count);
  BOOL SetShortValue(DicomElement* element, const void* values, uint32_t count);
  BOOL SetLongValue(DicomElement* element, const void* values, uint32_t count);
  BOOL SetFloatValue(DicomElement* element, const float* values, uint32_t count);
  BOOL SetDoubleValue(DicomElement* element, const double* values, uint32_t count);
  BOOL SetStringValue(DicomElement* element, const char* values, uint32_t count);  // terminated, one after another
  BOOL SetAgeValue(DicomElement* element, const DicomAgeValue* values, uint32_t count);
  BOOL SetDateValue(DicomElement* element, const DicomDateValue* values, uint32_t count);
  BOOL SetTimeValue(DicomElement* element, const DicomTimeValue* values, uint32_t count);
  BOOL SetDateTimeValue(DicomElement* element, const DicomDateTimeValue* values, uint32_t count);

  // The index does not count empty values.
  uint16_t GetDateRange(DicomElement* element, uint32_t index, DicomDateRange* out);
  uint16_t GetTimeRange(DicomElement* element, uint32_t index, DicomTimeRange* out);
  uint16_t GetDateTimeRange(DicomElement* element, uint32_t index, DicomDateTimeRange* out);
  BOOL SetDateRange(DicomElement* element, const DicomDateRange* values, uint32_t count);
  BOOL SetTimeRange(DicomElement* element, const DicomTimeRange* values, uint32_t count);
  BOOL SetDateTimeRange(DicomElement* element, const DicomDateTimeRange* values, uint32_t count);

  // ---- values/: by tag, converted from or to a numeric DCM_VALUE_ type, and past the cache

  // Looks among the siblings of `level`, then at each level above.
  DicomElement* FindAttribute(const DicomElement* level, uint32_t tag) const;
  // Gives the number of values. Those of a text are its characters and a terminator.
  uint32_t GetAttributeValues(DicomElement* level, uint32_t tag, void* out, uint32_t first, uint32_t count,
                              int16_t type);
  // Finds or inserts the element among the siblings of `level`. Null when that or the write fails.
  DicomElement* SetAttributeValues(DicomElement* level, uint32_t tag, const void* values, uint32_t count, int16_t type);
  // The same for a text in its encoded form. It also drops the cache.
  DicomElement* SetAttributeText(DicomElement* level, uint32_t tag, std::string_view text);

  // ---- values/: as text for people, such as "12/19/2026", "10:30:15.0", "0018:1063" and "01\AB"

  // Gives the size with the terminator, or 0 when there is no text. Ask with a null buffer first.
  uint32_t ConvertValueToText(DicomElement* element, char* buffer);
  BOOL ConvertTextToValue(DicomElement* element, const char* text, uint32_t count);

  // ---- io/: reading
  // The flags narrow down the encodings that are tried. The source stays open, as the values are still in it.

  uint16_t LoadDS(const char* fileName, uint32_t flags);
  // The stream must live until the next reset. `imagesOnly` demands Pixel Data and at least 11 elements. Values of odd
  // length come padded, whatever the stream.
  uint16_t LoadStream(DicomStream* stream, uint32_t flags, BOOL imagesOnly);
  // From the stream's position, for at most *length bytes. That receives the number consumed, if it can express it.
  uint16_t ReadElements(DicomStream* stream, DicomElement* parent, uint32_t attemptFlags, uint32_t* length);
  uint16_t FixOddLengthValues();
  // Copies the values that are still in the source to the value store, and closes the source.
  uint16_t DetachSource();

  // ---- io/: writing
  // What the flags leave open comes from the data set. Saving changes nothing in it, and reports every failed write and
  // a failed close. It writes to the value store only when the target is the loaded file, and does that first.

  // A failure leaves the file of that name as it was, where the thread's file callbacks take names for files and the
  // file is one that a new file can replace as it was: a regular file of one name, whose owner and access the saver
  // can give the new file. Any other is written in place. A value of odd length is written with its pad byte.
  uint16_t SaveDS(const char* fileName, uint32_t flags);
  uint16_t SaveStream(DicomStream* stream, uint32_t flags);
  uint16_t WriteElements(DicomStream* stream, DicomElement* level, uint32_t flags);
  BOOL CopyValueToStream(DicomElement* element, uint32_t offset, uint32_t length, uint16_t vr, DicomStream* target,
                         uint64_t targetOffset, BOOL littleEndian);
  uint64_t GetGroupLength(const DicomElement* first, uint32_t flags) const;
  uint64_t GetItemsLength(const DicomElement* level, uint32_t flags) const;
  uint64_t GetItemOffset(const DicomElement* item, uint32_t flags) const;

  // Of the UID given, or of the data set's own; FALSE when there is neither.
  BOOL GetTransferSyntaxInfo(uint16_t* flags, uint32_t* kind, const char* uid = nullptr);
  BOOL SetTransferSyntaxByKind(uint8_t flags, uint32_t kind);

  // ---- pixels/: frames as bytes
  // Where a null `pixelData` is allowed, the frames of all Pixel Data elements are numbered through.

  uint16_t GetImageInfo(DicomElement* pixelData, DicomImageInfo* info, uint32_t frame, BOOL loadPalettes);
  // Fills the palettes that have been allocated from the segmented data that the top level holds for them.
  uint16_t ExpandSegmentedPalettes(DicomImageInfo* info);
  uint16_t GetFrameInfo(DicomElement* pixelData, DicomFrameInfo* info, uint32_t frame);
  uint32_t GetFrameCount(DicomElement* pixelData);  // null allowed
  // The element that holds a frame of the whole data set; *frame becomes its number there. Null past the last.
  DicomElement* FindPixelDataOfFrame(uint32_t* frame);
  // Without a buffer, *size receives the native frame size. With one it holds the room, then the bytes copied.
  uint16_t ReadFrameBytes(DicomElement* pixelData, uint32_t frame, void* buffer, uint32_t* size);

  // These add one frame before `index` and set Number of Frames beside the element, which takes that layout if it is
  // empty. Appending is one write in constant time, and a failure leaves the data set as it was.
  //
  // A native frame has the size that Rows, Columns, Samples per Pixel and Bits Allocated give, or that of its rows
  // padded to four bytes; any other is DCM_BAD_PARAMETER. One that would take the value to 4 GiB is DCM_WRITE_FAILED.
  uint16_t AddNativeFrame(DicomElement* pixelData, std::span<const uint8_t> frame, uint32_t index = DCM_APPEND);
  // The first brings an empty offset table along. One that is filled is kept right, which takes a walk of the items.
  uint16_t AddEncapsulatedFrame(DicomElement* pixelData, std::span<const uint8_t> frame, uint32_t index = DCM_APPEND);
  // AddNativeFrame without Number of Frames.
  uint16_t InsertRawFrame(DicomElement* pixelData, std::span<const uint8_t> frame, uint32_t index);

  uint16_t DeleteFrame(DicomElement* pixelData, uint32_t frame);
  uint16_t DeleteFrames(DicomElement* pixelData, uint32_t first, uint32_t count);  // null allowed
  // Fills the offset table, or deletes an element without frames.
  uint16_t RebuildOffsetTable(DicomElement* pixelData);

  // ---- bitmaps/: frames as bitmaps
  // A frame that cannot be encoded or stored leaves the frames, the image pixel attributes and the transfer syntax as
  // they were. Where a null `pixelData` is allowed, the frames of all Pixel Data elements are numbered through.

  // A new top-left bitmap that the caller frees: gray of 8 or 16 bits with the stored samples, indexed, or BGR. The
  // callback sees each of its rows.
  uint16_t DecodeFrame(DicomElement* pixelData, BitmapDesc* out, uint32_t structSize, uint32_t frame, uint32_t flags,
                       RowCallback callback, UserData user);
  uint16_t GetFrame(DicomElement* pixelData, BitmapDesc* out, uint32_t structSize, uint32_t frame, uint32_t flags,
                    RowCallback callback, UserData user);  // null allowed
  uint16_t GetFrames(DicomElement* pixelData, BitmapList list, uint32_t first, uint32_t count, uint32_t flags,
                     RowCallback callback, UserData user);  // null allowed

  // The first frame makes the image: `kind` is its compression, `photometric` one of the codes up to RGB, and `bits`
  // its depth, or 0 for the bitmap's. Later frames are fitted to it. The quality counts for the lossy kinds, from 2 for
  // the finest to 255. Null stands for the top-level Pixel Data, which is made when it is missing.
  uint16_t EncodeFrame(DicomElement* pixelData, BitmapDesc* bitmap, uint32_t frameIndex, uint32_t kind,
                       uint32_t photometric, uint32_t bits, uint32_t quality, uint32_t flags, DicomRowCallback callback,
                       UserData user);
  uint16_t InsertFrame(DicomElement* pixelData, BitmapDesc* bitmap, uint32_t frameIndex, uint32_t kind,
                       uint32_t photometric, uint32_t bits, uint32_t quality, uint32_t flags, DicomRowCallback callback,
                       UserData user);  // null allowed
  // The bitmaps before one that fails stay inserted.
  uint16_t InsertFrames(DicomElement* pixelData, BitmapList list, uint32_t firstIndex, uint32_t kind,
                        uint32_t photometric, uint32_t bits, uint32_t quality, uint32_t flags);  // null allowed
  // These replace all frames, or none. Null stands for the last Pixel Data element, and the others are deleted.
  uint16_t SetFrame(DicomElement* pixelData, BitmapDesc* bitmap, uint32_t kind, uint32_t photometric, uint32_t bits,
                    uint32_t quality, uint32_t flags, DicomRowCallback callback, UserData user);
  uint16_t SetFrames(DicomElement* pixelData, BitmapList list, uint32_t kind, uint32_t photometric, uint32_t bits,
                     uint32_t quality, uint32_t flags);

  // Describes the image that the bitmap would make, and with `write` stores that among the siblings of `level`.
  uint16_t BuildPixelModule(DicomElement* level, DicomImageInfo* out, const BitmapDesc* bitmap, uint32_t photometric,
                            BOOL write, uint32_t flags);

  // These give a movable block that the caller frees. A quality of 0 makes the JPEG frame lossless.
  uint16_t EncodeJpegFrame(HGLOBAL* block, const BitmapDesc* bitmap, uint32_t quality, uint32_t* size) const;
  uint16_t EncodeJ2kFrame(HGLOBAL* block, BitmapDesc* bitmap, uint32_t quality, uint32_t* size, BOOL lossless) const;
  uint16_t DecodeCmpFrame(const DicomImageInfo& info, DicomFrameSamples& samples) const;
  uint16_t DecodeJ2kFrame(const DicomImageInfo& info, DicomFrameSamples& samples) const;

  // ---- bitmaps/: another transfer syntax
  // They recode the top-level Pixel Data, with all its frames decoded at once. A failure keeps the old frames. With
  // `keepPixelModule` the image attributes stay as far as they are true of the new frames.

  uint16_t ChangeTransferSyntax(const char* uid, uint32_t quality, uint32_t reserved = 0);
  uint16_t ChangeTransferSyntaxByIndex(uint32_t index, uint32_t quality, BOOL keepPixelModule, uint32_t reserved = 0);
  uint16_t CompressPixelData(uint32_t kind, uint32_t quality, BOOL keepPixelModule);
  uint16_t DecompressPixelData(BOOL keepPixelModule);

  // ---- dataset/: codecs
  // The slots and the options outlast a reset.

  DicomCodecSlots& CodecSlots() { return codecSlots_; }
  // Copies the first `size` bytes, with that size in the first field.
  uint16_t GetJ2kOptions(J2kFileOptions* out, uint32_t size) const;
  uint16_t SetJ2kOptions(const J2kFileOptions* options);  // null restores the defaults
  static uint16_t ValidateJ2kOptions(const J2kFileOptions* options);

  // ---- lut/
  // All at the top level. Data pass as one word an entry, and `count` is the room for them. A record of the wrong size
  // is DCM_BAD_STRUCT_SIZE for a getter, and ERR_STRUCT_SIZE in 16 bits for a setter.

  uint16_t GetModalityLut(DicomModalityLut* lut, uint32_t size, uint32_t reserved = 0);
  uint16_t GetModalityLutData(uint16_t* out, uint32_t count, uint32_t reserved = 0);
  // Either the rescale attributes or the sequence; the other is deleted.
  uint16_t SetModalityLut(const DicomModalityLut* lut, const uint16_t* data, uint32_t count, uint32_t reserved = 0);

  uint16_t GetPaletteLut(DicomPaletteLut* lut, uint32_t size, uint32_t reserved = 0);
  uint16_t GetPaletteLutData(uint16_t* out, uint32_t count, uint32_t colour, uint32_t reserved = 0);
  uint16_t SetPaletteLut(const DicomPaletteLut* lut);
  uint16_t SetPaletteLutData(const uint16_t* data, uint32_t count, uint32_t colour, uint32_t reserved = 0);
  uint16_t DeletePaletteLut();
  // The modality transformation, the palette, and the windows' values.
  uint16_t DeletePresentationAttributes();

  uint16_t GetWindowCount(uint32_t* count);
  uint16_t GetWindow(uint32_t index, DicomWindow* window, uint32_t size, uint32_t reserved = 0);
  uint16_t SetWindow(uint32_t index, const DicomWindow* window);  // an index past the last appends
  uint16_t DeleteWindow();

  uint16_t GetVoiLutCount(uint32_t* count);
  uint16_t GetVoiLut(uint32_t index, DicomVoiLut* lut, uint32_t size, uint32_t reserved = 0);
  uint16_t GetVoiLutData(uint32_t index, uint16_t* out, uint32_t count, uint32_t reserved = 0);
  // An index past the last makes a new item, which goes first.
  uint16_t SetVoiLut(uint32_t index, const DicomVoiLut* lut, const uint16_t* data, uint32_t count);
  uint16_t DeleteVoiLut();

  // The first looks into an item, and the second writes among the siblings of `level`. Null is the top level.
  uint16_t ReadLutDescriptor(DicomElement* item, uint32_t tag, DicomLutDescriptor* out, uint32_t kind);
  uint16_t WriteLutDescriptor(DicomElement* level, const DicomLutDescriptor* descriptor, uint32_t tag);

  // These store a gray bitmap's LUT as a window or as a VOI LUT, through the two conversion slots.
  uint16_t ConvertGrayToPresentation(DicomElement* level, const BitmapDesc* bitmap);
  uint16_t ConvertLutToPalette(DicomElement* level, const BitmapDesc* bitmap);

  // ---- overlays/
  // An index counts the overlays that are there. A slot is one of the 16 groups, 6000 + 2 * slot.

  uint16_t GetOverlayCount(uint32_t* count);
  // *group, which may be null, receives twice the slot. *complete is FALSE when there is only an activation layer.
  uint16_t GetOverlayAttributes(uint32_t index, OverlayAttributes* out, uint32_t size, uint32_t* group, BOOL* complete,
                                uint32_t reserved = 0);
  // Here the index counts the overlays that have an activation layer.
  uint16_t GetOverlayActivationLayer(uint32_t index, char* out, uint32_t size);
  uint16_t GetOverlayBitmap(uint32_t index, BitmapDesc* out, uint32_t size, uint32_t frame, uint32_t reserved = 0);
  uint16_t GetOverlayBitmaps(uint32_t index, BitmapList list, uint32_t first, uint32_t count, uint32_t reserved = 0);

  uint16_t SetOverlayAttributes(uint32_t slot, const OverlayAttributes* attributes, uint32_t flags);
  // The bitmaps have 1 bit a pixel, and the size that the slot's attributes give.
  uint16_t SetOverlayBitmap(uint32_t slot, const BitmapDesc* bitmap, uint32_t frame, uint32_t reserved = 0);
  uint16_t SetOverlayBitmaps(uint32_t slot, BitmapList list);
  uint16_t DeleteOverlay(uint32_t index, uint32_t reserved = 0);
  uint16_t DeleteAllOverlays();
  // Replaces all overlays, if the bitmap has any. Those that belong in a bit plane are also written into its pixels.
  uint16_t StoreBitmapOverlays(BitmapDesc* bitmap, uint32_t reserved = 0);

  // ---- directory/
  // A record is an item of the Directory Record Sequence that has a key. Its links hold keys, which become offsets when
  // the data set is saved. `levelOnly` is as for elements. Each operation takes time in proportion to all the records.

  // Goes last under the parent, or at the root level for null, and takes the type of that level if it has records. With
  // `insertKeys` it gets the type's key elements, empty. Null on failure, with no record added.
  DicomElement* InsertDirectoryRecord(DicomElement* parent, const char* type, BOOL insertKeys);
  // Takes the records below it along, and gives what DeleteElement gives.
  DicomElement* DeleteDirectoryRecord(DicomElement* record);

  DicomElement* GetRootRecord(DicomElement* record);
  DicomElement* GetParentRecord(DicomElement* record);
  DicomElement* GetFirstChildRecord(DicomElement* record);
  DicomElement* GetFirstRecord(DicomElement* record, BOOL levelOnly);
  DicomElement* GetLastRecord(DicomElement* record, BOOL levelOnly);
  DicomElement* GetPrevRecord(DicomElement* record, BOOL levelOnly);
  DicomElement* GetNextRecord(DicomElement* record, BOOL levelOnly);
  DicomElement* FindFirstRecordOfType(DicomElement* record, const char* type, BOOL levelOnly);
  DicomElement* FindLastRecordOfType(DicomElement* record, const char* type, BOOL levelOnly);
  DicomElement* FindPrevRecordOfSameType(DicomElement* record, BOOL levelOnly);
  DicomElement* FindNextRecordOfSameType(DicomElement* record, BOOL levelOnly);
  const char* GetRecordType(DicomElement* record);
  // The record that an element lies in.
  DicomElement* GetRecord(DicomElement* element);
  // An element of group 0004, of the file set or of the record. The item tag gives the next record in the sequence, or
  // the first for null. Any other tag gives the record itself.
  DicomElement* FindDirectoryElement(DicomElement* record, uint32_t tag);
  // The smallest that no item has; 0 when memory is short.
  uint32_t NewRecordKey();
  // Gives each record that refers to a multi-referenced file that file's ID in place of the reference.
  void ResolveMrdrReferences();

  // ---- command/

  // Starts over with all elements of a DCM_COMMAND_ request or of its response. Only the Command Field has a value.
  // For the network, save it with DCM_SAVE_GROUP_LENGTHS and DCM_SAVE_OMIT_GROUP_2.
  uint16_t InitCommandSet(uint16_t command, BOOL request);
  void GetCommand(uint16_t* command, uint32_t* isRequest);

  // ---- presentation/
  // A record of the wrong size is DCM_BAD_STRUCT_SIZE for a getter, and ERR_STRUCT_SIZE in 16 bits for a setter. What
  // cannot be inserted or written is DCM_OPERATION_FAILED, and what was written before it stays. Deleting what is not
  // there succeeds.

  uint16_t SetPresentationInfo(const DicomPresentationInfo* info);
  uint16_t GetPresentationInfo(DicomPresentationInfo* info, uint32_t size);
  DicomElement* GetNextItem(DicomElement* item);
  // Whether no element in it, however deep, has a value.
  BOOL IsSequenceEmpty(DicomElement* sequence);

  // Each image gets a series item of its own. One of another study is DCM_OPERATION_FAILED. Null frames mean all.
  uint16_t AddReferencedImageFile(const char* fileName, const int32_t* frames, uint32_t frameCount);
  uint16_t AddReferencedImageDataSet(CDicomDataSet* source, const int32_t* frames, uint32_t frameCount);
  // Also TRUE when this data set names no study, or the other has no element for one.
  BOOL IsSameStudyFile(const char* fileName);
  BOOL IsSameStudy(CDicomDataSet* source);
  DicomElement* GetFirstReferencedSeries();
  uint16_t CountReferencedImages(DicomElement* seriesItem, uint32_t* count);
  DicomElement* GetReferencedImageItem(DicomElement* seriesItem, uint32_t index);
  DicomElement* FindReferencedImage(const char* sopInstanceUid);
  uint16_t DeleteReferencedImage(const char* sopInstanceUid);  // the last of a series takes the series item along
  uint16_t DeleteAllReferencedSeries();

  // An index without a layer is DCM_READ_FAILED, also for deleting. A new layer needs a name that no other has.
  uint16_t AddGraphicLayer(const DicomGraphicLayer* layer, uint32_t* index);
  uint16_t GetGraphicLayer(uint32_t index, DicomGraphicLayer* layer, uint32_t size);
  uint16_t SetGraphicLayer(uint32_t index, const DicomGraphicLayer* layer);
  uint16_t CountGraphicLayers(uint32_t* count);
  uint16_t FindGraphicLayer(const char* name, uint32_t* index);
  DicomElement* GetGraphicLayerItem(uint32_t index);
  DicomElement* FindGraphicLayerItem(const char* name);
  uint16_t DeleteGraphicLayer(uint32_t index, BOOL deleteAnnotations);
  uint16_t DeleteGraphicLayerByName(const char* name, BOOL deleteAnnotations);
  uint16_t DeleteAllGraphicLayers(BOOL deleteAnnotations);

  // An annotation is an item of the Graphic Annotation Sequence.
  uint16_t AddGraphicAnnotation(uint32_t itemIndex, const char* layer);
  DicomElement* GetFirstGraphicAnnotation();
  const char* GetAnnotationLayer(DicomElement* annotation);
  uint16_t SetAnnotationLayer(DicomElement* annotation, const char* layer);
  // That of the first annotation, which is made and given one if need be. Null without the sequence.
  const char* GetDefaultLayer();

  // Only an image that the presentation state refers to can be added.
  uint16_t AddAnnotationImage(DicomElement* annotation, const char* sopInstanceUid);
  uint16_t CountAnnotationImages(DicomElement* annotation, uint32_t* count);
  const char* GetAnnotationImage(DicomElement* annotation, uint32_t index);
  DicomElement* FindAnnotationImage(DicomElement* annotation, const char* sopInstanceUid);
  uint16_t DeleteAnnotationImage(DicomElement* annotation, const char* sopInstanceUid);
  uint16_t DeleteAllAnnotationImages(DicomElement* annotation);
  uint16_t ClearAnnotationImages();

  // With `checkLayer` TRUE, the record must name a layer that exists. Getting or setting an object that is not there
  // succeeds and does nothing, and a getter leaves alone the fields that have no element.
  uint16_t AddGraphicObject(DicomElement* annotation, const DicomGraphicObject* graphic, BOOL checkLayer);
  uint16_t GetGraphicObject(DicomElement* annotation, uint32_t index, DicomGraphicObject* graphic, uint32_t size);
  uint16_t SetGraphicObject(DicomElement* annotation, uint32_t index, const DicomGraphicObject* graphic);
  uint16_t CountGraphicObjects(DicomElement* annotation, uint32_t* count);
  uint16_t GetGraphicPointCount(DicomElement* annotation, uint32_t index, uint32_t* count);
  DicomElement* GetGraphicObjectItem(DicomElement* annotation, uint32_t index);
  const char* GetGraphicObjectLayer(DicomElement* annotation, uint32_t index);
  uint16_t DeleteGraphicObject(DicomElement* annotation, uint32_t index);
  uint16_t DeleteAllGraphicObjects(DicomElement* annotation);

  uint16_t AddTextObject(DicomElement* annotation, const DicomTextObject* text, BOOL checkLayer);
  uint16_t GetTextObject(DicomElement* annotation, uint32_t index, DicomTextObject* text, uint32_t size);
  uint16_t SetTextObject(DicomElement* annotation, uint32_t index, const DicomTextObject* text);
  uint16_t CountTextObjects(DicomElement* annotation, uint32_t* count);
  DicomElement* GetTextObjectItem(DicomElement* annotation, uint32_t index);
  const char* GetTextObjectLayer(DicomElement* annotation, uint32_t index);
  uint16_t DeleteTextObject(DicomElement* annotation, uint32_t index);
  uint16_t DeleteAllTextObjects(DicomElement* annotation);

  // ---- annotation/
  // While the slots that an operation needs are empty, it gives DCM_ANNOTATION_SUPPORT_MISSING. They outlast a reset.

  DicomAnnotationSlots& AnnotationSlots() { return annotationSlots_; }

  // OnConversionEvent sees the record, and may change it or stop the conversion with a result of its own. Then the
  // record is added to the annotation, if one is given.
  uint16_t ConvertAnnotation(AnnotationObject object, DicomElement* annotation, uint32_t reserved = 0);
  // Takes exactly one record. The caller owns the new object. An unknown graphic type succeeds and creates none.
  uint16_t ConvertToAnnotation(AnnotationObject* object, const DicomGraphicObject* graphic,
                               const DicomTextObject* text);

  // A block is known by the tag of its creator element. In a tag that is asked for, a half of 0 leaves the choice open.
  DicomElement* FindAnnotationBlock(const char* creator);  // always looks for the library's own
  BOOL IsAnnotationCreator(DicomElement* element);
  BOOL CreateAnnotationBlock(DicomElement* copyOut, uint32_t blockTag);  // the copy gets the tag, VR and length

  // The index is that of a container in the block. The arguments are passed on to the slots.
  uint16_t SetAnnotation(void* container, uint32_t argument2, uint32_t argument3, BOOL merge, uint32_t index,
                         uint32_t* blockTag);
  uint16_t GetAnnotation(void* out, uint32_t index, uint32_t argument);
  uint16_t ListAnnotations(uint32_t present[DCM_ANNOTATION_CONTAINERS], uint32_t* blockTag);
  uint16_t DeleteAnnotation(int32_t index, uint32_t objectIndex);  // DCM_ALL objects delete the container

 private:
  class Parser;
  class FrameCountUpdate;
  class MetaStandIns;
  class FrameEncoder;
  class ImageTransaction;

  // False, after telling the bad-element callback, for an element of another data set. Null passes.
  bool admits(DicomElement* element);
  bool isGiven(DicomElement* element) { return element && admits(element); }
  uint32_t ownClass();
  DicomElement* linkElement(DicomElement* parent, uint32_t tag, uint16_t vr, bool undefinedLength, uint32_t itemIndex);
  void unlinkElement(DicomElement* element);
  uint16_t vrInContext(const DicomElement* reference, uint32_t tag, bool referenceIsParent) const;
  DicomElement* placeForCopy(DicomElement* parent, const DicomElement& from);
  uint16_t copyLevel(DicomElement* parent, const DicomElement* first, bool withKeys);
  DicomModuleList* listModule(const DicomIodItem* module);

  bool CheckValueRequest(DicomElement* element, uint32_t first, uint32_t count, uint16_t type);
  template <class Value>
  Value* cachedValues(DicomElement* element, uint32_t first, uint32_t count, uint16_t type);
  template <class Value>
  Value* unlessRange(DicomElement* element, Value* value);
  BOOL setTypedValues(DicomElement* element, const void* values, uint32_t count, uint16_t type);
  bool EncodeValue(DicomElement* element, const void* values, uint32_t count);
  template <class Value>
  uint16_t GetRangeValue(DicomElement* element, uint32_t index, DicomRange<Value>* out, uint16_t type);
  template <class Value>
  BOOL setRanges(DicomElement* element, const DicomRange<Value>* values, uint32_t count, uint16_t type);

  uint16_t parseAnyEncoding(uint32_t flags, uint16_t metaBit, uint64_t start, bool imagesOnly, FragmentsCut& cut);
  uint16_t writeFile(DicomStream& stream, uint32_t flags);
  uint16_t joinFrameFragments(const FragmentsCut& cut);
  uint16_t joinFrameFragments(DicomElement& pixelData, uint32_t kind, const FragmentsCut& cut);
  void keepWholeFrames(DicomElement& pixelData, bool cut);
  bool endsCutShort(const DicomElement& pixelData);
  uint16_t countKeptFrames(DicomElement& pixelData, uint32_t kind);
  std::optional<size_t> writtenFragments(DicomElement& pixelData, uint32_t kind);
  std::optional<bool> endsAsItsCodecDoes(DicomElement& pixelData, const DicomElement& frame, uint32_t kind,
                                         uint32_t lastFragment);
  void pointTableAtItems(DicomElement& pixelData);

  uint16_t readGeometry(DicomElement* pixelData, DicomImageInfo& info);
  uint32_t compressionOfFrames();
  uint16_t loadPaletteData(DicomImageInfo& info);
  uint16_t deleteFrameRun(DicomElement* pixelData, uint32_t first, uint32_t count);
  uint16_t fillOffsetTable(DicomElement* pixelData);
  void refreshOffsetTable(DicomElement* pixelData);

  uint16_t encodeFrame(DicomElement* pixelData, BitmapDesc* bitmap, uint32_t index, const FrameRequest& request);
  uint16_t insertFrame(DicomElement* pixelData, BitmapDesc* bitmap, uint32_t index, const FrameRequest& request);
  uint16_t insertFrames(DicomElement* pixelData, BitmapList list, uint32_t firstIndex, const FrameRequest& request);
  template <class Insert>
  uint16_t replaceFrames(DicomElement* pixelData, FrameRequest request, Insert insert);
  uint16_t recodePixelData(uint32_t kind, const char* syntaxUid, uint32_t quality, bool keepPixelModule);
  void setEncoding(uint16_t encoding);

  DicomElement* sequenceIn(DicomElement* item, uint32_t tag);
  uint16_t countItemsIn(DicomElement* item, uint32_t sequenceTag, uint32_t* count);
  uint16_t deleteIfAny(DicomElement* element);
  uint16_t deleteItems(DicomElement* sequence);

  CDicomTree<DicomElement> tree_;
  uint16_t flags_ = DCM_DS_DEFAULT;
  std::array<uint8_t, DCM_PREAMBLE_BYTES> preamble_{};
  DicomStream fileStream_;
  DicomStream* source_ = &fileStream_;  // what loaded values point into
  ValueStore valueStore_;
  uint32_t oddLengths_ = 0;  // loaded, and not padded yet
  // The syntax that the first frame showed at load, of a data set that names none. A static string.
  const char* syntaxShownAtLoad_ = nullptr;
  bool frozen_ = false;
  DicomModuleList moduleList_{};
  J2kFileOptions j2kOptions_ = DCM_DEFAULT_J2K_OPTIONS;
  DicomCodecSlots codecSlots_;
  DicomAnnotationSlots annotationSlots_;
  DicomElementCallback badElementCallback_ = nullptr;
  UserData badElementUser_ = 0;
  DicomConversionCallback conversionCallback_ = nullptr;
  UserData conversionUser_ = 0;
};

BOOL WINAPI dcmInsertRawFrame(CDicomDataSet* dataSet, DicomElement* pixelData, const void* data, uint32_t size,
                              uint32_t frameIndex);

// Delivers one value of the attribute that FindAttribute finds; a string comes without its terminator.
uint32_t WINAPI dcmReadAttributeValue(CDicomDataSet* dataSet, DicomElement* level, uint32_t tag, void* out,
                                      uint32_t first, uint32_t count, uint32_t kind);

}  // namespace vexo
