#include "engine/SharedBlocks.h"

#include <algorithm>

#include "engine/ParallelFor.h"

namespace quillane {

namespace {

// The runs with those that continue one another on the disk joined: two files on the same
// blocks may have them mapped in pieces of other lengths.
std::vector<FileExtent> Joined(const std::vector<FileExtent>& extents) {
  std::vector<FileExtent> runs;
  for (const FileExtent& e : extents) {
    if (!runs.empty()) {
      FileExtent& last = runs.back();
      if (last.physical != 0 && e.physical != 0 && last.logical + last.length == e.logical &&
          last.physical + last.length == e.physical) {
        last.length += e.length;
        continue;
      }
    }
    runs.push_back(e);
  }
  return runs;
}

}  // namespace

bool SameBlocks(const std::vector<FileExtent>& extents_a,
                const std::vector<FileExtent>& extents_b) {
  const std::vector<FileExtent> a = Joined(extents_a), b = Joined(extents_b);
  if (a.empty() || a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].physical == 0 || a[i].physical != b[i].physical || a[i].logical != b[i].logical ||
        a[i].length != b[i].length)
      return false;
  }
  return true;
}

bool SameBlocks(ReadableFile& a, ReadableFile& b) {
  std::vector<FileExtent> ea, eb;
  return a.Extents(ea) == 0 && b.Extents(eb) == 0 && SameBlocks(ea, eb);
}

void FindSharedBlocks(ScanResult& results, Env& env, unsigned threads) {
  ParallelFor pool(std::max(1u, threads));
  pool.Run(results.groups.size(), [&](size_t g, unsigned) {
    DuplicateGroup& group = *results.groups[g];
    std::vector<std::vector<FileExtent>> maps;  // of the members before, that share blocks
    for (FileRecord* r : group.items) {
      std::vector<FileExtent> extents;
      const int err = env.FileExtents(r->FullPath(), extents);
      if (err == ENOTSUP) return;  // a file system that keeps no map: none of them can share
      // A file none of whose blocks another file shares shares with no member either.
      if (err != 0 || std::none_of(extents.begin(), extents.end(),
                                   [](const FileExtent& e) { return e.shared; }))
        continue;
      r->shares_blocks = std::any_of(maps.begin(), maps.end(), [&](const auto& earlier) {
        return SameBlocks(earlier, extents);
      });
      if (!r->shares_blocks) maps.push_back(std::move(extents));
    }
  });
}

}  // namespace quillane
