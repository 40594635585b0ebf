// One DICOM data set: a tree of elements in tag order, whose values stay on disk until they are asked for.
//
// One thread uses a data set at a time, and no operation throws. Each group of operations below is implemented in the
// folder that its heading names.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "dicom/base/codes.h"
#include "dicom/base/tree.h"
#include "dicom/dataset/element.h"
#include "dicom/io/stream.h"
#include "dicom/io/transfer_syntax.h"
#include "dicom/pixels/image_info.h"
#include "dicom/values/value_store.h"
#include "dicom/values/value_types.h"

namespace vexo {

struct DicomGraphicObject;
struct DicomIodItem;
struct DicomTextObject;

inline constexpr uint32_t DCM_PREAMBLE_BYTES = 128;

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
  // The stream must live until the next reset. `imagesOnly` demands Pixel Data and at least 11 elements.
  uint16_t LoadStream(DicomStream* stream, uint32_t flags, BOOL imagesOnly);
  // From the stream's position, for at most *length bytes. That receives the number consumed, if it can express it.
  uint16_t ReadElements(DicomStream* stream, DicomElement* parent, uint32_t attemptFlags, uint32_t* length);
  uint16_t FixOddLengthValues();
  // Copies the values that are still in the source to the value store, and closes the source.
  uint16_t DetachSource();

  // ---- io/: writing
  // What the flags leave open comes from the data set. Saving changes nothing in it, and reports every failed write and
  // a failed close. It writes to the value store only when the target is the loaded file, and does that first.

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
  // TRUE when a frame is bad, or when there is no Pixel Data.
  BOOL CheckFrames(uint32_t* badFrames, uint32_t* goodFrames);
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

  // ---- directory/

  // Gives each record that refers to a multi-referenced file that file's ID in place of the reference.
  void ResolveMrdrReferences();

 private:
  class Parser;
  class FrameCountUpdate;

  // False, after telling the bad-element callback, for an element of another data set. Null passes.
  bool admits(DicomElement* element);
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

  uint16_t parseAnyEncoding(uint32_t flags, uint16_t metaBit, uint64_t start, bool imagesOnly);
  uint16_t writeFile(DicomStream& stream, uint32_t flags);
  uint16_t writeAsSyntax(DicomStream& stream, uint32_t flags, const char* syntaxUid);

  uint16_t readGeometry(DicomElement* pixelData, DicomImageInfo& info);
  uint16_t loadPaletteData(DicomImageInfo& info);
  uint16_t deleteFrameRun(DicomElement* pixelData, uint32_t first, uint32_t count);
  uint16_t fillOffsetTable(DicomElement* pixelData);
  void refreshOffsetTable(DicomElement* pixelData);

  CDicomTree<DicomElement> tree_;
  uint16_t flags_ = DCM_DS_DEFAULT;
  std::array<uint8_t, DCM_PREAMBLE_BYTES> preamble_{};
  DicomStream fileStream_;
  DicomStream* source_ = &fileStream_;  // what loaded values point into
  ValueStore valueStore_;
  uint32_t oddLengths_ = 0;  // loaded, and not padded yet
  bool frozen_ = false;
  DicomModuleList moduleList_{};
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
