// Copies that free nothing: files whose bytes lie on the very disk blocks of another file's, as
// a clone (or a file system's own deduplication) leaves them.
#pragma once

#include <vector>

#include "engine/ScanResult.h"
#include "platform/Env.h"

namespace quillane {

// Whether two files' extents are the same blocks from start to end. False where either has
// none, or a run without a fixed place on the disk.
bool SameBlocks(const std::vector<FileExtent>& a, const std::vector<FileExtent>& b);
bool SameBlocks(ReadableFile& a, ReadableFile& b);

// Sets shares_blocks on each member of a group whose blocks are those of an earlier member of
// its group. Groups whose files the system cannot map are passed over; threads counts the
// caller.
void FindSharedBlocks(ScanResult& results, Env& env, unsigned threads);

}  // namespace quillane
