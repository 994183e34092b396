/*
 * Keeps the outcome of a scan consistent while it is filled, thinned out, counted and ordered.
 * ScanWorker empties it with Reset, appends each found record to files and, for the equal-content
 * method, to size_index; pairs found equal or similar then enter groups through AddPair, and
 * records left without a group are dropped. files owns the records and groups owns the groups,
 * while the index, a group's items and a record's group field are plain pointers between them, so
 * a removal has to be carried through to whoever still points there. The sorting functions move
 * pointers only; totals are computed anew on each call.
 */
#include "engine/ScanResult.h"

#include <algorithm>

#include "engine/PathOps.h"
#include "engine/ScanLog.h"

namespace quillane {

// ---- SizeIndex ----

void SizeIndex::Add(FileRecord* record) {
  // Records that arrive in ascending size keep the list sorted, so the later Sort costs nothing.
  // One smaller than its predecessor clears the flag until the next Sort or Clear.
  if (!entries_.empty() && entries_.back()->size > record->size) sorted_ = false;
  entries_.push_back(record);
}

void SizeIndex::Sort() {
  if (sorted_) return;
  // Stable, so that each size keeps the order in which its records were found.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const FileRecord* a, const FileRecord* b) { return a->size < b->size; });
  sorted_ = true;
}

std::span<FileRecord* const> SizeIndex::SortedEntries() {
  Sort();
  return entries_;
}

// With sizes 10, 20, 20, 30, Bucket(20) spans positions 1 and 2, and Bucket(25) is empty. The span
// looks straight into entries_, so it holds only until the index next changes. The first lookup
// after an unordered Add reorders the list; threads may look up side by side only once that has
// happened.
std::span<FileRecord* const> SizeIndex::Bucket(int64_t size) {
  Sort();
  auto lo = std::lower_bound(entries_.begin(), entries_.end(), size,
                             [](const FileRecord* e, int64_t s) { return e->size < s; });
  auto hi = std::upper_bound(lo, entries_.end(), size,
                             [](int64_t s, const FileRecord* e) { return s < e->size; });
  return {lo, hi};
}

// In a sorted list only the bucket of the record's size is searched, so the record must still be
// alive and its size unchanged since Add. An unsorted list is searched whole, which spares a sort
// while the index is still being filled.
void SizeIndex::Remove(const FileRecord* record) {
  auto range = sorted_ ? Bucket(record->size) : std::span<FileRecord* const>(entries_);
  auto it = std::find(range.begin(), range.end(), record);
  // The search may have run over a bucket that starts in the middle of the list, so the position
  // is worked out from the element's address. Erasing keeps the order, and sorted_ stays true to
  // it.
  if (it != range.end()) entries_.erase(entries_.begin() + (&*it - entries_.data()));
}

void SizeIndex::Clear() {
  entries_.clear();
  entries_.shrink_to_fit();
  sorted_ = true;
}

// ---- ScanResult ----

ScanResult::ScanResult() = default;
ScanResult::~ScanResult() = default;

// The scan log and sort_descending are left as they are. The index is emptied before files because
// its pointers lead to records that files destroys.
void ScanResult::Reset(bool keep_folders) {
  if (!keep_folders) folders.clear();
  scanned_roots.clear();
  followed_links.clear();
  unreadable_files.clear();
  groups.clear();
  size_index.Clear();
  files.clear();
  files.shrink_to_fit();
}

// With no groups yet, the pair (A, B) creates group 1 with A at 1.0 and B at the given similarity;
// (A, C) then adds C to it. When both records already have a group nothing changes, even if the
// groups differ: groups are never merged here. Without lock, the caller must be the only one
// changing groups.
void ScanResult::AddPair(FileRecord& a, FileRecord& b, float similarity, bool lock) {
  std::unique_lock<std::mutex> guard(group_lock, std::defer_lock);
  if (lock) guard.lock();
  if (b.group != nullptr) {
    if (a.group == nullptr) {
      a.similarity = similarity;
      b.group->items.push_back(&a);
      a.group = b.group;
    }
  } else if (a.group != nullptr) {
    b.similarity = similarity;
    a.group->items.push_back(&b);
    b.group = a.group;
  } else {
    a.similarity = 1.0f;
    b.similarity = similarity;
    auto group = std::make_unique<DuplicateGroup>();
    group->items = {&a, &b};
    a.group = b.group = group.get();
    groups.push_back(std::move(group));
    // Taken after the push, so numbering starts at 1; SortRecords uses 0 for a record without a
    // group.
    groups.back()->number = static_cast<int32_t>(groups.size());
  }
}

// The index goes first because its search reads the record's size; the erase from files then
// destroys the record. Each call searches files from the start, so RemoveFiles suits larger
// numbers.
void ScanResult::RemoveFile(FileRecord* record) {
  size_index.Remove(record);
  auto it = std::find_if(files.begin(), files.end(),
                         [&](const std::unique_ptr<FileRecord>& r) { return r.get() == record; });
  if (it != files.end()) files.erase(it);
}

bool ScanResult::AnyUserMarked() const {
  return std::any_of(files.begin(), files.end(),
                     [](const std::unique_ptr<FileRecord>& r) { return r->mark == Mark::ByUser; });
}

uint32_t ScanResult::GroupedFileCount() const {
  uint32_t n = 0;
  for (const auto& g : groups)
    n += static_cast<uint32_t>(g->Count());
  return n;
}

Totals ScanResult::GetTotals() const {
  Totals t;
  for (const auto& g : groups) {
    for (const FileRecord* r : g->items) {
      if (r->Marked()) {
        t.marked_size += r->size;
        t.marked_count += 1;
      }
      t.total_size += r->size;
    }
    t.total_count += static_cast<int64_t>(g->Count());
  }
  return t;
}

void ResolveFolderTargets(FolderList& folders, Env& env) {
  for (ScanFolder& f : folders) {
    std::string resolved = ResolveLinkTarget(env, f.path);
    // A path that resolves to itself is no link and gets an empty target, which also clears one
    // left from an earlier call.
    f.target = !resolved.empty() && !SamePath(resolved, f.path) ? std::move(resolved) : "";
  }
}

int64_t ScanResult::FreeableBytes() const {
  int64_t freeable = 0;
  for (const auto& group : groups) {
    if (group->Count() < 2) continue;
    int64_t total = 0, largest = 0;
    for (const FileRecord* r : group->items) {
      if (r->shares_blocks) continue;  // on another member's blocks: frees nothing
      total += r->size;
      largest = std::max(largest, r->size);
    }
    // Sizes 100, 100 and 80 give 280 - 100 = 180. If one of the two 100s shares blocks, it is 180
    // - 100 = 80.
    freeable += total - largest;
  }
  return freeable;
}

bool ScanResult::InFolderExcludedFromAutoCheck(std::string_view path) const {
  for (const ScanFolder& f : folders) {
    if (f.flags.exclude_from_auto_check &&
        (IsPathUnder(path, f.path) || IsPathUnder(path, f.target)))
      return true;
  }
  return false;
}

std::string ScanResult::FullyMarkedGroups() const {
  std::string out;
  for (const auto& g : groups) {
    // all_of holds for an empty range, so an empty group would otherwise be listed as fully
    // marked.
    if (g->Count() == 0) continue;
    bool all = std::all_of(g->begin(), g->end(), [](const FileRecord* r) { return r->Marked(); });
    if (!all) continue;
    if (!out.empty()) out += ',';
    out += std::to_string(g->number);
  }
  return out;
}

namespace {

// The record comparer of a column: negative when a comes first (ascending).
int CompareRecords(SortColumn column, const FileRecord& a, const FileRecord& b,
                   const std::string& key_a, const std::string& key_b) {
  // Compared as unsigned, so that a date with the top bit set sorts after the others and not, as a
  // negative number, before them.
  auto dates = [&](DateKind kind) {
    auto x = static_cast<uint32_t>(a.DateOf(kind)), y = static_cast<uint32_t>(b.DateOf(kind));
    return x < y ? -1 : x > y ? 1 : 0;
  };
  switch (column) {
    case SortColumn::Name:
    case SortColumn::Folder:
      return key_a.compare(key_b);
    case SortColumn::Size:
      return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    case SortColumn::Created:
      return dates(DateKind::Created);
    case SortColumn::Modified:
      return dates(DateKind::Modified);
    case SortColumn::Accessed:
      return dates(DateKind::Accessed);
    case SortColumn::Similarity: {
      // A similarity of 0 is ranked as 1.0, level with the first record of a group.
      double sa = a.similarity == 0 ? 1.0 : a.similarity,
             sb = b.similarity == 0 ? 1.0 : b.similarity;
      return static_cast<int>((sa - sb) * 100.0);  // truncated: within a point is equal
    }
    case SortColumn::Group:
      // Records carry no order of their own for this column; both sorting functions compare group
      // numbers before they get here.
      break;
  }
  return 0;
}

}  // namespace

void ScanResult::SortGroups(SortColumn column, bool descending, Env& env) {
  sort_descending = descending;
  // Collation keys are made once per record, not once per comparison. Other columns ignore the
  // key, so it stays empty.
  auto key = [&](const FileRecord* r) {
    if (column == SortColumn::Name) return env.CollationKey(r->Name());
    if (column == SortColumn::Folder) return env.CollationKey(r->Folder());
    return std::string();
  };
  // Descending flips the test instead of reversing the result, so equal values keep their order in
  // both directions.
  auto ordered = [&](int c) { return descending ? c > 0 : c < 0; };
  // Files are ordered before groups, since a group is placed by its first record, which this step
  // may change.
  if (column != SortColumn::Group) {
    for (const auto& g : groups) {
      std::vector<std::pair<std::string, FileRecord*>> keyed;
      for (FileRecord* r : g->items)
        keyed.emplace_back(key(r), r);
      std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
        return ordered(CompareRecords(column, *x.second, *y.second, x.first, y.first));
      });
      for (size_t i = 0; i < keyed.size(); ++i)
        g->items[i] = keyed[i].second;
    }
  }
  // Groups without records compare equal to all others; they go last so that the order stays a
  // strict one.
  auto first_empty = std::stable_partition(groups.begin(), groups.end(),
                                           [](const auto& g) { return g->Count() > 0; });
  std::vector<std::pair<std::string, std::unique_ptr<DuplicateGroup>>> keyed;
  // The key is read through the same pointer that is handed over. That works because std::move is
  // only a cast: the group leaves its slot inside emplace_back, after both arguments are
  // evaluated. Until the last loop these slots of groups are null.
  for (auto it = groups.begin(); it != first_empty; ++it)
    keyed.emplace_back(column == SortColumn::Group ? std::string() : key((*it)->items[0]),
                       std::move(*it));
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
    if (column == SortColumn::Group) {
      int c = x.second->number < y.second->number   ? -1
              : x.second->number > y.second->number ? 1
                                                    : 0;
      return ordered(c);
    }
    return ordered(
        CompareRecords(column, *x.second->items[0], *y.second->items[0], x.first, y.first));
  });
  for (size_t i = 0; i < keyed.size(); ++i)
    groups[i] = std::move(keyed[i].second);
}

void SortRecords(std::vector<FileRecord*>& records, SortColumn column, bool descending, Env& env) {
  std::vector<std::pair<std::string, FileRecord*>> keyed;
  keyed.reserve(records.size());
  for (FileRecord* r : records)
    keyed.emplace_back(column == SortColumn::Name     ? env.CollationKey(r->Name())
                       : column == SortColumn::Folder ? env.CollationKey(r->Folder())
                                                      : std::string(),
                       r);
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
    int c = 0;
    if (column == SortColumn::Group) {
      // Records without a group count as 0 and so come before group 1 when ascending.
      int32_t a = x.second->group != nullptr ? x.second->group->number : 0;
      int32_t b = y.second->group != nullptr ? y.second->group->number : 0;
      c = a < b ? -1 : a > b ? 1 : 0;
    } else {
      c = CompareRecords(column, *x.second, *y.second, x.first, y.first);
    }
    return descending ? c > 0 : c < 0;
  });
  for (size_t i = 0; i < keyed.size(); ++i)
    records[i] = keyed[i].second;
}

int ScanResult::FindFolder(std::string_view path) const {
  for (size_t i = 0; i < folders.size(); ++i)
    if (SamePath(folders[i].path, path)) return static_cast<int>(i);
  return -1;
}

int ScanResult::AddFolder(std::string_view path, FolderFlags flags) {
  // The qualification is needed: inside the class the member's name hides the free function.
  return quillane::AddFolder(folders, path, flags);
}

int AddFolder(FolderList& folders, std::string_view path, FolderFlags flags) {
  std::string p = WithTrailingSeparator(path);
  for (size_t i = 0; i < folders.size(); ++i) {
    if (SamePath(folders[i].path, p)) {
      // Flags are only ever added: an entry with bits 1 that is added again with bits 2 ends up
      // with 3.
      folders[i].flags = folders[i].flags | flags;
      return static_cast<int>(i);
    }
  }
  // The new entry's target stays empty until ResolveFolderTargets runs.
  folders.push_back({p, flags});
  return static_cast<int>(folders.size() - 1);
}

}  // namespace quillane
