// What the operations that turn bitmaps into frames pass among themselves.
#pragma once

#include <cstdint>

#include "dicom/base/codes.h"
#include "dicom/dataset/frame_options.h"

namespace vexo {

struct FrameRequest {
  uint32_t kind;
  uint32_t photometric;
  uint32_t bits;
  uint32_t quality;
  uint32_t flags;
  DicomRowCallback callback = nullptr;
  UserData user = 0;
  bool choosesSyntax = false;  // frames in other Pixel Data elements do not hold the transfer syntax fast
  bool sameFrames = false;     // they are only being recoded, so what describes their order stays true
};

// What an operation returns when a callback stopped it with `result`.
constexpr uint16_t stoppedWith(int32_t result) {
  const auto code = static_cast<uint16_t>(result);
  return code == DCM_SUCCESS ? DCM_OPERATION_FAILED : code;
}

}  // namespace vexo
