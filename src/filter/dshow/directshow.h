// DirectShow's interfaces, identifiers and codes.
#pragma once

#include <ole2.h>
// These need the declarations above, and one another's in this order.
// clang-format off
#include <mmsystem.h>
#include <strmif.h>
#include <amvideo.h>
#include <control.h>
#include <evcode.h>
#include <uuids.h>
#include <vfwmsgs.h>
// clang-format on

namespace vexo {

// The media subtype that stands for a FourCC.
constexpr GUID fourCCSubtype(DWORD code) {
  return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

}  // namespace vexo
