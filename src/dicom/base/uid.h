// The identity that this build writes into files, and new unique identifiers under its root.
#pragma once

#include <array>

namespace vexo {

// Build settings: VEXO_UID_ROOT, VEXO_IMPLEMENTATION_CLASS_UID and VEXO_IMPLEMENTATION_VERSION_NAME.
extern const char* const DCM_UID_ROOT;
extern const char* const DCM_IMPLEMENTATION_CLASS_UID;
extern const char* const DCM_IMPLEMENTATION_VERSION_NAME;

inline constexpr char DCM_APPLICATION_ENTITY_TITLE[] = "VEXOSUITE";

// A terminated UID of at most 64 characters.
using DicomUid = std::array<char, 65>;

// The root, ".0.1" and 40 digits. Any thread may call it, and no two calls on one machine give the same.
DicomUid dcmCreateUid();

}  // namespace vexo
