#include "actions/ActionChecks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/DosDateTime.h"
#include "engine/PathOps.h"

namespace quillane {

TFileReach::TFileReach(TEnv& env, const TDFinder& finder) : env_(env) {
  for (const TScanFolder& f : finder.Folders)
    roots_.push_back({WithTrailingSlash(f.Path), std::string()});
  for (const std::string& r : finder.ScannedRoots)
    roots_.push_back({WithTrailingSlash(r), std::string()});
  for (const auto& [link, target] : finder.FollowedLinks)
    roots_.push_back({WithTrailingSlash(link), WithTrailingSlash(target)});
  std::stable_sort(roots_.begin(), roots_.end(),
                   [](const TRoot& a, const TRoot& b) { return a.Path.size() > b.Path.size(); });
}

const TFileReach::TRoot* TFileReach::RootOf(const std::string& path) const {
  for (const TRoot& r : roots_)
    if (path.size() > r.Path.size() && IsPathUnder(path, r.Path)) return &r;
  return nullptr;
}

int TFileReach::OpenRoot(const TRoot& root, std::unique_ptr<TFolderHandle>& handle) {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [r, open] : open_)
    if (r == &root) return open->OpenBeneath("", handle);
  std::unique_ptr<TFolderHandle> opened;
  int err = 0;
  if (root.Target.empty()) {
    // The scanned folder itself is opened as named: the user chose it.
    err = env_.OpenFolderHandle(root.Path, opened);
  } else {
    // A followed link's target is a canonical path: it holds no link, and must hold none now.
    std::unique_ptr<TFolderHandle> top;
    err = env_.OpenFolderHandle("/", top);
    std::string relative = root.Target.substr(1);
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
  std::string relative = path.substr(root->Path.size());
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
  if (root == nullptr || !root->Target.empty() || path.size() + 1 <= root->Path.size())
    return EPERM;
  for (const TRoot& r : roots_)
    if (r.Target.empty() && WithTrailingSlash(path) == r.Path) return EPERM;
  return OpenParent(path, parent, name);
}

TActionChecks::TActionChecks(TEnv& env, const TDFinder& finder, bool equalContent)
    : reach_(env, finder), equalContent_(equalContent) {}

bool TActionChecks::SameState(const TFileInfo& a, const TFileInfo& b) {
  return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size &&
         a.ModifiedUtc == b.ModifiedUtc && a.ModifiedNanoseconds == b.ModifiedNanoseconds &&
         a.ChangedUtc == b.ChangedUtc && a.ChangedNanoseconds == b.ChangedNanoseconds;
}

bool TActionChecks::Unchanged(const TDImage& record, const TFileInfo& now) {
  if (now.Kind != TEntryKind::File) return false;
  if (record.Identity != 0) return FileIdentity(now) == record.Identity;
  // A project keeps only the size and two-second dates. The creation time is the file's birth
  // where the file system keeps one, which no program can set.
  return now.Size == record.Size && DosDateTimeFromUtc(now.ModifiedUtc) == record.Modified &&
         DosDateTimeFromUtc(now.CreatedUtc) == record.Created;
}

bool TActionChecks::StillTheSame(TCheckedFile& file) {
  TFileInfo now;
  return file.Folder != nullptr && file.Folder->StatEntry(file.Name, now) == 0 &&
         SameState(now, file.Info);
}

TActionChecks::TCompare TActionChecks::SameContent(TCheckedFile& a, TFolderHandle& folderB,
                                                   const std::string& nameB, const TFileInfo& infoB,
                                                   int& error) {
  std::unique_ptr<TReadableFile> fa, fb;
  if ((error = a.Folder->OpenEntryForReading(a.Name, fa)) != 0) return TCompare::Error;
  if ((error = folderB.OpenEntryForReading(nameB, fb)) != 0) return TCompare::Error;
  TFileInfo ia, ib;
  if ((error = fa->Info(ia)) != 0 || (error = fb->Info(ib)) != 0) return TCompare::Error;
  // The open files must be the ones checked, and neither may change while being compared.
  if (!SameState(ia, a.Info) || !SameState(ib, infoB) || ia.Size != ib.Size)
    return TCompare::Differ;
  fa->AdviseSequential();
  fb->AdviseSequential();
  constexpr size_t kPiece = 256 * 1024;
  std::string ba(kPiece, '\0'), bb(kPiece, '\0');
  for (uint64_t offset = 0; offset < static_cast<uint64_t>(ia.Size);) {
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
  if (fa->Info(ia) != 0 || fb->Info(ib) != 0 || !SameState(ia, a.Info) || !SameState(ib, infoB))
    return TCompare::Differ;
  return TCompare::Same;
}

TCheckedFile TActionChecks::Check(const TActionStep& step) {
  TCheckedFile c;
  const std::string& path = step.Source;
  int err = reach_.OpenParent(path, c.Folder, c.Name);
  if (err == 0) err = c.Folder->StatEntry(c.Name, c.Info);
  if (err == ENOENT) {
    c.Verdict = TVerdict::Missing;
    return c;
  }
  if (err == ELOOP) {
    c.Message =
        "Left alone, a folder on its path is a symbolic link the scan did not follow: " + path;
    return c;
  }
  if (err != 0) {
    c.Code = err;
    return c;
  }
  if (!Unchanged(*step.Record, c.Info)) {
    c.Message = "File changed since the scan: " + path;
    return c;
  }

  std::vector<const TDImage*> kept;
  if (step.Kind == TStepKind::Link) {
    kept.push_back(step.LinkTarget);
  } else {
    for (const TDImage* m : step.Group->Items)
      if (m->State == 0) kept.push_back(m);
  }
  if (kept.empty()) {  // the user marked the whole group and confirmed it
    c.Verdict = TVerdict::Go;
    return c;
  }
  const bool compare =
      equalContent_ && (step.Kind == TStepKind::Delete || step.Kind == TStepKind::Link);
  bool differs = false;
  for (const TDImage* k : kept) {
    std::unique_ptr<TFolderHandle> folder;
    std::string name;
    TFileInfo info;
    if (reach_.OpenParent(k->FullPath(), folder, name) != 0 || folder->StatEntry(name, info) != 0 ||
        !Unchanged(*k, info))
      continue;
    // The same file under another name keeps nothing once this name goes.
    if (info.Device == c.Info.Device && info.Inode == c.Info.Inode) continue;
    if (!compare) {
      c.Verdict = TVerdict::Go;
      return c;
    }
    int error = 0;
    TCompare same = SameContent(c, *folder, name, info, error);
    if (same == TCompare::Same) {
      c.Verdict = TVerdict::Go;
      return c;
    }
    if (same == TCompare::Differ) differs = true;
  }
  char line[96];
  if (differs) {
    c.Message = "Left alone, its content is no longer that of the file its group keeps: " + path;
  } else {
    std::snprintf(line, sizeof line,
                  "Left alone, group %d has no unchanged file left to keep: ", step.Group->Number);
    c.Message = line + path;
  }
  return c;
}

}  // namespace quillane
