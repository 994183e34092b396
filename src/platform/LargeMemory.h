// Memory for large arrays, taken from the system directly. On Linux it comes in whole huge pages
// where the system allows them, so that filling an array of many megabytes costs a few page
// faults instead of one for every 4 KiB (on some virtual machines a fault costs over 10 µs).
// Elsewhere, and in AddressSanitizer builds (so that its checks still cover these arrays), it is
// the ordinary heap.
#pragma once

#include <cstddef>

namespace quillane {

// bytes > 0. Throws std::bad_alloc when there is no memory.
void* AllocateLarge(size_t bytes);
// Gives back what AllocateLarge(bytes) returned, with the same bytes.
void FreeLarge(void* memory, size_t bytes) noexcept;

}  // namespace quillane
