// LargeVector: a std::vector whose storage, from 512 KiB on, comes from AllocateLarge. For the
// arrays a scan keeps per file or per candidate, which run to megabytes on large trees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/LargeMemory.h"

namespace quillane {

template <typename T>
class LargeAllocator {
 public:
  using value_type = T;
  static constexpr size_t kLargeBytes = size_t{512} << 10;

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    return static_cast<T*>(bytes < kLargeBytes ? ::operator new(bytes) : AllocateLarge(bytes));
  }
  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < kLargeBytes)
      ::operator delete(p);
    else
      FreeLarge(p, bytes);
  }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace quillane
