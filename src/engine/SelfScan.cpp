#include "engine/SelfScan.h"

namespace quillane {

void JoinLikePairwise(ScanResult& results, const std::vector<FileRecord*>& members,
                      float similarity) {
  if (members.size() < 2) return;
  FileRecord& first = *members[0];
  FileRecord* partner = nullptr;  // the first record that may be compared with the first
  for (size_t i = 1; i < members.size(); ++i) {
    if (!MayCompare(first, *members[i])) continue;
    if (partner == nullptr) partner = members[i];
    results.AddPair(first, *members[i], similarity, false);
  }
  if (partner == nullptr) return;  // all under one self-scan folder: no pair at all
  for (size_t i = 1; i < members.size(); ++i)
    if (!MayCompare(first, *members[i])) results.AddPair(*members[i], *partner, similarity, false);
}

}  // namespace quillane
