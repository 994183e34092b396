#include "engine/FindFile.h"

#include "engine/PathOps.h"

namespace quillane {

TFindFile::TFindFile(TEnv& env) : env_(env) {
  Profile = env.HomeFolder();
  OtherUsersHomes = env.OtherUsersHomes();
  AppDataFolders = env.UserDataFolders();
  DesktopFolder = env.DesktopFolder();
  SystemFolders = {"/usr/", "/etc/", "/boot/", "/bin/",  "/sbin/",
                   "/lib*", "/opt/", "/var/",  "/snap/", "/srv/"};
  PseudoFolders = {"/proc/", "/sys/", "/dev/", "/run/"};
}

void TFindFile::Execute() {
  SkippedSystemFolders.clear();
  SkippedFilterFolders.clear();
  FollowedLinks.clear();
  Files.clear();
  walkedFolders_.clear();
  seenFiles_.clear();
  auto walk = [&](const std::string& start) {
    if (Recurse)
      ScanTree(start);
    else
      ScanFolder(start);
  };
  if (!Folders.empty()) {
    for (const std::string& f : Folders)
      walk(f);
  } else if (!Directory.empty()) {
    walk(Directory);
  }
  walkedFolders_.clear();
  seenFiles_.clear();
}

void TFindFile::ScanTree(const std::string& root) {
  allFiles_ = Filters.count("*.*") != 0;
  std::string start = WithTrailingSlash(root);
  if (ProtectSystem && IsProtected(start)) return;
  std::deque<TQueued> queue;
  queue.push_back({start, 0, false, std::string()});
  while (!queue.empty()) {
    TQueued folder = std::move(queue.front());
    queue.pop_front();
    WalkFolder(folder, &queue);
    if (Abort) return;
  }
}

void TFindFile::ScanFolder(const std::string& folder) {
  allFiles_ = Filters.count("*.*") != 0;
  WalkFolder({WithTrailingSlash(folder), 0, false, std::string()}, nullptr);
}

void TFindFile::WalkFolder(const TQueued& folder, std::deque<TQueued>* queue) {
  const std::string& p = folder.Path;
  if (IsPseudoPath(folder.Location())) {
    SkippedSystemFolders.insert(p);
    return;
  }
  std::unique_ptr<TFolderListing> listing;
  bool opened = env_.OpenFolder(p, listing) == 0;
  if (opened) {
    const TFileInfo& self = listing->Info();
    // A folder reached a second time (a link or bind mount to it) is not walked again; this
    // also ends every link loop.
    if (!walkedFolders_.insert({self.Device, self.Inode}).second) return;
    if ((!folder.HasParent || self.Device != folder.ParentDevice) &&
        listing->OnPseudoFileSystem()) {
      SkippedSystemFolders.insert(p);
      return;
    }
  }
  bool skipFiles = ProtectSystem && IsProtectedPath(folder.Location());
  if (skipFiles) SkippedSystemFolders.insert(p);
  if (!skipFiles) {
    if (OnNewPath) OnNewPath(*this, p, Files.size(), Abort);
    if (Abort) return;
  }
  if (!opened) return;  // an unreadable folder yields nothing; the walk goes on

  uint64_t device = listing->Info().Device;
  TFolderContext context{p, TSharedText(), IsPathUnder(p, DesktopFolder)};
  TDirEntry entry;
  while (listing->Next(entry)) {
    TEntryKind kind = entry.Kind;
    if (kind == TEntryKind::Unknown) {
      TFileInfo info;
      if (listing->Stat(entry.Name, false, info) != 0) continue;
      kind = info.Kind;
    }
    if (kind == TEntryKind::Folder) {
      if (queue != nullptr)
        queue->push_back({p + entry.Name + "/", device, true,
                          folder.Real.empty() ? std::string() : folder.Real + entry.Name + "/"});
    } else if (kind == TEntryKind::Link) {
      if (queue != nullptr) QueueLinkedFolder(folder, entry.Name, *listing, *queue);
    } else if (kind == TEntryKind::File && !skipFiles) {
      ConsiderFile(context, entry, *listing);
    }
  }
}

void TFindFile::QueueLinkedFolder(const TQueued& parent, const std::string& name,
                                  TFolderListing& listing, std::deque<TQueued>& queue) {
  TFileInfo target;
  // Only links to folders are subfolders; links to files and dangling links are left alone.
  if (listing.Stat(name, true, target) != 0 || target.Kind != TEntryKind::Folder) return;
  std::string s = parent.Path + name + "/";
  std::string t = ResolveLinkTarget(env_, s);
  if (t == s) {
    queue.push_back(
        {s, listing.Info().Device, true, parent.Real.empty() ? "" : parent.Real + name + "/"});
    return;
  }
  // A link to one of its own ancestors, into the folder being walked, or into a start folder
  // would only lead to files that are reached anyway.
  const std::string& where = parent.Location();
  if (t.empty() || IsPathUnder(where + name + "/", t) || IsPathUnder(t, where) || IsUnderRoot(t))
    return;
  // The target passes the rules a start folder passes.
  if (IsPseudoPath(t) || (ProtectSystem && IsProtectedPath(t))) {
    SkippedSystemFolders.insert(s);
    return;
  }
  FollowedLinks.emplace(s, t);
  queue.push_back({s, listing.Info().Device, true, t});
}

void TFindFile::ConsiderFile(TFolderContext& folder, TDirEntry& entry, TFolderListing& listing) {
  const std::string& name = entry.Name;
  if (!allFiles_) {
    size_t dot = name.rfind('.');
    std::string pattern =
        "*" + (dot == std::string::npos ? std::string() : LowerAscii(name.substr(dot)));
    if (Filters.count(pattern) == 0) return;
  }
  // A name starting with "." is the POSIX form of the hidden attribute.
  if (!name.empty() && name[0] == '.' && (Attributes & AttrBit(ffHidden)) == 0) return;

  TSearchRec rec;
  if (listing.Stat(name, false, rec.Info) != 0 || rec.Info.Kind != TEntryKind::File) return;
  if (SkipZeroFiles && rec.Info.Size == 0) return;
  // Launchers on the desktop are shortcuts to other files, not files of their own.
  if (allFiles_ && folder.UnderDesktop && name.size() >= 8 &&
      EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - 8), ".desktop"))
    return;
  if (Filter != nullptr && Filter->Enabled()) {
    rec.Name = name;
    bool hit = Filter->Matches(folder.Path, rec);
    bool leftOut = (Filter->Mode() == 0) == hit;
    // The folders reported as skipped by the filter are those its folder criterion keeps out:
    // in mode 0 a folder under a filter folder whose files were left out, in mode 1 a folder
    // outside every filter folder whose files were left out.
    if (leftOut) {
      bool under = false;
      for (const std::string& f : Filter->FilterFolders())
        if (IsPathUnder(folder.Path, f)) under = true;
      if (Filter->Mode() == 0 ? under : (!under && !Filter->FilterFolders().empty()))
        SkippedFilterFolders.insert(folder.Path);
      return;
    }
  }
  // A file with several names is reported under the first one met.
  if (rec.Info.LinkCount > 1 && !seenFiles_.insert({rec.Info.Device, rec.Info.Inode}).second)
    return;

  if (OnNewFileEvent) {
    if (folder.Text.empty()) folder.Text = TSharedText(folder.Path);
    rec.Name = std::move(entry.Name);
    OnNewFileEvent(folder.Text, rec);
  } else {
    Files.push_back(folder.Path + name);
  }
}

bool TFindFile::IsPseudoPath(const std::string& path) const {
  for (const std::string& f : PseudoFolders)
    if (IsPathUnder(path, f)) return true;
  return false;
}

bool TFindFile::IsSystemTree(const std::string& path) const {
  for (const std::string& f : SystemFolders) {
    if (!f.empty() && f.back() == '*') {
      if (IsPathUnder(path, std::string_view(f).substr(0, f.size() - 1))) return true;
    } else if (IsPathUnder(path, f)) {
      return true;
    }
  }
  return false;
}

bool TFindFile::IsProtectedPath(const std::string& path) const {
  if (!IsPathUnder(path, Profile)) {
    for (const std::string& h : OtherUsersHomes)
      if (IsPathUnder(path, h)) return true;
    if (IsSystemTree(path)) return true;
  }
  for (const std::string& a : AppDataFolders)
    if (IsPathUnder(path, a)) return true;
  return false;
}

bool TFindFile::IsProtected(const std::string& path) {
  bool hit = IsProtectedPath(path);
  if (hit) SkippedSystemFolders.insert(path);
  return hit;
}

bool TFindFile::IsUnderRoot(const std::string& path) const {
  for (const std::string& f : Folders)
    if (IsPathUnder(path, f)) return true;
  return false;
}

}  // namespace quillane
