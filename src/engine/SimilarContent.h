// "Similar Files (slower)": groups files whose contents are alike to at least "Similarity" percent.
//
// The similarity of two files is 1 - (bytes that differ) / (size of the smaller file), where the
// bytes that differ are counted the way the bsdiff 4 delta algorithm would write them: block by
// block (32 KiB), a suffix array of the older block, the longest matches found with a binary
// search over it, and its scan loop deciding which bytes are copied with a difference and which
// are extra. Files of one size whose whole contents hash alike (128-bit XXH3) are identical.
//
// Pairs are compared on the comparison worker pool, but their results join groups in the order
// the pairs were chosen, so the result does not depend on the number of workers or their timing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "engine/ArrayPool.h"
#include "engine/CompareMethods.h"
#include "engine/ContentHash.h"
#include "platform/Env.h"

namespace quillane {

constexpr size_t kDiffBlockLength = 32768;
constexpr size_t kFingerprintChunk = 262144;

// What a comparison needs of one file, copied from its record so that a comparison never
// touches a record (it may outlive the scan when it is given up).
struct SimilarFile {
  std::string path;
  int64_t size = 0;
  std::optional<Hash128> fingerprint;
};

// The pools of one similar-content scan.
struct SimilarPools {
  std::shared_ptr<ByteArrayPool> blocks;  // 1 MiB buffers, for fingerprints
  std::shared_ptr<ByteArrayPool> bytes;   // 32769-byte buffers, two per comparison
  std::shared_ptr<IntArrayPool> ints;     // 32769-integer arrays, four per comparison
};

// The 128-bit hash of the whole content, read in 256 KiB pieces. 0 or errno; ECANCELED when
// stop was requested before the end.
int ContentFingerprint(Env& env, const std::string& path, ByteArrayPool& blocks,
                       Hash128& fingerprint, const std::stop_token& stop = {});

// The suffix array of text[0, length) with the empty suffix (index length) first: suffixes gets
// length + 1 positions in lexicographic order of their suffixes, bytes compared as unsigned.
// rank, work and counts are scratch arrays of at least length + 1 (counts: at least 257).
void SuffixArray(const uint8_t* text, int32_t length, int32_t* suffixes, int32_t* rank,
                 int32_t* work, int32_t* counts);

// Counts, for one pair of blocks, the bytes bsdiff 4 would write when turning old_block into
// new_block: those copied with a non-zero difference, and the non-zero extra bytes. arrays are
// four integer arrays of at least max(old_length + 1, 257) entries (the suffix array and its
// scratch space). Stops early, returning true, as soon as count / min_size exceeds limit.
bool CountBlockDifference(const uint8_t* old_block, int32_t old_length, const uint8_t* new_block,
                          int32_t new_length, int32_t* const arrays[4], int64_t& count,
                          int64_t min_size, double limit);

struct SimilarityResult {
  bool ok = false;  // false: a file could not be read, a pool was empty or stop was requested
  float value = 0;                    // 0 .. 1
  bool computed[2] = {false, false};  // fingerprints computed here, to be kept in the records
};

// The similarity of a and b; threshold (a fraction) lets clearly different files stop early,
// giving 0. Fingerprints are computed into a and b when their sizes are equal. A comparison
// under way when stop is requested ends at its next block without a result.
SimilarityResult SimilarityTo(Env& env, SimilarFile& a, SimilarFile& b, SimilarPools& pools,
                              double threshold, const std::stop_token& stop = {});

void CompareSimilarContent(ScanContext& context);

}  // namespace quillane
