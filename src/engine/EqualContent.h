// "100% Equal Files (faster)": groups files whose content is identical.
//
// Content is compared block by block through 128-bit hashes: block 0 covers the first 32 KiB,
// block k >= 1 the 1 MiB from 32 KiB + (k - 1) MiB; the last block may be shorter. Files are
// bucketed by size, then split by the hash of block 0, then block after block only while a class
// still holds two or more files, so each needed block of a file is read once and a file whose
// size no other file has is never opened. The groups, their order, their numbers and the order of
// files inside them are those of the plain pairwise procedure (every file compared with every
// later-found file of its size through SameContent, pairs joined with AddPair).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ArrayPool.h"
#include "engine/CompareMethods.h"
#include "engine/FileRecord.h"
#include "platform/Env.h"

namespace quillane {

constexpr size_t kFirstBlockLength = 32768;
constexpr size_t kBlockLength = 1048576;
// Blocks are read in pieces of this size into the front of a pooled buffer and hashed as they
// come: the pages of memory touched stay few, and each piece is hashed while in the cache.
constexpr size_t kReadPiece = 262144;

inline int64_t BlockStart(size_t k) {
  return k == 0 ? 0 : static_cast<int64_t>(kFirstBlockLength + (k - 1) * kBlockLength);
}
inline size_t BlockLength(size_t k) {
  return k == 0 ? kFirstBlockLength : kBlockLength;
}
// Number of blocks of a file of this size.
inline size_t BlockCount(int64_t size) {
  if (size <= 0) return 0;
  if (size <= static_cast<int64_t>(kFirstBlockLength)) return 1;
  return 1 + static_cast<size_t>((size - static_cast<int64_t>(kFirstBlockLength) +
                                  static_cast<int64_t>(kBlockLength) - 1) /
                                 static_cast<int64_t>(kBlockLength));
}

// Reads block k of an open file of the recorded size through buffer (at least kReadPiece bytes)
// and hashes it. A file that shrank since the scan is hashed as read; one that grew fails with
// ESTALE, so that a file changed since the scan joins no group. Returns 0 or errno.
int HashBlock(ReadableFile& file, int64_t recorded_size, size_t k, uint8_t* buffer,
              HashStream& stream, Hash128& hash);

// Makes sure hashes (the record's block hashes as far as computed) holds the hash of block k;
// false when the block does not exist or cannot be read.
bool EnsureBlockHash(Env& env, const FileRecord& record, std::vector<Hash128>& hashes,
                     ByteArrayPool& pool, size_t k);

// True when both records have the same size and every block hash agrees (each record's hashes
// as far as computed are given with it, and grown as needed). Empty files are equal.
bool SameContent(Env& env, const FileRecord& a, std::vector<Hash128>& a_hashes, const FileRecord& b,
                 std::vector<Hash128>& b_hashes, ByteArrayPool& pool);

// The method's two phases for the scan worker.
void PreprocessEqualContent(ScanContext& context);
void CompareEqualContent(ScanContext& context);

}  // namespace quillane
