#include "actions/ActionChecks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/DosDateTime.h"
#include "engine/PathOps.h"

namespace quillane {

FileReach::FileReach(Env& env, const ScanResult& results) : env_(env) {
  for (const ScanFolder& f : results.folders) {
    roots_.push_back({WithTrailingSeparator(f.path), std::string()});
    // A folder given as a link was walked as its canonical target, reached through no link.
    if (!f.target.empty()) roots_.push_back({f.target, f.target});
  }
  for (const std::string& r : results.scanned_roots)
    roots_.push_back({WithTrailingSeparator(r), std::string()});
  for (const auto& [link, target] : results.followed_links)
    roots_.push_back({WithTrailingSeparator(link), WithTrailingSeparator(target)});
  std::stable_sort(roots_.begin(), roots_.end(),
                   [](const Root& a, const Root& b) { return a.path.size() > b.path.size(); });
}

const FileReach::Root* FileReach::RootOf(const std::string& path) const {
  for (const Root& r : roots_)
    if (path.size() > r.path.size() && IsPathUnder(path, r.path)) return &r;
  return nullptr;
}

int FileReach::OpenRoot(const Root& root, std::unique_ptr<FolderHandle>& handle) {
  MutexLock guard(&lock_);
  for (auto& [r, open] : open_)
    if (r == &root) return open->OpenBeneath("", handle);
  std::unique_ptr<FolderHandle> opened;
  int err = 0;
  if (root.target.empty()) {
    // The scanned folder itself is opened as named: the user chose it.
    err = env_.OpenFolderHandle(root.path, opened);
  } else {
    // A followed link's target is a canonical path: it holds no link, and must hold none now.
    const PathStyle& style = NativePathStyle();
    const size_t root_length = style.RootLength(root.target);
    std::unique_ptr<FolderHandle> top;
    err = env_.OpenFolderHandle(root.target.substr(0, root_length), top);
    std::string relative = root.target.substr(root_length);
    while (style.EndsWithSeparator(relative))
      relative.pop_back();
    if (err == 0) err = top->OpenBeneath(relative, opened);
  }
  if (err != 0) return err;
  err = opened->OpenBeneath("", handle);
  open_.emplace_back(&root, std::move(opened));
  return err;
}

int FileReach::OpenParent(const std::string& path, std::unique_ptr<FolderHandle>& folder,
                          std::string& name) {
  const Root* root = RootOf(path);
  if (root == nullptr || NativePathStyle().EndsWithSeparator(path)) return EPERM;
  std::string relative = path.substr(root->path.size());
  size_t slash = NativePathStyle().LastSeparator(relative);
  name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  std::string parent = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  std::unique_ptr<FolderHandle> top;
  if (int err = OpenRoot(*root, top); err != 0) return err;
  if (parent.empty()) {
    folder = std::move(top);
    return 0;
  }
  return top->OpenBeneath(parent, folder);
}

int FileReach::OpenParentOfFolder(const std::string& folder, std::unique_ptr<FolderHandle>& parent,
                                  std::string& name) {
  const PathStyle& style = NativePathStyle();
  std::string path = folder;
  while (path.size() > style.RootLength(path) && style.EndsWithSeparator(path))
    path.pop_back();
  const Root* root = RootOf(path + style.Separator());
  // Only below a scanned folder, never past a followed link, never the scanned folder itself.
  if (root == nullptr || !root->target.empty() || path.size() + 1 <= root->path.size())
    return EPERM;
  for (const Root& r : roots_)
    if (r.target.empty() && SamePath(WithTrailingSeparator(path), r.path)) return EPERM;
  return OpenParent(path, parent, name);
}

ActionChecks::ActionChecks(Env& env, const ScanResult& results, const ActionPlan& plan)
    : env_(env),
      reach_(env, results),
      method_(plan.method),
      similarity_threshold_(plan.similarity_threshold),
      from_project_(results.scanned_roots.empty() && results.followed_links.empty()) {
  if (plan.protect_system) protection_ = std::make_unique<FolderWalker>(env);
}

ActionChecks::Compare ActionChecks::ProofFor(const ActionStep& step) const {
  // The plan let only identical files through. A hard link compares their bytes; shared blocks
  // are given only where the system itself finds the same bytes.
  if (step.kind == StepKind::HardLink) return Compare::Bytes;
  if (step.kind == StepKind::Clone) return Compare::Nothing;
  switch (method_) {
    case CompareMethod::EqualContent:
      return Compare::Bytes;
    case CompareMethod::SimilarContent:
      // Files found wholly alike (their fingerprints may come from the cache) must have one
      // content; others must still be as alike as the scan asked.
      return step.record->similarity >= 1.0f ? Compare::Bytes : Compare::Similarity;
    default:
      // Alike names or sizes: the user chose to remove a different file.
      return Compare::Nothing;
  }
}

ActionChecks::ContentMatch ActionChecks::SimilarEnough(CheckedFile& a, FolderHandle& folder_b,
                                                       const std::string& name_b,
                                                       const FileInfo& info_b, int& error) {
  SimilarFile fa{WithTrailingSeparator(a.folder->Path()) + a.name, a.info.size, std::nullopt};
  SimilarFile fb{WithTrailingSeparator(folder_b.Path()) + name_b, info_b.size, std::nullopt};
  MutexLock guard(&similar_lock_);
  if (similar_pools_ == nullptr)
    similar_pools_ = std::make_unique<SimilarPools>(
        SimilarPools{std::make_shared<ByteArrayPool>(1, 1 << 20),
                     std::make_shared<ByteArrayPool>(2, kDiffBlockLength + 1),
                     std::make_shared<IntArrayPool>(4, kDiffBlockLength + 1)});
  const SimilarityResult result = SimilarityTo(env_, fa, fb, *similar_pools_, similarity_threshold_);
  if (!result.ok) {
    error = EIO;
    return ContentMatch::Error;
  }
  // Neither may have changed while it was read.
  FileInfo now_a, now_b;
  if (a.folder->StatEntry(a.name, now_a) != 0 || folder_b.StatEntry(name_b, now_b) != 0 ||
      !SameState(now_a, a.info) || !SameState(now_b, info_b))
    return ContentMatch::Differ;
  return result.value >= similarity_threshold_ ? ContentMatch::Same : ContentMatch::Differ;
}

bool ActionChecks::SameState(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified_utc == b.modified_utc && a.modified_nanoseconds == b.modified_nanoseconds &&
         a.changed_utc == b.changed_utc && a.changed_nanoseconds == b.changed_nanoseconds;
}

void ActionChecks::Relinked(const FileRecord& kept, const FileInfo& now) {
  MutexLock guard(&relinked_lock_);
  relinked_[&kept] = now;
}

std::unordered_map<const FileRecord*, FileInfo> ActionChecks::RelinkedFiles() {
  MutexLock guard(&relinked_lock_);
  return relinked_;
}

bool ActionChecks::KeptUnchanged(const FileRecord& kept, const FileInfo& now) {
  {
    MutexLock guard(&relinked_lock_);
    auto found = relinked_.find(&kept);
    if (found != relinked_.end())
      return now.kind == EntryKind::File && SameState(now, found->second);
  }
  return Unchanged(kept, now);
}

bool ActionChecks::Unchanged(const FileRecord& record, const FileInfo& now) {
  if (now.kind != EntryKind::File) return false;
  if (record.identity != 0) return FileIdentity(now) == record.identity;
  // A project keeps only the size and two-second dates. The creation time is the file's birth
  // where the file system keeps one, which no program can set.
  return now.size == record.size && DosDateTimeFromUtc(now.modified_utc) == record.modified &&
         DosDateTimeFromUtc(now.created_utc) == record.created;
}

bool ActionChecks::StillTheSame(CheckedFile& file) {
  FileInfo now;
  return file.folder != nullptr && file.folder->StatEntry(file.name, now) == 0 &&
         SameState(now, file.info);
}

ActionChecks::ContentMatch ActionChecks::SameContent(CheckedFile& a, FolderHandle& folder_b,
                                                     const std::string& name_b,
                                                     const FileInfo& info_b, int& error) {
  std::unique_ptr<ReadableFile> fa, fb;
  if ((error = a.folder->OpenEntryForReading(a.name, fa)) != 0) return ContentMatch::Error;
  if ((error = folder_b.OpenEntryForReading(name_b, fb)) != 0) return ContentMatch::Error;
  FileInfo ia, ib;
  if ((error = fa->Info(ia)) != 0 || (error = fb->Info(ib)) != 0) return ContentMatch::Error;
  // The open files must be the ones checked, and neither may change while being compared.
  if (!SameState(ia, a.info) || !SameState(ib, info_b) || ia.size != ib.size)
    return ContentMatch::Differ;
  fa->AdviseSequential();
  fb->AdviseSequential();
  constexpr size_t kPiece = 256 * 1024;
  std::string ba(kPiece, '\0'), bb(kPiece, '\0');
  for (uint64_t offset = 0; offset < static_cast<uint64_t>(ia.size);) {
    int64_t na = fa->ReadAt(offset, ba.data(), kPiece);
    int64_t nb = fb->ReadAt(offset, bb.data(), kPiece);
    if (na < 0 || nb < 0) {
      error = static_cast<int>(na < 0 ? -na : -nb);
      return ContentMatch::Error;
    }
    if (na != nb || na == 0 || std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) != 0)
      return ContentMatch::Differ;
    offset += static_cast<uint64_t>(na);
  }
  if (fa->Info(ia) != 0 || fb->Info(ib) != 0 || !SameState(ia, a.info) || !SameState(ib, info_b))
    return ContentMatch::Differ;
  return ContentMatch::Same;
}

CheckedFile ActionChecks::Check(const ActionStep& step) {
  CheckedFile c;
  const std::string& path = step.source;
  // Where a scan never looks, no project makes the action look either.
  if (protection_ != nullptr && protection_->IsProtectedPath(path)) {
    c.message =
        "Left alone, it lies in a folder a scan protects (the system's, another user's, or your "
        "own settings, data or cache): " +
        path;
    return c;
  }
  int err = reach_.OpenParent(path, c.folder, c.name);
  if (err == 0) err = c.folder->StatEntry(c.name, c.info);
  if (err == ENOENT) {
    c.verdict = Verdict::Missing;
    return c;
  }
  if (err == ELOOP) {
    c.message =
        from_project_
            ? "Left alone, a folder on its path is a symbolic link, and a project cannot prove it "
              "is the link its scan followed (scan the folder it leads to, to act on its files): " +
                  path
            : "Left alone, a folder on its path is a symbolic link the scan did not follow: " + path;
    return c;
  }
  if (err != 0) {
    c.code = err;
    return c;
  }
  if (!Unchanged(*step.record, c.info)) {
    c.message = "File changed since the scan: " + path;
    return c;
  }
  if (!HasKept(step)) {  // the user marked the whole group and confirmed it
    c.verdict = Verdict::Go;
    return c;
  }
  // A delete and a link compare once the file is set aside (ProveKept); a trash or move of
  // identical files the cache vouched for compares here.
  const KeptSearch found = FindKept(step, c, step.compare_bytes ? Compare::Bytes : Compare::Nothing,
                                    c.kept_path, &c.kept_info);
  if (found == KeptSearch::Found) {
    c.verdict = Verdict::Go;
    return c;
  }
  c.one_file = found == KeptSearch::SameFile;
  c.message = KeptMessage(found, step, c.kept_path);
  return c;
}

std::string ActionChecks::ProveKept(const ActionStep& step, CheckedFile& aside) {
  if (!HasKept(step)) return "";
  std::string found_path;
  FileInfo found_info;
  const KeptSearch found = FindKept(step, aside, ProofFor(step), found_path, &found_info);
  if (found == KeptSearch::Found) {
    aside.kept_path = found_path;
    aside.kept_info = found_info;
    return "";
  }
  // The kept file the checks found went away with its twin: one file under two paths.
  if (found != KeptSearch::SameFile && !aside.kept_path.empty()) {
    std::unique_ptr<FolderHandle> folder;
    std::string name;
    FileInfo info;
    const int err = reach_.OpenParent(aside.kept_path, folder, name) == 0
                        ? folder->StatEntry(name, info)
                        : ENOENT;
    if (err == ENOENT) return KeptMessage(KeptSearch::SameFile, step, aside.kept_path);
  }
  return KeptMessage(found, step, found_path);
}

bool ActionChecks::HasKept(const ActionStep& step) {
  if (PointsAtTarget(step.kind)) return step.link_target != nullptr;
  return std::any_of(step.group->items.begin(), step.group->items.end(),
                     [](const FileRecord* m) { return !m->Marked(); });
}

ActionChecks::KeptSearch ActionChecks::FindKept(const ActionStep& step, CheckedFile& file,
                                                Compare compare, std::string& found_path,
                                                FileInfo* found_info) {
  bool differs = false;
  std::string twin;  // a member found to be the marked file itself
  const bool linked = PointsAtTarget(step.kind);
  // A link's kept file is its target; any other step's, an unmarked member of its group, where
  // the members before the first that may keep something are passed over.
  const std::vector<FileRecord*>& members = step.group->items;
  size_t from = 0;
  if (!linked) {
    MutexLock guard(&skip_lock_);
    from = skip_[step.group];
  }
  size_t known = from;  // members from `from` on found to keep nothing, in a row
  auto keeps_nothing = [&](size_t i) {
    if (!linked && i == known) ++known;
  };
  auto remember = [&] {
    if (linked || known == from) return;
    MutexLock guard(&skip_lock_);
    size_t& skip = skip_[step.group];
    skip = std::max(skip, known);
  };
  const size_t end = linked ? 1 : members.size();
  for (size_t i = linked ? 0 : from; i < end; ++i) {
    if (!linked) {
      // Workers checking the same group at once share what each has found so far, so that
      // the gone kept files are looked for about once in all, however many workers there are.
      MutexLock guard(&skip_lock_);
      size_t& skip = skip_[step.group];
      if (known == i) skip = std::max(skip, known);
      if (skip > i) {
        if (known == i) known = skip;
        i = skip;
        if (i >= end) break;
      }
    }
    const FileRecord* k = linked ? step.link_target : members[i];
    if (!linked && k->Marked()) {
      keeps_nothing(i);
      continue;
    }
    std::unique_ptr<FolderHandle> folder;
    std::string name;
    FileInfo info;
    const std::string path = k->FullPath();
    if (reach_.OpenParent(path, folder, name) != 0 || folder->StatEntry(name, info) != 0 ||
        !KeptUnchanged(*k, info)) {
      keeps_nothing(i);
      continue;
    }
    // The same file under another name keeps nothing once this name goes.
    if (OneFile(info, file.info)) {
      twin = path;
      continue;
    }
    if (compare == Compare::Nothing) {
      found_path = path;
      if (found_info != nullptr) *found_info = info;
      remember();
      return KeptSearch::Found;
    }
    int error = 0;
    ContentMatch same = compare == Compare::Bytes ? SameContent(file, *folder, name, info, error)
                                                  : SimilarEnough(file, *folder, name, info, error);
    if (same == ContentMatch::Same) {
      found_path = path;
      if (found_info != nullptr) *found_info = info;
      remember();
      return KeptSearch::Found;
    }
    if (same == ContentMatch::Differ) differs = true;
  }
  remember();
  if (differs) return KeptSearch::Differs;
  if (twin.empty()) return KeptSearch::NoneLeft;
  found_path = twin;
  return KeptSearch::SameFile;
}

std::string ActionChecks::KeptMessage(KeptSearch found, const ActionStep& step,
                                      const std::string& kept_path) {
  if (found == KeptSearch::SameFile)
    return "Left alone, " + step.source + " and " + kept_path +
           " are one file seen through two paths.";
  if (found == KeptSearch::Differs)
    return "Left alone, its content is no longer that of the file its group keeps: " + step.source;
  char line[96];
  std::snprintf(line, sizeof line,
                "Left alone, group %d has no unchanged file left to keep: ", step.group->number);
  return line + step.source;
}

}  // namespace quillane
