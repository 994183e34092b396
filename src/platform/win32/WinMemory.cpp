#include <new>

#include "platform/LargeMemory.h"

namespace quillane {

// Large pages on Windows need a privilege users do not have: the ordinary heap serves.
void* AllocateLarge(size_t bytes) {
  return ::operator new(bytes);
}

void FreeLarge(void* memory, size_t) noexcept {
  ::operator delete(memory);
}

}  // namespace quillane
