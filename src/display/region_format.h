// The private clipboard format that carries a bitmap's region. For Windows only.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

// Gives the format's number, or 0 when Windows refuses it.
uint32_t WINAPI dspRegisterClipboardFormat();

// The same, but it registers only when that has not been done.
uint32_t regionClipboardFormat();

}  // namespace vexo
