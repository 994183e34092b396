#include "engine/RecordMemory.h"

#include <array>
#include <new>
#include <vector>

#include "engine/Mutex.h"
#include "platform/LargeMemory.h"
#include "platform/Sanitizers.h"

// Built with AddressSanitizer, records come from the general allocator, so that a use after
// release is caught.
#ifdef QUILLANE_ADDRESS_SANITIZER
#define QUILLANE_RECORDS_FROM_MALLOC 1
#endif

namespace quillane {

#ifndef QUILLANE_RECORDS_FROM_MALLOC
namespace {

// The first slabs are small and from the heap, so that a small scan takes only the memory it
// needs; once they hold 2 MiB, slabs come from AllocateLarge, a huge page each.
constexpr size_t kSmallSlabBytes = size_t{256} << 10;
constexpr size_t kLargeSlabBytes = size_t{2} << 20;
constexpr size_t kSizes = RecordMemory::kLargestSlot / RecordMemory::kStep + 1;

struct FreeSlot {
  FreeSlot* next;
};

class Slabs {
 public:
  void* Allocate(size_t bytes) {
    MutexLock guard(&lock_);
    FreeSlot*& head = free_[bytes / RecordMemory::kStep];
    if (head != nullptr) {
      FreeSlot* slot = head;
      head = slot->next;
      return slot;
    }
    if (static_cast<size_t>(end_ - next_) < bytes) {
      // The rest of the slab is left unused (less than one record).
      slabs_.reserve(slabs_.size() + 1);
      const bool large = slab_bytes_ >= kLargeSlabBytes;
      const size_t size = large ? kLargeSlabBytes : kSmallSlabBytes;
      next_ = static_cast<char*>(large ? AllocateLarge(size) : ::operator new(size));
      slabs_.push_back(next_);
      slab_bytes_ += size;
      end_ = next_ + size;
    }
    void* slot = next_;
    next_ += bytes;
    return slot;
  }

  void Release(void* slot, size_t bytes) {
    MutexLock guard(&lock_);
    FreeSlot*& head = free_[bytes / RecordMemory::kStep];
    head = new (slot) FreeSlot{head};
  }

 private:
  Mutex lock_;
  std::array<FreeSlot*, kSizes> free_ GUARDED_BY(lock_){};
  char* next_ GUARDED_BY(lock_) = nullptr;
  char* end_ GUARDED_BY(lock_) = nullptr;
  std::vector<char*> slabs_ GUARDED_BY(lock_);  // kept reachable, never released
  size_t slab_bytes_ GUARDED_BY(lock_) = 0;
};

// Never destroyed: records may be released by other objects' destructors at exit.
Slabs& TheSlabs() {
  static Slabs* slabs = new Slabs;
  return *slabs;
}

}  // namespace
#endif

void* RecordMemory::Allocate(size_t bytes) {
#ifndef QUILLANE_RECORDS_FROM_MALLOC
  if (bytes <= kLargestSlot) return TheSlabs().Allocate(bytes);
#endif
  return ::operator new(bytes);
}

void RecordMemory::Release(void* slot, [[maybe_unused]] size_t bytes) noexcept {
  if (slot == nullptr) return;
#ifndef QUILLANE_RECORDS_FROM_MALLOC
  if (bytes <= kLargestSlot) {
    TheSlabs().Release(slot, bytes);
    return;
  }
#endif
  ::operator delete(slot);
}

}  // namespace quillane
