// "Disable self-scan": files that lie under one folder-list entry with that flag are never
// compared with each other, only with files elsewhere.
#pragma once

#include <vector>

#include "engine/FileRecord.h"
#include "engine/ScanResult.h"

namespace quillane {

// Whether the pair may be compared at all.
inline bool MayCompare(const FileRecord& a, const FileRecord& b) {
  return a.self_scan_entry == 0 || a.self_scan_entry != b.self_scan_entry;
}

// Groups records that are all alike to each other (an equivalence class), listed in the order
// the pairwise loop meets them, exactly as that loop would with AddPair: the first record pairs
// with every later one it may be compared with, and each record it may not be compared with
// then joins through the first of those.
void JoinLikePairwise(ScanResult& results, const std::vector<FileRecord*>& members,
                      float similarity);

}  // namespace quillane
