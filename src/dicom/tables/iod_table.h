// The table of information object classes: the modules of each class, and the elements of each module.
#pragma once

#include <cstdint>
#include <span>

#include "dicom/tables/table.h"

namespace vexo {

// Class codes run from 0 to 105. These are the ones that code asks for by name.
inline constexpr uint32_t DCM_CLASS_NM_IMAGE = 3;
inline constexpr uint32_t DCM_CLASS_US_MULTI_FRAME_IMAGE = 7;
inline constexpr uint32_t DCM_CLASS_SC_IMAGE = 9;
inline constexpr uint32_t DCM_CLASS_XA_IMAGE = 15;
inline constexpr uint32_t DCM_CLASS_VL_ENDOSCOPIC_IMAGE = 36;
inline constexpr uint32_t DCM_CLASS_VL_PHOTOGRAPHIC_IMAGE = 39;
inline constexpr uint32_t DCM_CLASS_BASIC_DIRECTORY = 71;
inline constexpr uint32_t DCM_CLASS_PRESENTATION_STATE = 85;
inline constexpr uint32_t DCM_CLASS_COUNT = 106;
inline constexpr uint32_t DCM_CLASS_UNKNOWN = 65535;

// Item types
inline constexpr uint8_t DCM_IOD_CLASS = 0;
inline constexpr uint8_t DCM_IOD_MODULE = 1;
inline constexpr uint8_t DCM_IOD_ELEMENT = 2;

// The usages of modules, and the types of elements
inline constexpr uint16_t DCM_USAGE_M = 0;
inline constexpr uint16_t DCM_USAGE_C = 1;
inline constexpr uint16_t DCM_USAGE_U = 2;
inline constexpr uint16_t DCM_TYPE_1 = 3;
inline constexpr uint16_t DCM_TYPE_1C = 4;
inline constexpr uint16_t DCM_TYPE_2 = 5;
inline constexpr uint16_t DCM_TYPE_2C = 6;
inline constexpr uint16_t DCM_TYPE_3 = 7;

// The children of a sequence's row describe its items.
struct DicomIodItem : DicomTreeNode<DicomIodItem> {
  uint32_t code = 0;  // a class code, a module code or a tag
  uint8_t type = DCM_IOD_CLASS;
  uint16_t usage = DCM_USAGE_M;
  DicomText name;
  DicomText description;  // of a class: its SOP Class UIDs, with backslashes between them
};

class CDicomIodTable : private CDicomTree<DicomIodItem> {
 public:
  CDicomIodTable() = default;
  ~CDicomIodTable() { Clear(); }

  void Load();
  void Clear();

  // A class goes to the end of the top level. A module under a class, or anything with `append`, becomes the parent's
  // last child; any other item becomes its last sibling.
  DicomIodItem* AddItem(DicomIodItem* parent, BOOL append, uint32_t code, const char* name, uint8_t type,
                        uint16_t usage, const char* description);
  // Gives the next sibling, else the previous one, else the parent.
  DicomIodItem* DeleteItem(DicomIodItem* item);
  BOOL SetItemName(DicomIodItem* item, const char* name);
  BOOL SetItemDescription(DicomIodItem* item, const char* description);

  using CDicomTree::Contains;
  using CDicomTree::Count;
  using CDicomTree::GetFirst;
  using CDicomTree::GetFirstChild;
  using CDicomTree::GetLast;
  using CDicomTree::GetNext;
  using CDicomTree::GetParent;
  using CDicomTree::GetPrev;
  DicomIodItem* GetClassOf(DicomIodItem* item) const { return GetRoot(item); }

  // Without `levelOnly` it searches the whole table, whatever `atLevel` is. FindBelow keeps to one item's subtree.
  DicomIodItem* FindItem(const DicomIodItem* atLevel, uint32_t code, uint8_t type, BOOL levelOnly) const;
  DicomIodItem* FindBelow(const DicomIodItem* root, uint32_t code, uint8_t type) const;
  DicomIodItem* FindClass(uint32_t classCode) const;
  DicomIodItem* FindClassByUid(const char* sopClassUid) const;
  DicomIodItem* FindModuleInClass(uint32_t classCode, uint32_t moduleCode) const;
  DicomIodItem* GetModuleByIndex(uint32_t classCode, uint32_t index) const;
  uint32_t GetModuleCount(uint32_t classCode) const;

 private:
  DicomIodItem* add(DicomIodItem* reference, TreePosition position, DicomIodItem fields);
  void addRows(DicomIodItem* parent, uint16_t firstRow, uint16_t rowCount, std::span<const DicomIodItem*> firstItems);
};

inline CDicomIodTable& dicomIodTable() { return loadedTable<CDicomIodTable>(); }

// The Modality that goes with a class. Empty for most that are not images.
const char* modalityOfClass(uint32_t classCode);

}  // namespace vexo
