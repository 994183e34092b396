// The content hash's long-input loop built for AVX2, chosen at run time where the processor has
// it (ContentHash.cpp). Nothing but xxHash's own inline functions is compiled here: a function
// shared with other files and built for AVX2 could end up called on a processor without it.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "engine/ContentHashWide.h"

namespace quillane::wide {

void Update128(void* state, const void* data, size_t length) {
  XXH3_128bits_update(static_cast<XXH3_state_t*>(state), data, length);
}

void Hash128(const void* data, size_t length, uint64_t& low, uint64_t& high) {
  XXH128_hash_t h = XXH3_128bits(data, length);
  low = h.low64;
  high = h.high64;
}

}  // namespace quillane::wide
