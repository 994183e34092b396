// 128-bit content hashes (XXH3). A 32-bit hash would let two different files of one size pass as
// identical about once in four billion comparisons, a count that large same-size buckets reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quillane {

struct Hash128 {
  uint64_t low = 0;
  uint64_t high = 0;
  friend bool operator==(const Hash128&, const Hash128&) = default;
  friend bool operator<(const Hash128& a, const Hash128& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  }
};

// XXH3-128 of the bytes; no bytes (length 0) hash to a fixed value like any other input.
Hash128 HashBytes(const void* data, size_t length);
// XXH3-64 of the bytes, for keys that are no content.
uint64_t HashBytes64(const void* data, size_t length);

// The same hash over bytes fed in pieces: Digest gives HashBytes of all of them together.
class HashStream {
 public:
  HashStream();
  ~HashStream();
  HashStream(const HashStream&) = delete;
  HashStream& operator=(const HashStream&) = delete;
  void Reset();
  void Update(const void* data, size_t length);
  Hash128 Digest() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quillane
