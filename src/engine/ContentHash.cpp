#include "engine/ContentHash.h"

// The hash functions are compiled into the program rather than called in the shared library:
// faster for small inputs, and one library fewer to load.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace quillane {

Hash128 HashBytes(const void* data, size_t length) {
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
  if (length > 0) XXH3_128bits_update(&state_->state, data, length);
}

Hash128 HashStream::Digest() const {
  XXH128_hash_t h = XXH3_128bits_digest(&state_->state);
  return {h.low64, h.high64};
}

}  // namespace quillane
