#include "actions/ActionChecks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/DosDateTime.h"
#include "engine/PathOps.h"

namespace quillane {

TFileReach::TFileReach(TEnv& env, const TDFinder& finder) : env_(env) {
  for (const TScanFolder& f : finder.folders)
    roots_.push_back({WithTrailingSlash(f.path), std::string()});
  for (const std::string& r : finder.scanned_roots)
    roots_.push_back({WithTrailingSlash(r), std::string()});
  for (const auto& [link, target] : finder.followed_links)
    roots_.push_back({WithTrailingSlash(link), WithTrailingSlash(target)});
  std::stable_sort(roots_.begin(), roots_.end(),
                   [](const TRoot& a, const TRoot& b) { return a.path.size() > b.path.size(); });
}

const TFileReach::TRoot* TFileReach::RootOf(const std::string& path) const {
  for (const TRoot& r : roots_)
    if (path.size() > r.path.size() && IsPathUnder(path, r.path)) return &r;
  return nullptr;
}

int TFileReach::OpenRoot(const TRoot& root, std::unique_ptr<TFolderHandle>& handle) {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [r, open] : open_)
    if (r == &root) return open->OpenBeneath("", handle);
  std::unique_ptr<TFolderHandle> opened;
  int err = 0;
  if (root.target.empty()) {
    // The scanned folder itself is opened as named: the user chose it.
    err = env_.OpenFolderHandle(root.path, opened);
  } else {
    // A followed link's target is a canonical path: it holds no link, and must hold none now.
    std::unique_ptr<TFolderHandle> top;
    err = env_.OpenFolderHandle("/", top);
    std::string relative = root.target.substr(1);
    while (!relative.empty() && relative.back() == '/')
      relative.pop_back();
    if (err == 0) err = top->OpenBeneath(relative, opened);
  }
  if (err != 0) return err;
  err = opened->OpenBeneath("", handle);
  open_.emplace_back(&root, std::move(opened));
  return err;
}

int TFileReach::OpenParent(const std::string& path, std::unique_ptr<TFolderHandle>& folder,
                           std::string& name) {
  const TRoot* root = RootOf(path);
  if (root == nullptr || path.back() == '/') return EPERM;
  std::string relative = path.substr(root->path.size());
  size_t slash = relative.rfind('/');
  name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  std::string parent = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  std::unique_ptr<TFolderHandle> top;
  if (int err = OpenRoot(*root, top); err != 0) return err;
  if (parent.empty()) {
    folder = std::move(top);
    return 0;
  }
  return top->OpenBeneath(parent, folder);
}

int TFileReach::OpenParentOfFolder(const std::string& folder,
                                   std::unique_ptr<TFolderHandle>& parent, std::string& name) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  const TRoot* root = RootOf(path + "/");
  // Only below a scanned folder, never past a followed link, never the scanned folder itself.
  if (root == nullptr || !root->target.empty() || path.size() + 1 <= root->path.size())
    return EPERM;
  for (const TRoot& r : roots_)
    if (r.target.empty() && WithTrailingSlash(path) == r.path) return EPERM;
  return OpenParent(path, parent, name);
}

TActionChecks::TActionChecks(TEnv& env, const TDFinder& finder, bool equal_content)
    : reach_(env, finder), equal_content_(equal_content) {}

bool TActionChecks::SameState(const TFileInfo& a, const TFileInfo& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified_utc == b.modified_utc && a.modified_nanoseconds == b.modified_nanoseconds &&
         a.changed_utc == b.changed_utc && a.changed_nanoseconds == b.changed_nanoseconds;
}

bool TActionChecks::Unchanged(const TDImage& record, const TFileInfo& now) {
  if (now.kind != TEntryKind::File) return false;
  if (record.identity != 0) return FileIdentity(now) == record.identity;
  // A project keeps only the size and two-second dates. The creation time is the file's birth
  // where the file system keeps one, which no program can set.
  return now.size == record.size && DosDateTimeFromUtc(now.modified_utc) == record.modified &&
         DosDateTimeFromUtc(now.created_utc) == record.created;
}

bool TActionChecks::StillTheSame(TCheckedFile& file) {
  TFileInfo now;
  return file.folder != nullptr && file.folder->StatEntry(file.name, now) == 0 &&
         SameState(now, file.info);
}

TActionChecks::TCompare TActionChecks::SameContent(TCheckedFile& a, TFolderHandle& folder_b,
                                                   const std::string& name_b,
                                                   const TFileInfo& info_b, int& error) {
  std::unique_ptr<TReadableFile> fa, fb;
  if ((error = a.folder->OpenEntryForReading(a.name, fa)) != 0) return TCompare::Error;
  if ((error = folder_b.OpenEntryForReading(name_b, fb)) != 0) return TCompare::Error;
  TFileInfo ia, ib;
  if ((error = fa->Info(ia)) != 0 || (error = fb->Info(ib)) != 0) return TCompare::Error;
  // The open files must be the ones checked, and neither may change while being compared.
  if (!SameState(ia, a.info) || !SameState(ib, info_b) || ia.size != ib.size)
    return TCompare::Differ;
  fa->AdviseSequential();
  fb->AdviseSequential();
  constexpr size_t kPiece = 256 * 1024;
  std::string ba(kPiece, '\0'), bb(kPiece, '\0');
  for (uint64_t offset = 0; offset < static_cast<uint64_t>(ia.size);) {
    int64_t na = fa->ReadAt(offset, ba.data(), kPiece);
    int64_t nb = fb->ReadAt(offset, bb.data(), kPiece);
    if (na < 0 || nb < 0) {
      error = static_cast<int>(na < 0 ? -na : -nb);
      return TCompare::Error;
    }
    if (na != nb || na == 0 || std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) != 0)
      return TCompare::Differ;
    offset += static_cast<uint64_t>(na);
  }
  if (fa->Info(ia) != 0 || fb->Info(ib) != 0 || !SameState(ia, a.info) || !SameState(ib, info_b))
    return TCompare::Differ;
  return TCompare::Same;
}

TCheckedFile TActionChecks::Check(const TActionStep& step) {
  TCheckedFile c;
  const std::string& path = step.source;
  int err = reach_.OpenParent(path, c.folder, c.name);
  if (err == 0) err = c.folder->StatEntry(c.name, c.info);
  if (err == ENOENT) {
    c.verdict = TVerdict::Missing;
    return c;
  }
  if (err == ELOOP) {
    c.message =
        "Left alone, a folder on its path is a symbolic link the scan did not follow: " + path;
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

  std::vector<const TDImage*> kept;
  if (step.kind == TStepKind::Link) {
    kept.push_back(step.link_target);
  } else {
    for (const TDImage* m : step.group->items)
      if (m->state == 0) kept.push_back(m);
  }
  if (kept.empty()) {  // the user marked the whole group and confirmed it
    c.verdict = TVerdict::Go;
    return c;
  }
  const bool compare =
      equal_content_ && (step.kind == TStepKind::Delete || step.kind == TStepKind::Link);
  bool differs = false;
  for (const TDImage* k : kept) {
    std::unique_ptr<TFolderHandle> folder;
    std::string name;
    TFileInfo info;
    if (reach_.OpenParent(k->FullPath(), folder, name) != 0 || folder->StatEntry(name, info) != 0 ||
        !Unchanged(*k, info))
      continue;
    // The same file under another name keeps nothing once this name goes.
    if (info.device == c.info.device && info.inode == c.info.inode) continue;
    if (!compare) {
      c.verdict = TVerdict::Go;
      return c;
    }
    int error = 0;
    TCompare same = SameContent(c, *folder, name, info, error);
    if (same == TCompare::Same) {
      c.verdict = TVerdict::Go;
      return c;
    }
    if (same == TCompare::Differ) differs = true;
  }
  char line[96];
  if (differs) {
    c.message = "Left alone, its content is no longer that of the file its group keeps: " + path;
  } else {
    std::snprintf(line, sizeof line,
                  "Left alone, group %d has no unchanged file left to keep: ", step.group->number);
    c.message = line + path;
  }
  return c;
}

}  // namespace quillane
