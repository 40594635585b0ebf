// The flat functions of a data set, its elements and its values.
#pragma once

#include "dicom/dataset/data_set.h"
#include "dicom/flat/forward.h"

namespace vexo {

// Null when memory is short. The directory is that of the value store; null is the system's.
CDicomDataSet* WINAPI dcmCreateDataSet(const char* valueStoreDirectory);
// The object was allocated with the library's own `new`, so it has to come back here and not go to
// a caller's `delete`, which may belong to another runtime.
void WINAPI dcmDestroyDataSet(CDicomDataSet* dataSet);  // ignores null

// The whole data set
inline constexpr auto dcmResetDS = flat::of<&CDicomDataSet::ResetDS>;
// Each of these constants is made from a pointer to a member function, so the signature stands in
// CDicomDataSet alone. A member that is renamed there has to be renamed here too, or the build
// breaks.
inline constexpr auto dcmClearDS = flat::of<&CDicomDataSet::ClearDS>;
inline constexpr auto dcmInitDS = flat::of<&CDicomDataSet::InitDS>;
inline constexpr auto dcmCopyDS = flat::of<&CDicomDataSet::CopyDS>;
inline constexpr auto dcmValidateDS = flat::of<&CDicomDataSet::ValidateDS>;
inline constexpr auto dcmGetInfo = flat::of<&CDicomDataSet::GetInfo>;
inline constexpr auto dcmGetClass = flat::of<&CDicomDataSet::GetClass>;
inline constexpr auto dcmSetClassAttributes = flat::of<&CDicomDataSet::SetClassAttributes>;
inline constexpr auto dcmGetKeepPixelModule = flat::of<&CDicomDataSet::GetKeepPixelModule>;
inline constexpr auto dcmSetKeepPixelModule = flat::of<&CDicomDataSet::SetKeepPixelModule>;
// In a DICOM file the preamble is 128 bytes ahead of the letters DICM. It is not an element, so no
// tag leads to it.
inline constexpr auto dcmGetPreamble = flat::of<&CDicomDataSet::GetPreamble>;
inline constexpr auto dcmSetPreamble = flat::of<&CDicomDataSet::SetPreamble>;
inline constexpr auto dcmSetBadElementCallback = flat::of<&CDicomDataSet::SetBadElementCallback>;
inline constexpr auto dcmSetConversionCallback = flat::of<&CDicomDataSet::SetConversionCallback>;

// Elements
inline constexpr auto dcmInsertElement = flat::of<&CDicomDataSet::InsertElement>;
inline constexpr auto dcmDeleteElement = flat::of<&CDicomDataSet::DeleteElement>;
inline constexpr auto dcmGetRootElement = flat::of<&CDicomDataSet::GetRootElement>;
// Items are children of their sequence, and elements are children of their item. The length of a
// sequence or an item says nothing about its contents, as DicomElement keeps it undefined.
inline constexpr auto dcmGetParentElement = flat::of<&CDicomDataSet::GetParentElement>;
inline constexpr auto dcmGetChildElement = flat::of<&CDicomDataSet::GetChildElement>;
inline constexpr auto dcmGetFirstElement = flat::of<&CDicomDataSet::GetFirstElement>;
inline constexpr auto dcmGetLastElement = flat::of<&CDicomDataSet::GetLastElement>;
inline constexpr auto dcmGetPrevElement = flat::of<&CDicomDataSet::GetPrevElement>;
inline constexpr auto dcmGetNextElement = flat::of<&CDicomDataSet::GetNextElement>;
inline constexpr auto dcmGetElementDepth = flat::of<&CDicomDataSet::GetElementDepth>;
// In DICOM a tag can recur in the items of a sequence, so a tag alone need not single out one
// element of the tree.
inline constexpr auto dcmFindFirstElement = flat::of<&CDicomDataSet::FindFirstElement>;
inline constexpr auto dcmFindLastElement = flat::of<&CDicomDataSet::FindLastElement>;
inline constexpr auto dcmFindPrevElement = flat::of<&CDicomDataSet::FindPrevElement>;
inline constexpr auto dcmFindNextElement = flat::of<&CDicomDataSet::FindNextElement>;
inline constexpr auto dcmIsVolatileElement = flat::of<&CDicomDataSet::IsVolatileElement>;
inline constexpr auto dcmIsElementInDataSet = flat::of<&CDicomDataSet::IsElementInDataSet>;
// The VR matters beyond typing: it decides the unit in which SwapValueUnits turns bytes, and the
// pad byte that ValueReader supplies.
inline constexpr auto dcmGetElementVR = flat::of<&CDicomDataSet::GetElementVR>;

// Modules
inline constexpr auto dcmFindModule = flat::of<&CDicomDataSet::FindModule>;
// A module is DICOM's grouping of attributes on one subject, such as the patient. It is no node of
// the element tree, and DicomElement has no field for it.
inline constexpr auto dcmDeleteModule = flat::of<&CDicomDataSet::DeleteModule>;
inline constexpr auto dcmCountPresentModules = flat::of<&CDicomDataSet::CountPresentModules>;
inline constexpr auto dcmGetPresentModuleByIndex = flat::of<&CDicomDataSet::GetPresentModuleByIndex>;
inline constexpr auto dcmInsertModuleByCode = flat::of<&CDicomDataSet::InsertModuleByCode>;
inline constexpr auto dcmInsertModule = flat::of<&CDicomDataSet::InsertModule>;

// Values as bytes
inline constexpr auto dcmReadValue = flat::of<&CDicomDataSet::ReadValue>;
inline constexpr auto dcmWriteValue = flat::of<&CDicomDataSet::WriteValue>;
// In ValueStore, insertion and deletion are both cases of `replace`: one removes no bytes, the
// other brings none. An odd result gets a pad byte there, so 5 bytes count as length 6.
inline constexpr auto dcmInsertValueRange = flat::of<&CDicomDataSet::InsertValueRange>;
inline constexpr auto dcmDeleteValueRange = flat::of<&CDicomDataSet::DeleteValueRange>;
inline constexpr auto dcmGetBinaryValue = flat::of<&CDicomDataSet::GetBinaryValue>;
inline constexpr auto dcmSetBinaryValue = flat::of<&CDicomDataSet::SetBinaryValue>;

// Typed values
inline constexpr auto dcmGetValueCount = flat::of<&CDicomDataSet::GetValueCount>;
inline constexpr auto dcmFreeValue = flat::of<&CDicomDataSet::FreeValue>;
inline constexpr auto dcmGetByteValue = flat::of<&CDicomDataSet::GetByteValue>;
inline constexpr auto dcmGetShortValue = flat::of<&CDicomDataSet::GetShortValue>;
inline constexpr auto dcmGetLongValue = flat::of<&CDicomDataSet::GetLongValue>;
inline constexpr auto dcmGetFloatValue = flat::of<&CDicomDataSet::GetFloatValue>;
inline constexpr auto dcmGetDoubleValue = flat::of<&CDicomDataSet::GetDoubleValue>;
// In text VRs that allow several values a backslash separates them, so 1.5\2.5 is one run of bytes
// but two values.
inline constexpr auto dcmGetStringValue = flat::of<&CDicomDataSet::GetStringValue>;
// DICOM writes an age as three digits and a unit: 018M is eighteen months.
inline constexpr auto dcmGetAgeValue = flat::of<&CDicomDataSet::GetAgeValue>;
inline constexpr auto dcmGetDateValue = flat::of<&CDicomDataSet::GetDateValue>;
// A DICOM time may stop early: 1030 gives hours and minutes and leaves the seconds unstated.
inline constexpr auto dcmGetTimeValue = flat::of<&CDicomDataSet::GetTimeValue>;
// Unlike a separate date or time, a DICOM date-time may end in an offset from UTC, such as +0100.
inline constexpr auto dcmGetDateTimeValue = flat::of<&CDicomDataSet::GetDateTimeValue>;
inline constexpr auto dcmSetByteValue = flat::of<&CDicomDataSet::SetByteValue>;
inline constexpr auto dcmSetShortValue = flat::of<&CDicomDataSet::SetShortValue>;
inline constexpr auto dcmSetLongValue = flat::of<&CDicomDataSet::SetLongValue>;
inline constexpr auto dcmSetFloatValue = flat::of<&CDicomDataSet::SetFloatValue>;
inline constexpr auto dcmSetDoubleValue = flat::of<&CDicomDataSet::SetDoubleValue>;
inline constexpr auto dcmSetStringValue = flat::of<&CDicomDataSet::SetStringValue>;
inline constexpr auto dcmSetAgeValue = flat::of<&CDicomDataSet::SetAgeValue>;
inline constexpr auto dcmSetDateValue = flat::of<&CDicomDataSet::SetDateValue>;
inline constexpr auto dcmSetTimeValue = flat::of<&CDicomDataSet::SetTimeValue>;
inline constexpr auto dcmSetDateTimeValue = flat::of<&CDicomDataSet::SetDateTimeValue>;
inline constexpr auto dcmGetDateRange = flat::of<&CDicomDataSet::GetDateRange>;
// In DICOM queries a hyphen makes a range and either end may be missing: 1000-1200 has both, 1000-
// runs from ten o'clock on.
inline constexpr auto dcmGetTimeRange = flat::of<&CDicomDataSet::GetTimeRange>;
inline constexpr auto dcmGetDateTimeRange = flat::of<&CDicomDataSet::GetDateTimeRange>;
inline constexpr auto dcmSetDateRange = flat::of<&CDicomDataSet::SetDateRange>;
inline constexpr auto dcmSetTimeRange = flat::of<&CDicomDataSet::SetTimeRange>;
inline constexpr auto dcmSetDateTimeRange = flat::of<&CDicomDataSet::SetDateTimeRange>;

// Values by tag
inline constexpr auto dcmFindAttribute = flat::of<&CDicomDataSet::FindAttribute>;
inline constexpr auto dcmGetAttributeValues = flat::of<&CDicomDataSet::GetAttributeValues>;
inline constexpr auto dcmSetAttributeValues = flat::of<&CDicomDataSet::SetAttributeValues>;

// Values as text
inline constexpr auto dcmConvertValueToText = flat::of<&CDicomDataSet::ConvertValueToText>;
inline constexpr auto dcmConvertTextToValue = flat::of<&CDicomDataSet::ConvertTextToValue>;

// Reading
inline constexpr auto dcmLoadDS = flat::of<&CDicomDataSet::LoadDS>;
// A value can remain in the loaded file, where its ValueSegment holds just a stream, an offset and
// a length. Reading it later needs that stream to be still open.
inline constexpr auto dcmLoadStream = flat::of<&CDicomDataSet::LoadStream>;
// ValueStore::copy of an element onto itself moves its bytes to the store, after which its
// segments no longer point into the loaded file.
inline constexpr auto dcmDetachSource = flat::of<&CDicomDataSet::DetachSource>;

// Writing
inline constexpr auto dcmSaveDS = flat::of<&CDicomDataSet::SaveDS>;
// Creating a file discards its old bytes, and values may still lie in the loaded one.
// DicomStream::mayBeFile tells whether a name could mean the file of an open stream.
inline constexpr auto dcmSaveStream = flat::of<&CDicomDataSet::SaveStream>;
// A DICOM transfer syntax settles the byte order, whether VRs are written out and how pixel data
// is encoded.
inline constexpr auto dcmGetTransferSyntaxInfo = flat::of<&CDicomDataSet::GetTransferSyntaxInfo>;
inline constexpr auto dcmSetTransferSyntaxByKind = flat::of<&CDicomDataSet::SetTransferSyntaxByKind>;

// Directory records
inline constexpr auto dcmInsertDirectoryRecord = flat::of<&CDicomDataSet::InsertDirectoryRecord>;
inline constexpr auto dcmDeleteDirectoryRecord = flat::of<&CDicomDataSet::DeleteDirectoryRecord>;
inline constexpr auto dcmGetRootRecord = flat::of<&CDicomDataSet::GetRootRecord>;
// Directory records form a tree of their own: in DICOM they are items side by side in one
// sequence, linked by offsets. The parent of a record is therefore another record, while the
// parent of its item is the sequence.
inline constexpr auto dcmGetParentRecord = flat::of<&CDicomDataSet::GetParentRecord>;
inline constexpr auto dcmGetFirstChildRecord = flat::of<&CDicomDataSet::GetFirstChildRecord>;
inline constexpr auto dcmGetFirstRecord = flat::of<&CDicomDataSet::GetFirstRecord>;
inline constexpr auto dcmGetLastRecord = flat::of<&CDicomDataSet::GetLastRecord>;
inline constexpr auto dcmGetPrevRecord = flat::of<&CDicomDataSet::GetPrevRecord>;
inline constexpr auto dcmGetNextRecord = flat::of<&CDicomDataSet::GetNextRecord>;
inline constexpr auto dcmFindFirstRecordOfType = flat::of<&CDicomDataSet::FindFirstRecordOfType>;
inline constexpr auto dcmFindLastRecordOfType = flat::of<&CDicomDataSet::FindLastRecordOfType>;
// Records on one level may differ in type, so the neighbour of the same type need not be the next
// record.
inline constexpr auto dcmFindPrevRecordOfSameType = flat::of<&CDicomDataSet::FindPrevRecordOfSameType>;
inline constexpr auto dcmFindNextRecordOfSameType = flat::of<&CDicomDataSet::FindNextRecordOfSameType>;
inline constexpr auto dcmGetRecordType = flat::of<&CDicomDataSet::GetRecordType>;
inline constexpr auto dcmGetRecord = flat::of<&CDicomDataSet::GetRecord>;
inline constexpr auto dcmFindDirectoryElement = flat::of<&CDicomDataSet::FindDirectoryElement>;
// A directory offset carries the directoryKey of the item that it points to, so two items with one
// key would leave the target of a link open.
inline constexpr auto dcmNewRecordKey = flat::of<&CDicomDataSet::NewRecordKey>;
// In DICOM an MRDR holds a file reference that several directory records share; those point to it
// instead of naming the file.
inline constexpr auto dcmResolveMrdrReferences = flat::of<&CDicomDataSet::ResolveMrdrReferences>;
inline constexpr auto dcmInsertRowsByUsage = flat::of<&CDicomDataSet::InsertRowsByUsage>;

// Command sets
inline constexpr auto dcmInitCommandSet = flat::of<&CDicomDataSet::InitCommandSet>;
// Command elements have group 0000 and belong to DICOM's network messages, not to its files.
inline constexpr auto dcmGetCommand = flat::of<&CDicomDataSet::GetCommand>;

}  // namespace vexo
