// The content hash is XXH3-128 whatever build of it the processor gets, and whether the bytes come
// at once or in pieces: hashes kept in the cache by one run are compared with those of the next.
#include "engine/ContentHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace quillane {
namespace {

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 31 + 7) % 251);
  return s;
}

TEST(ContentHashTest, KnownValuesAtOnceAndInPieces) {
  // Reference values from xxhsum -H2 (high half first).
  struct Case {
    size_t length;
    uint64_t high, low;
  };
  const Case cases[] = {{1, 0x495b62073ef70ca4, 0x4c5cca45d0f4811f},
                        {1024, 0xf53a1b1e9f1efedf, 0xe2898655db7bc9ee},
                        {300000, 0xe064c65f8982f7b5, 0xbd166ac77b8df711}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string data = Bytes(c.length);
    const Hash128 expected{c.low, c.high};
    EXPECT_EQ(HashBytes(data.data(), data.size()), expected);
    // Pieces on both sides of the length from which the long-input build takes over.
    for (size_t piece : {1u, 1023u, 1024u, 4096u, 262144u}) {
      HashStream stream;
      for (size_t at = 0; at < data.size(); at += piece)
        stream.Update(data.data() + at, std::min(piece, data.size() - at));
      EXPECT_EQ(stream.Digest(), expected) << "pieces of " << piece;
    }
  }
  HashStream stream;
  stream.Update("ignored", 7);
  stream.Reset();
  EXPECT_EQ(stream.Digest(), HashBytes("", 0));
}

}  // namespace
}  // namespace quillane
