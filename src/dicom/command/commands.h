// The commands of the message service (DICOM Part 7), and the elements of each.
#pragma once

#include <cstdint>
#include <span>

namespace vexo {

inline constexpr uint16_t DCM_COMMAND_C_STORE = 0x0001;
inline constexpr uint16_t DCM_COMMAND_C_GET = 0x0010;
inline constexpr uint16_t DCM_COMMAND_C_FIND = 0x0020;
inline constexpr uint16_t DCM_COMMAND_C_MOVE = 0x0021;
inline constexpr uint16_t DCM_COMMAND_C_ECHO = 0x0030;
inline constexpr uint16_t DCM_COMMAND_N_EVENT_REPORT = 0x0100;
inline constexpr uint16_t DCM_COMMAND_N_GET = 0x0110;
inline constexpr uint16_t DCM_COMMAND_N_SET = 0x0120;
inline constexpr uint16_t DCM_COMMAND_N_ACTION = 0x0130;
inline constexpr uint16_t DCM_COMMAND_N_CREATE = 0x0140;
inline constexpr uint16_t DCM_COMMAND_N_DELETE = 0x0150;
inline constexpr uint16_t DCM_COMMAND_C_CANCEL = 0x0FFF;

// Set in the command field of a response.
inline constexpr uint16_t DCM_COMMAND_RESPONSE = 0x8000;

// Its name, VR and multiplicity are the dictionary's.
struct DicomCommandElement {
  uint32_t tag;
  char usage;  // 'M'andatory, 'U'ser option or 'C'onditional; a space for the two that every command has
};

struct DicomCommand {
  uint16_t field;
  const char* name;
  std::span<const DicomCommandElement> elements;
};

// Null for an unknown command field.
const DicomCommand* findCommand(uint16_t field);

}  // namespace vexo
