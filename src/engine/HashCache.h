// HashCache: content hashes kept between scans, so that a rescan need not read a file that has
// not changed. The engine only asks and tells through this interface; persistence/ keeps the
// entries on disk.
//
// An entry belongs to one state of one file: its key holds a 128-bit digest of the device, inode,
// size, and the last write and change times to the nanosecond, so any change of the file (a
// rewrite within the same second and size changes the change time; a replacement changes the
// inode) leads to another key and the file is read again. The cache only speeds up finding
// groups: the file actions read the files themselves and never ask it.
//
// Threads: Find and Keep are called from the scan worker's thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/ContentHash.h"
#include "engine/LargeVector.h"
#include "platform/Env.h"

namespace quillane {

struct HashCacheKey {
  // Where the file is (CacheLocator): files of one folder tree lie near each other in the
  // cache, and a file's newer state replaces its older one.
  uint64_t locator = 0;
  uint64_t identity = 0;  // FileIdentity of the file's state
  uint64_t check = 0;     // a second, independent digest of the same state (CacheCheck)
  friend bool operator==(const HashCacheKey&, const HashCacheKey&) = default;
};

// Entries of the cache in a flat form, so that many of them cost few allocations: entry i's
// block hashes (of content blocks 0, 1, 2 ... as far as computed) are
// blocks[entries[i].first, entries[i].first + entries[i].count).
struct HashCacheBatch {
  struct Entry {
    HashCacheKey key;
    uint32_t first = 0;
    uint32_t count : 31 = 0;
    uint32_t has_fingerprint : 1 = 0;
    Hash128 fingerprint;  // the similar-content method's hash of the whole content
  };
  LargeVector<Entry> entries;
  LargeVector<Hash128> blocks;

  void Add(const HashCacheKey& key, std::span<const Hash128> block_hashes,
           const std::optional<Hash128>& fingerprint);
  std::span<const Hash128> BlocksOf(const Entry& entry) const {
    return {blocks.data() + entry.first, entry.count};
  }
  bool Empty() const { return entries.empty(); }
};

// What the cache knew of the keys of one Find, by key: key i's block hashes (of content blocks
// 0, 1, 2 ... as far as computed) are hashes[first, first + count) of spans[i], and its
// fingerprint follows them when has_fingerprint. A key the cache did not know has neither;
// spans is empty when it knew none. Eight bytes a key plus the hashes: a rescan asks for every
// candidate at once.
struct HashCacheHits {
  struct Span {
    uint32_t first = 0;
    uint32_t count : 31 = 0;
    uint32_t has_fingerprint : 1 = 0;
  };
  LargeVector<Span> spans;
  LargeVector<Hash128> hashes;

  std::span<const Hash128> BlocksOf(size_t key) const {
    if (key >= spans.size()) return {};
    return {hashes.data() + spans[key].first, spans[key].count};
  }
  std::optional<Hash128> FingerprintOf(size_t key) const {
    if (key >= spans.size() || !spans[key].has_fingerprint) return std::nullopt;
    return hashes[spans[key].first + spans[key].count];
  }
  bool Knows(size_t key) const {
    return key < spans.size() && (spans[key].count != 0 || spans[key].has_fingerprint);
  }
};

// The digest that, with FileIdentity, makes the cache key of a file's state; never 0.
uint64_t CacheCheck(const FileInfo& info);
// The file's place: its inode in the low 48 bits, a digest of its device above.
uint64_t CacheLocator(const FileInfo& info);

class HashCache {
 public:
  virtual ~HashCache() = default;
  // Replaces found with what the cache knows of each key.
  virtual void Find(std::span<const HashCacheKey> keys, HashCacheHits& found) = 0;
  // Keeps the entries, each replacing what was known under its key; may return before they are
  // on disk.
  virtual void Keep(HashCacheBatch batch) = 0;
  // Nothing more is coming for a while: what was kept may be written now rather than wait for
  // more. Returns at once.
  virtual void WriteNow() {}
};

}  // namespace quillane
