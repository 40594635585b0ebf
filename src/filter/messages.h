// The message boxes by which the filter reports to the user.
#pragma once

#include "platform/windows_types.h"

namespace vexo {

inline void showError(const char* text, const char* caption = "VEXO DICOM Writer Error") {
  MessageBoxA(nullptr, text, caption, MB_ICONEXCLAMATION | MB_TASKMODAL);
}

}  // namespace vexo
