#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/LargeMemory.h"
#include "platform/Sanitizers.h"

namespace quillane {
namespace {

// AddressSanitizer checks only what comes from the heap.
#if defined(MADV_HUGEPAGE) && !defined(QUILLANE_ADDRESS_SANITIZER)
constexpr bool kMapped = true;
#else
constexpr bool kMapped = false;
#endif

constexpr size_t kHugePage = size_t{2} << 20;

size_t Rounded(size_t bytes) {
  return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

}  // namespace

void* AllocateLarge(size_t bytes) {
  if constexpr (!kMapped) {
    return ::operator new(bytes);
  } else {
    // Mapped with a huge page to spare, then trimmed to start and end on huge page boundaries:
    // the kernel can only back aligned ranges with huge pages.
    const size_t size = Rounded(bytes);
    void* mapped =
        mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto first = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (first + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
    const uintptr_t end = start + size;
    const uintptr_t mapped_end = first + size + kHugePage;
    if (start != first) munmap(mapped, start - first);
    if (end != mapped_end) munmap(reinterpret_cast<void*>(end), mapped_end - end);
    // Only a hint: without huge pages the memory serves all the same.
    madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
  }
}

void FreeLarge(void* memory, size_t bytes) noexcept {
  if constexpr (!kMapped)
    ::operator delete(memory);
  else
    munmap(memory, Rounded(bytes));
}

}  // namespace quillane
