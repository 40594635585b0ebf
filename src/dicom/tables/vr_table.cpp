/*
 * Holds the built-in rows for the value representations, loads them into the table, and answers
 * questions about unit size, flags and padding. The answers come from the table and not from the
 * rows, so entries added by Insert take part, and a VR without an entry gets the defaults.
 */
#include "dicom/tables/vr_table.h"

namespace vexo {
namespace {

struct VrRow {
  uint16_t vr;
  const char* name;
  uint32_t maxLength;
  uint16_t flags;
  uint16_t unitSize;
};

// Each of these joins a way of counting values, in the high byte, with a meaning for the maximum
// length, in the low byte. The low byte is a number and not a set of bits: 3 is DCM_VR_LENGTH_ANY,
// not 1 and 2 together.
constexpr uint16_t kNumbers = DCM_VR_BINARY | DCM_VR_LENGTH_FIXED;
constexpr uint16_t kBulk = DCM_VR_BINARY | DCM_VR_LENGTH_ANY;
constexpr uint16_t kStrings = DCM_VR_MULTI_TEXT | DCM_VR_LENGTH_MAXIMUM;
constexpr uint16_t kFixedStrings = DCM_VR_MULTI_TEXT | DCM_VR_LENGTH_FIXED;
constexpr uint16_t kText = DCM_VR_SINGLE_TEXT | DCM_VR_LENGTH_MAXIMUM;

constexpr VrRow kRows[] = {
    {VR_AE, "Application Entity", 16, kStrings, 1},
    {VR_AS, "Age String", 4, kFixedStrings, 1},
    {VR_AT, "Attribute Tag", 4, kNumbers, 4},
    {VR_CS, "Code String", 16, kStrings, 1},
    {VR_DA, "Date", 8, kFixedStrings, 1},
    {VR_DS, "Decimal String", 16, kStrings, 1},
    {VR_DT, "Date Time", 26, kStrings, 1},
    {VR_FD, "Floating Point Double", 8, kNumbers, 8},
    {VR_FL, "Floating Point Single", 4, kNumbers, 4},
    {VR_IS, "Integer String", 12, kStrings, 1},
    {VR_LO, "Long String", 64, kStrings, 1},
    {VR_LT, "Long Text", 10240, kText, 1},
    {VR_OB, "Other Byte String", 0, kBulk, 1},
    {VR_OW, "Other Word String", 0, kBulk, 2},
    {VR_PN, "Person Name", 64, DCM_VR_MULTI_TEXT | DCM_VR_LENGTH_PER_GROUP, 1},
    {VR_SH, "Short String", 16, kStrings, 1},
    {VR_SL, "Signed Long", 4, kNumbers, 4},
    {VR_SQ, "Sequence of Items", 0, DCM_VR_LENGTH_NONE, 1},
    {VR_SS, "Signed Short", 2, kNumbers, 2},
    {VR_ST, "Short Text", 1024, kText, 1},
    {VR_TM, "Time", 16, kStrings, 1},
    {VR_UI, "Unique Identifier", 64, kStrings, 1},
    {VR_UL, "Unsigned Long", 4, kNumbers, 4},
    {VR_UN, "Unknown", 0, kBulk, 1},
    {VR_US, "Unsigned Short", 2, kNumbers, 2},
    {VR_UT, "Unlimited Text", 0xFFFFFFFE, kText, 1},
    {VR_OF, "Other Float String", 0xFFFFFFFC, DCM_VR_BINARY | DCM_VR_LENGTH_MAXIMUM, 4},
};

}  // namespace

void CDicomVrTable::Load() {
  Clear();
  for (const VrRow& row : kRows) {
    append({{}, row.vr, DicomText::constant(row.name), row.maxLength, row.flags, row.unitSize});
  }
}

DicomVrEntry* CDicomVrTable::Insert(uint16_t vr, const char* name, uint32_t maxLength, uint16_t flags,
                                    uint16_t unitSize) {
  DicomText copy = DicomText::copyOf(name);
  return copy ? append({{}, vr, std::move(copy), maxLength, flags, unitSize}) : nullptr;
}

uint16_t GetVrUnitSize(uint16_t vr) {
  const DicomVrEntry* entry = dicomVrTable().Find(vr);
  // The result is at least 1, even for an entry inserted with a size of 0, so a length can be
  // divided by it.
  return entry && entry->unitSize > 0 ? entry->unitSize : 1;
}

uint16_t vrFlags(uint16_t vr) {
  const DicomVrEntry* entry = dicomVrTable().Find(vr);
  return entry ? entry->flags : DCM_VR_BINARY;
}

uint8_t vrPadByte(uint16_t vr) {
  // UC and UR have no built-in row and would count as binary, so they are named here to be padded
  // as text. UI is text but is padded with a zero byte.
  const bool text = (vrFlags(vr) & DCM_VR_BINARY) == 0 || vr == VR_UC || vr == VR_UR;
  return text && vr != VR_UI ? ' ' : 0;
}

}  // namespace vexo
