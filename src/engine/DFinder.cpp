/*
 * Keeps the results of a scan: the file records, the groups of records found alike, and an index
 * of records by size. Files owns the records, while groups and the index hold plain pointers to
 * them, so a record has to leave both before it is destroyed. The index collects records as they
 * come and sorts them when first queried. Pairs found alike build the groups through AddPair;
 * totals, mark checks and sorting then work on those groups. AddPair alone can take a lock here,
 * so the other methods rely on no thread changing the data meanwhile.
 */
#include "engine/DFinder.h"

#include <algorithm>

#include "engine/ScanLog.h"

namespace quillane {

// ---- TSizeIndex ----

void TSizeIndex::Add(TDImage* record) {
  // Records that arrive in size order, equal sizes included, keep the index sorted; one smaller
  // than its predecessor leaves the sorting to the next query.
  if (!entries_.empty() && entries_.back()->Size > record->Size) sorted_ = false;
  entries_.push_back(record);
}

void TSizeIndex::Sort() {
  if (sorted_) return;
  // Stable, so that each size keeps the order in which its records were found.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const TDImage* a, const TDImage* b) { return a->Size < b->Size; });
  sorted_ = true;
}

std::span<TDImage* const> TSizeIndex::SortedEntries() {
  Sort();
  return entries_;
}

// Two binary searches bound the run of equal sizes; a size no record has gives an empty span. The
// span points into entries_, so adding or removing a record makes it invalid.
std::span<TDImage* const> TSizeIndex::Bucket(int64_t size) {
  Sort();
  auto lo = std::lower_bound(entries_.begin(), entries_.end(), size,
                             [](const TDImage* e, int64_t s) { return e->Size < s; });
  auto hi = std::upper_bound(lo, entries_.end(), size,
                             [](int64_t s, const TDImage* e) { return s < e->Size; });
  return {lo, hi};
}

void TSizeIndex::Remove(const TDImage* record) {
  // Reads record->Size, so the record must still exist and have the size it was sorted under. An
  // unsorted index is searched from end to end rather than sorted just for one removal.
  auto range = sorted_ ? Bucket(record->Size) : std::span<TDImage* const>(entries_);
  auto it = std::find(range.begin(), range.end(), record);
  if (it != range.end()) entries_.erase(entries_.begin() + (&*it - entries_.data()));
}

// Compares addresses and reads no record. doomedSorted must be in ascending pointer order for the
// binary search; erasing keeps the order of the rest, so sorted_ stays right.
void TSizeIndex::RemoveAll(const std::vector<const TDImage*>& doomedSorted) {
  std::erase_if(entries_, [&](const TDImage* e) {
    return std::binary_search(doomedSorted.begin(), doomedSorted.end(), e);
  });
}

void TSizeIndex::Clear() {
  entries_.clear();
  entries_.shrink_to_fit();
  sorted_ = true;
}

// ---- TDFinder ----

TDFinder::TDFinder() = default;
TDFinder::~TDFinder() = default;

void TDFinder::Reset(bool keepFolders) {
  if (!keepFolders) Folders.clear();
  ScannedRoots.clear();
  FollowedLinks.clear();
  // Groups and index let go of the records before Files destroys them.
  Groups.clear();
  SizeIndex.Clear();
  Files.clear();
  Files.shrink_to_fit();
}

// A record joining an existing group stores its similarity to its partner in this pair, which need
// not be the group's first record. If both already have a group, nothing changes. A caller passing
// lock as false must make sure that no other thread adds pairs meanwhile.
void TDFinder::AddPair(TDImage& a, TDImage& b, float similarity, bool lock) {
  std::unique_lock<std::mutex> guard(GroupLock, std::defer_lock);
  if (lock) guard.lock();
  if (b.Group != nullptr) {
    if (a.Group == nullptr) {
      a.Similarity = similarity;
      b.Group->Items.push_back(&a);
      a.Group = b.Group;
    }
  } else if (a.Group != nullptr) {
    b.Similarity = similarity;
    a.Group->Items.push_back(&b);
    b.Group = a.Group;
  } else {
    a.Similarity = 1.0f;
    b.Similarity = similarity;
    auto group = std::make_unique<TDGroup>();
    group->Items = {&a, &b};
    a.Group = b.Group = group.get();
    Groups.push_back(std::move(group));
    // Counted after the push, so numbers start at 1.
    Groups.back()->Number = static_cast<int32_t>(Groups.size());
  }
}

void TDFinder::RemoveFile(TDImage* record) {
  // The index goes first because it reads the record's size, and erasing from Files destroys the
  // record. Groups are not touched here.
  SizeIndex.Remove(record);
  auto it = std::find_if(Files.begin(), Files.end(),
                         [&](const std::unique_ptr<TDImage>& r) { return r.get() == record; });
  if (it != Files.end()) Files.erase(it);
}

bool TDFinder::AnyUserMarked() const {
  return std::any_of(Files.begin(), Files.end(),
                     [](const std::unique_ptr<TDImage>& r) { return r->State == 2; });
}

uint32_t TDFinder::GroupedFileCount() const {
  uint32_t n = 0;
  for (const auto& g : Groups)
    n += static_cast<uint32_t>(g->Count());
  return n;
}

TTotals TDFinder::GetTotals() const {
  TTotals t;
  for (const auto& g : Groups) {
    for (const TDImage* r : g->Items) {
      if (r->State != 0) {
        t.MarkedSize += r->Size;
        t.MarkedCount += 1;
      }
      t.TotalSize += r->Size;
    }
    t.TotalCount += static_cast<int64_t>(g->Count());
  }
  return t;
}

bool TDFinder::FolderHasFlag(std::string_view path, int32_t bit) const {
  // Paths compare exactly: POSIX file systems tell letter case apart.
  for (const TScanFolder& f : Folders) {
    // An empty path would be a prefix of every path. The trailing slash that AddFolder sees to
    // keeps "/a/b/" from matching "/a/bc/x".
    if ((f.Flags & bit) != 0 && !f.Path.empty() && path.substr(0, f.Path.size()) == f.Path)
      return true;
  }
  return false;
}

std::string TDFinder::FullyMarkedGroups() const {
  std::string out;
  for (const auto& g : Groups) {
    // all_of is true for an empty range, so a group without records would otherwise be listed as
    // fully marked.
    if (g->Count() == 0) continue;
    bool all = std::all_of(g->begin(), g->end(), [](const TDImage* r) { return r->State != 0; });
    if (!all) continue;
    if (!out.empty()) out += ',';
    out += std::to_string(g->Number);
  }
  return out;
}

namespace {

// The record comparer of a column: negative when a comes first (ascending).
int CompareRecords(int column, const TDImage& a, const TDImage& b, const std::string& keyA,
                   const std::string& keyB) {
  switch (column) {
    case 1:
    case 2:
      return keyA.compare(keyB);
    case 3:
      return a.Size < b.Size ? -1 : a.Size > b.Size ? 1 : 0;
    case 4:
    case 5:
    case 6: {
      int type = column == 4 ? dtCreated : column == 5 ? dtModified : dtAccessed;
      // Compared unsigned, since packed dates from 2044 on have the sign bit set and would
      // otherwise sort before 1980.
      auto x = static_cast<uint32_t>(a.DateOf(type)), y = static_cast<uint32_t>(b.DateOf(type));
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case 7: {
      double sa = a.Similarity == 0 ? 1.0 : a.Similarity,
             sb = b.Similarity == 0 ? 1.0 : b.Similarity;
      return static_cast<int>((sa - sb) * 100.0);  // truncated: within a point is equal
    }
    default:
      return 0;
  }
}

}  // namespace

// Columns 1 to 7 first sort the records inside each group, then the groups by their first record,
// so the second step depends on the first. Column 8 orders the groups by number and leaves their
// records alone. Descending flips the comparison instead of reversing the result, so ties keep
// their earlier order.
void TDFinder::SortGroups(int column, bool descending, TEnv& env) {
  SortDescending = descending;
  auto key = [&](const TDImage* r) {
    if (column == 1) return env.CollationKey(r->Name());
    if (column == 2) return env.CollationKey(r->Folder());
    return std::string();
  };
  auto ordered = [&](int c) { return descending ? c > 0 : c < 0; };
  if (column >= 1 && column <= 7) {
    for (const auto& g : Groups) {
      // Text keys are built once per record here, not again in each comparison.
      std::vector<std::pair<std::string, TDImage*>> keyed;
      for (TDImage* r : g->Items)
        keyed.emplace_back(key(r), r);
      std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
        return ordered(CompareRecords(column, *x.second, *y.second, x.first, y.first));
      });
      for (size_t i = 0; i < keyed.size(); ++i)
        g->Items[i] = keyed[i].second;
    }
  }
  if (column < 1 || column > 8) return;
  // Groups without records compare equal to all others; they go last so that the order stays a
  // strict one.
  auto firstEmpty = std::stable_partition(Groups.begin(), Groups.end(),
                                          [](const auto& g) { return g->Count() > 0; });
  std::vector<std::pair<std::string, std::unique_ptr<TDGroup>>> keyed;
  for (auto it = Groups.begin(); it != firstEmpty; ++it)
    keyed.emplace_back(column == 8 ? std::string() : key((*it)->Items[0]), std::move(*it));
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
    if (column == 8) {
      int c = x.second->Number < y.second->Number   ? -1
              : x.second->Number > y.second->Number ? 1
                                                    : 0;
      return ordered(c);
    }
    return ordered(
        CompareRecords(column, *x.second->Items[0], *y.second->Items[0], x.first, y.first));
  });
  // Moving the groups out left null pointers in these leading slots; they are refilled here, and
  // the empty groups behind them stay where they are.
  for (size_t i = 0; i < keyed.size(); ++i)
    Groups[i] = std::move(keyed[i].second);
}

int TDFinder::FindFolder(std::string_view path) const {
  for (size_t i = 0; i < Folders.size(); ++i)
    if (Folders[i].Path == path) return static_cast<int>(i);
  return -1;
}

// Adding a listed folder again only adds flags: 1 followed by 2 leaves 3, and no flag is ever
// cleared here.
int TDFinder::AddFolder(std::string_view path, int32_t flags) {
  std::string p = WithTrailingSlash(path);
  int i = FindFolder(p);
  if (i >= 0) {
    Folders[static_cast<size_t>(i)].Flags |= flags;
    return i;
  }
  Folders.push_back({p, flags});
  return static_cast<int>(Folders.size() - 1);
}

}  // namespace quillane
