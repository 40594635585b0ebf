// The toolkit's two allocators: the heap for private work blocks, and global memory for blocks that are handed on.
// Every allocation reports failure as null, a failed resize keeps the old block, and freeing null is harmless.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/guard.h"
#include "platform/windows_types.h"

namespace vexo {

void* WINAPI imgAllocMemory(size_t size);
void* WINAPI imgAllocZeroed(size_t count, size_t size);
void* WINAPI imgReallocMemory(void* block, size_t size);
void WINAPI imgFreeMemory(void* block);

// Global blocks are known by address. Resizing and freeing also accept the locked address of a movable block.
void* WINAPI imgGlobalAlloc(size_t size);
void* WINAPI imgGlobalAllocLocked(size_t size, BOOL zeroInit);
void* WINAPI imgGlobalRealloc(void* block, size_t size);
void* WINAPI imgGlobalReallocZeroed(void* block, size_t size);
int32_t WINAPI imgGlobalFree(void* block);  // always 0

template <class Element>
using GlobalPtr = Owned<Element*, imgGlobalFree>;

// The same, for callers that name the place of each call. The tag and the line are not used.
void* WINAPI imgAllocMemoryTagged(size_t size, UserData tag, uint32_t line);
void* WINAPI imgAllocZeroedTagged(size_t count, size_t size, UserData tag, uint32_t line);
void* WINAPI imgReallocMemoryTagged(void* block, size_t size, UserData tag, uint32_t line);
void WINAPI imgFreeMemoryTagged(void* block, UserData tag, uint32_t line);
void* WINAPI imgGlobalAllocTagged(size_t size, UserData tag, uint32_t line);
void* WINAPI imgGlobalAllocLockedTagged(size_t size, BOOL zeroInit, UserData tag, uint32_t line);
void* WINAPI imgGlobalReallocTagged(void* block, size_t size, UserData tag, uint32_t line);
void* WINAPI imgGlobalReallocZeroedTagged(void* block, size_t size, UserData tag, uint32_t line);
int32_t WINAPI imgGlobalFreeTagged(void* block, UserData tag, uint32_t line);
void WINAPI imgMemoryDiagnostics(uint32_t request);

// Cuts the next token out of a text, in place. A null text goes on with the calling thread's last one.
char* WINAPI imgTokenize(char* text, const char* delimiters);

}  // namespace vexo
