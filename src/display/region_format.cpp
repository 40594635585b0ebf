#include "display/region_format.h"

#include <atomic>

namespace vexo {
namespace {

constinit std::atomic<uint32_t> registeredFormat = 0;

}  // namespace

uint32_t WINAPI dspRegisterClipboardFormat() {
  return registeredFormat = RegisterClipboardFormatA("VEXOSUITE 8.0 Region");
}

uint32_t regionClipboardFormat() {
  const uint32_t format = registeredFormat;
  return format != 0 ? format : dspRegisterClipboardFormat();
}

}  // namespace vexo
