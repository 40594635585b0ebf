/*
 * Looks up the load and save functions of two codecs among the main module's exports and shares
 * them through counted bindings. The first bind finds the pair and the last unbind clears it, all
 * under one lock. boundBufferCodec returns a copy, with null functions while nothing is bound, so
 * users bind first.
 */
#include "kernel/storage/buffer_codecs.h"

#include <mutex>

#include "platform/module.h"
#include "platform/result.h"
#include "platform/thread.h"

namespace vexo {
namespace {

struct Binding {
  const char* loadName;
  const char* saveName;
  int32_t missing;
  BufferCodec codec = {};
  uint32_t uses = 0;
};

constinit platform::SpinLock bindingLock;
// Indexed by codec number, so the order must follow BufferCodecKind.
constinit Binding bindings[] = {
    {"_fltLoadBufferCMP@36", "_fltSaveBufferCMP@36", ERR_CMP_CODEC_MISSING},
    {"_fltLoadBufferFAX@36", "_fltSaveBufferFAX@36", ERR_FAX_CODEC_MISSING},
};

}  // namespace

int32_t WINAPI imgBindBufferCodec(uint32_t codec) {
  if (codec > BUFFER_CODEC_FAX) return ERR_INVALID_PARAMETER;
  const std::lock_guard lock(bindingLock);
  Binding& binding = bindings[codec];
  if (binding.uses == 0) {
    HMODULE host = platform::mainModule();
    const BufferCodec found{platform::findExportAs<decltype(BufferCodec::load)>(host, binding.loadName),
                            platform::findExportAs<decltype(BufferCodec::save)>(host, binding.saveName)};
    // Both functions are required. On failure the count stays 0, so the next bind searches again.
    if (!found.load || !found.save) return binding.missing;
    binding.codec = found;
  }
  ++binding.uses;
  return SUCCESS;
}

void WINAPI imgUnbindBufferCodec(uint32_t codec) {
  if (codec > BUFFER_CODEC_FAX) return;
  const std::lock_guard lock(bindingLock);
  Binding& binding = bindings[codec];
  // An unbind without a matching bind is ignored, which keeps the count from wrapping.
  if (binding.uses > 0 && --binding.uses == 0) binding.codec = {};
}

BufferCodec boundBufferCodec(BufferCodecKind codec) {
  const std::lock_guard lock(bindingLock);
  return bindings[codec].codec;
}

}  // namespace vexo
