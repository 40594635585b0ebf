// The flat functions of the reference tables. Callers read the fields of an entry directly.
#pragma once

#include "dicom/flat/forward.h"
#include "dicom/tables/dictionary.h"
#include "dicom/tables/iod_table.h"
#include "dicom/tables/uid_table.h"
#include "dicom/tables/vr_table.h"

namespace vexo {

// Value representations
inline constexpr auto dcmLoadVrTable = flat::ofTable<dicomVrTable, &CDicomVrTable::Load>;
inline constexpr auto dcmInsertVrEntry = flat::ofTable<dicomVrTable, &CDicomVrTable::Insert>;
inline constexpr auto dcmDeleteVrEntry = flat::ofTable<dicomVrTable, &CDicomVrTable::Delete>;
inline constexpr auto dcmGetFirstVrEntry = flat::ofTable<dicomVrTable, &CDicomVrTable::GetFirst>;
inline constexpr auto dcmGetLastVrEntry = flat::ofTable<dicomVrTable, &CDicomVrTable::GetLast>;
inline constexpr auto dcmGetPrevVrEntry = flat::ofTable<dicomVrTable, &CDicomVrTable::GetPrev>;
inline constexpr auto dcmGetNextVrEntry = flat::ofTable<dicomVrTable, &CDicomVrTable::GetNext>;
inline constexpr auto dcmCountVrEntries = flat::ofTable<dicomVrTable, &CDicomVrTable::Count>;
inline constexpr auto dcmIsVrEntry = flat::ofTable<dicomVrTable, &CDicomVrTable::Contains>;
inline constexpr auto dcmFindVrEntry = flat::ofTable<dicomVrTable, &CDicomVrTable::Find>;

// Unique identifiers
inline constexpr auto dcmLoadUidTable = flat::ofTable<dicomUidTable, &CDicomUidTable::Load>;
inline constexpr auto dcmInsertUidEntry = flat::ofTable<dicomUidTable, &CDicomUidTable::Insert>;
inline constexpr auto dcmDeleteUidEntry = flat::ofTable<dicomUidTable, &CDicomUidTable::Delete>;
inline constexpr auto dcmGetFirstUidEntry = flat::ofTable<dicomUidTable, &CDicomUidTable::GetFirst>;
inline constexpr auto dcmGetLastUidEntry = flat::ofTable<dicomUidTable, &CDicomUidTable::GetLast>;
inline constexpr auto dcmGetPrevUidEntry = flat::ofTable<dicomUidTable, &CDicomUidTable::GetPrev>;
inline constexpr auto dcmGetNextUidEntry = flat::ofTable<dicomUidTable, &CDicomUidTable::GetNext>;
inline constexpr auto dcmCountUidEntries = flat::ofTable<dicomUidTable, &CDicomUidTable::Count>;
inline constexpr auto dcmIsUidEntry = flat::ofTable<dicomUidTable, &CDicomUidTable::Contains>;
inline constexpr auto dcmFindUidEntry = flat::ofTable<dicomUidTable, &CDicomUidTable::Find>;

// The data dictionary, whose own header has dcmFindDictionaryEntry
inline constexpr auto dcmLoadDictionary = flat::ofTable<dicomDictionary, &CDicomDictionary::Load>;
inline constexpr auto dcmInsertDictionaryEntry = flat::ofTable<dicomDictionary, &CDicomDictionary::Insert>;
inline constexpr auto dcmDeleteDictionaryEntry = flat::ofTable<dicomDictionary, &CDicomDictionary::Delete>;
inline constexpr auto dcmGetFirstDictionaryEntry = flat::ofTable<dicomDictionary, &CDicomDictionary::GetFirst>;
inline constexpr auto dcmGetLastDictionaryEntry = flat::ofTable<dicomDictionary, &CDicomDictionary::GetLast>;
inline constexpr auto dcmGetPrevDictionaryEntry = flat::ofTable<dicomDictionary, &CDicomDictionary::GetPrev>;
inline constexpr auto dcmGetNextDictionaryEntry = flat::ofTable<dicomDictionary, &CDicomDictionary::GetNext>;
inline constexpr auto dcmCountDictionaryEntries = flat::ofTable<dicomDictionary, &CDicomDictionary::Count>;
inline constexpr auto dcmIsDictionaryEntry = flat::ofTable<dicomDictionary, &CDicomDictionary::Contains>;
inline constexpr auto dcmSetDictionaryEntryName = flat::ofTable<dicomDictionary, &CDicomDictionary::SetName>;

// Information object classes
inline constexpr auto dcmLoadIodTable = flat::ofTable<dicomIodTable, &CDicomIodTable::Load>;
inline constexpr auto dcmAddIodItem = flat::ofTable<dicomIodTable, &CDicomIodTable::AddItem>;
inline constexpr auto dcmDeleteIodItem = flat::ofTable<dicomIodTable, &CDicomIodTable::DeleteItem>;
inline constexpr auto dcmSetIodItemName = flat::ofTable<dicomIodTable, &CDicomIodTable::SetItemName>;
inline constexpr auto dcmSetIodItemDescription = flat::ofTable<dicomIodTable, &CDicomIodTable::SetItemDescription>;
inline constexpr auto dcmGetIodClassOf = flat::ofTable<dicomIodTable, &CDicomIodTable::GetClassOf>;
inline constexpr auto dcmFindIodItem = flat::ofTable<dicomIodTable, &CDicomIodTable::FindItem>;
inline constexpr auto dcmFindIodClass = flat::ofTable<dicomIodTable, &CDicomIodTable::FindClass>;
inline constexpr auto dcmFindIodModuleInClass = flat::ofTable<dicomIodTable, &CDicomIodTable::FindModuleInClass>;
inline constexpr auto dcmGetIodModuleByIndex = flat::ofTable<dicomIodTable, &CDicomIodTable::GetModuleByIndex>;
inline constexpr auto dcmGetIodModuleCount = flat::ofTable<dicomIodTable, &CDicomIodTable::GetModuleCount>;

DicomIodItem* WINAPI dcmGetParentIodItem(const DicomIodItem* item);
DicomIodItem* WINAPI dcmGetFirstChildIodItem(const DicomIodItem* item);
DicomIodItem* WINAPI dcmGetFirstIodItem(const DicomIodItem* item, BOOL levelOnly);
DicomIodItem* WINAPI dcmGetLastIodItem(const DicomIodItem* item, BOOL levelOnly);
DicomIodItem* WINAPI dcmGetPrevIodItem(const DicomIodItem* item, BOOL levelOnly);
DicomIodItem* WINAPI dcmGetNextIodItem(const DicomIodItem* item, BOOL levelOnly);
BOOL WINAPI dcmIsIodItem(const DicomIodItem* item);

}  // namespace vexo
