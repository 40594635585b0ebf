#include "kernel/base/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/global_memory.h"

namespace vexo {
namespace {

using platform::Fill;

void* resizeOrAllocate(void* block, size_t size, Fill fill) {
  return block ? platform::resizeGlobal(block, size, fill) : platform::allocateGlobal(size, fill);
}

}  // namespace

void* WINAPI imgAllocMemory(size_t size) { return std::malloc(size); }

void* WINAPI imgAllocZeroed(size_t count, size_t size) {
  return size != 0 && count > SIZE_MAX / size ? nullptr : std::calloc(count, size);
}

// Asked for no bytes, realloc would free the block and give null, which callers take for "still valid".
void* WINAPI imgReallocMemory(void* block, size_t size) { return std::realloc(block, std::max<size_t>(size, 1)); }

void WINAPI imgFreeMemory(void* block) { std::free(block); }

void* WINAPI imgGlobalAlloc(size_t size) { return platform::allocateGlobal(size, Fill::none); }

void* WINAPI imgGlobalAllocLocked(size_t size, BOOL zeroInit) {
  return platform::allocateGlobal(size, zeroInit ? Fill::zero : Fill::none);
}

void* WINAPI imgGlobalRealloc(void* block, size_t size) { return resizeOrAllocate(block, size, Fill::none); }

void* WINAPI imgGlobalReallocZeroed(void* block, size_t size) { return resizeOrAllocate(block, size, Fill::zero); }

int32_t WINAPI imgGlobalFree(void* block) {
  platform::freeGlobal(block);
  return 0;
}

void* WINAPI imgAllocMemoryTagged(size_t size, UserData, uint32_t) { return imgAllocMemory(size); }

void* WINAPI imgAllocZeroedTagged(size_t count, size_t size, UserData, uint32_t) { return imgAllocZeroed(count, size); }

void* WINAPI imgReallocMemoryTagged(void* block, size_t size, UserData, uint32_t) {
  return imgReallocMemory(block, size);
}

void WINAPI imgFreeMemoryTagged(void* block, UserData, uint32_t) { imgFreeMemory(block); }

void* WINAPI imgGlobalAllocTagged(size_t size, UserData, uint32_t) { return imgGlobalAlloc(size); }

void* WINAPI imgGlobalAllocLockedTagged(size_t size, BOOL zeroInit, UserData, uint32_t) {
  return imgGlobalAllocLocked(size, zeroInit);
}

void* WINAPI imgGlobalReallocTagged(void* block, size_t size, UserData, uint32_t) {
  return imgGlobalRealloc(block, size);
}

void* WINAPI imgGlobalReallocZeroedTagged(void* block, size_t size, UserData, uint32_t) {
  return imgGlobalReallocZeroed(block, size);
}

int32_t WINAPI imgGlobalFreeTagged(void* block, UserData, uint32_t) { return imgGlobalFree(block); }

void WINAPI imgMemoryDiagnostics(uint32_t) {}

char* WINAPI imgTokenize(char* text, const char* delimiters) {
  thread_local char* rest = nullptr;
  if (text) rest = text;
  if (!rest || !delimiters) return nullptr;
  char* token = rest + std::strspn(rest, delimiters);
  char* end = token + std::strcspn(token, delimiters);
  rest = *end != '\0' ? end + 1 : nullptr;
  *end = '\0';
  return token != end ? token : nullptr;
}

}  // namespace vexo
