// Memory for file records. A scan holds a record per file, a million or more, each a fixed part
// and its name: the general allocator would add a header and round each block up to 16 bytes.
// Here slots come in steps of 8 bytes, cut one after the other from large slabs, and a released
// slot waits in the free list of its size for the next record of that size. Slabs are kept for
// the life of the program (the next scan reuses them).
//
// Built with AddressSanitizer, every slot comes from the general allocator instead, so that a
// record used after its release is caught.
//
// Threads: Allocate and Release may be called from any thread.
#pragma once

#include <cstddef>

namespace quillane {

class RecordMemory {
 public:
  // Slots larger than this come from the general allocator.
  static constexpr size_t kLargestSlot = 512;
  static constexpr size_t kStep = 8;

  // bytes: a multiple of kStep. Throws std::bad_alloc when memory runs out.
  static void* Allocate(size_t bytes);
  // bytes: as given to Allocate.
  static void Release(void* slot, size_t bytes) noexcept;
};

}  // namespace quillane
