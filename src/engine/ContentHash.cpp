#include "engine/ContentHash.h"

#include <xxhash.h>

namespace quillane {

THash128 HashBytes(const void* data, size_t length) {
  XXH128_hash_t h = XXH3_128bits(length == 0 ? "" : data, length);
  return {h.low64, h.high64};
}

}  // namespace quillane
