// The content hash for long inputs, built for AVX2; only for ContentHash.cpp, which calls it only
// where the processor has AVX2. The results equal those of the plain build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillane::wide {

// XXH3_128bits_update on an XXH3_state_t.
void Update128(void* state, const void* data, size_t length);
// XXH3_128bits of data (length > 0).
void Hash128(const void* data, size_t length, uint64_t& low, uint64_t& high);

}  // namespace quillane::wide
