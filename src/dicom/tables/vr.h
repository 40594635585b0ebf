// Value representations: their codes, and what DICOM Part 5 fixes about their encoding.
#pragma once

#include <cstdint>

namespace vexo {

constexpr uint16_t vrCode(const char (&letters)[3]) { return static_cast<uint16_t>(letters[0] << 8 | letters[1]); }

inline constexpr uint16_t VR_NONE = 0;               // on insertion: the dictionary's
inline constexpr uint16_t VR_UNDETERMINED = 0xFFFF;  // in a header read with implicit VR

inline constexpr uint16_t VR_AE = vrCode("AE");
inline constexpr uint16_t VR_AS = vrCode("AS");
inline constexpr uint16_t VR_AT = vrCode("AT");
inline constexpr uint16_t VR_CS = vrCode("CS");
inline constexpr uint16_t VR_DA = vrCode("DA");
inline constexpr uint16_t VR_DS = vrCode("DS");
inline constexpr uint16_t VR_DT = vrCode("DT");
inline constexpr uint16_t VR_FD = vrCode("FD");
inline constexpr uint16_t VR_FL = vrCode("FL");
inline constexpr uint16_t VR_IS = vrCode("IS");
inline constexpr uint16_t VR_LO = vrCode("LO");
inline constexpr uint16_t VR_LT = vrCode("LT");
inline constexpr uint16_t VR_OB = vrCode("OB");
inline constexpr uint16_t VR_OF = vrCode("OF");
inline constexpr uint16_t VR_OW = vrCode("OW");
inline constexpr uint16_t VR_PN = vrCode("PN");
inline constexpr uint16_t VR_SH = vrCode("SH");
inline constexpr uint16_t VR_SL = vrCode("SL");
inline constexpr uint16_t VR_SQ = vrCode("SQ");
inline constexpr uint16_t VR_SS = vrCode("SS");
inline constexpr uint16_t VR_ST = vrCode("ST");
inline constexpr uint16_t VR_TM = vrCode("TM");
inline constexpr uint16_t VR_UI = vrCode("UI");
inline constexpr uint16_t VR_UL = vrCode("UL");
inline constexpr uint16_t VR_UN = vrCode("UN");
inline constexpr uint16_t VR_US = vrCode("US");
inline constexpr uint16_t VR_UT = vrCode("UT");

// Later additions to the standard. They are loaded and saved, but have no row in the VR table and no typed access.
inline constexpr uint16_t VR_OD = vrCode("OD");
inline constexpr uint16_t VR_OL = vrCode("OL");
inline constexpr uint16_t VR_OV = vrCode("OV");
inline constexpr uint16_t VR_SV = vrCode("SV");
inline constexpr uint16_t VR_UC = vrCode("UC");
inline constexpr uint16_t VR_UR = vrCode("UR");
inline constexpr uint16_t VR_UV = vrCode("UV");

// Whether an explicit header has a 32-bit length.
constexpr bool hasLongHeader(uint16_t vr) {
  return vr == VR_OB || vr == VR_OW || vr == VR_OF || vr == VR_SQ || vr == VR_UT || vr == VR_UN || vr == VR_OD ||
         vr == VR_OL || vr == VR_OV || vr == VR_SV || vr == VR_UC || vr == VR_UR || vr == VR_UV;
}

// The size of the units that change with the byte order.
constexpr uint8_t vrSwapUnit(uint16_t vr) {
  if (vr == VR_AT || vr == VR_OW || vr == VR_SS || vr == VR_US) return 2;
  if (vr == VR_FL || vr == VR_OF || vr == VR_OL || vr == VR_SL || vr == VR_UL) return 4;
  return vr == VR_FD || vr == VR_OD || vr == VR_OV || vr == VR_SV || vr == VR_UV ? 8 : 1;
}

}  // namespace vexo
