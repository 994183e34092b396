// 128-bit content hashes (XXH3). A 32-bit hash would let two different files of one size pass as
// identical about once in four billion comparisons, a count that large same-size buckets reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quillane {

struct THash128 {
  uint64_t low = 0;
  uint64_t high = 0;
  friend bool operator==(const THash128&, const THash128&) = default;
  friend bool operator<(const THash128& a, const THash128& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  }
};

// XXH3-128 of the bytes; no bytes (length 0) hash to a fixed value like any other input.
THash128 HashBytes(const void* data, size_t length);
// XXH3-64 of the bytes, for keys that are no content.
uint64_t HashBytes64(const void* data, size_t length);

// The same hash over bytes fed in pieces: Digest gives HashBytes of all of them together.
class THashStream {
 public:
  THashStream();
  ~THashStream();
  THashStream(const THashStream&) = delete;
  THashStream& operator=(const THashStream&) = delete;
  void Reset();
  void Update(const void* data, size_t length);
  THash128 Digest() const;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace quillane
