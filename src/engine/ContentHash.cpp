#include "engine/ContentHash.h"

// The hash functions are compiled into the program rather than called in the shared library:
// faster for small inputs, and one library fewer to load.
#define XXH_INLINE_ALL
#include <xxhash.h>

#ifdef QUILLANE_WIDE_HASH
#include "engine/ContentHashWide.h"
#endif

namespace quillane {

namespace {

#ifdef QUILLANE_WIDE_HASH
// Long inputs go through the AVX2 build where the processor (and its system) has AVX2: about
// twice as fast as the baseline build's SSE2 on blocks of files.
const bool kWide = __builtin_cpu_supports("avx2");
#else
constexpr bool kWide = false;
#endif
// Shorter inputs are not worth the call.
constexpr size_t kWideFrom = 1024;

}  // namespace

Hash128 HashBytes(const void* data, size_t length) {
#ifdef QUILLANE_WIDE_HASH
  if (kWide && length >= kWideFrom) {
    Hash128 h;
    wide::Hash128(data, length, h.low, h.high);
    return h;
  }
#endif
  XXH128_hash_t h = XXH3_128bits(length == 0 ? "" : data, length);
  return {h.low64, h.high64};
}

uint64_t HashBytes64(const void* data, size_t length) {
  return XXH3_64bits(length == 0 ? "" : data, length);
}

struct HashStream::State {
  XXH3_state_t state;
};

HashStream::HashStream() : state_(new State) {
  Reset();
}
HashStream::~HashStream() = default;

void HashStream::Reset() {
  XXH3_128bits_reset(&state_->state);
}

void HashStream::Update(const void* data, size_t length) {
#ifdef QUILLANE_WIDE_HASH
  if (kWide && length >= kWideFrom) {
    wide::Update128(&state_->state, data, length);
    return;
  }
#endif
  if (length > 0) XXH3_128bits_update(&state_->state, data, length);
}

Hash128 HashStream::Digest() const {
  XXH128_hash_t h = XXH3_128bits_digest(&state_->state);
  return {h.low64, h.high64};
}

}  // namespace quillane
