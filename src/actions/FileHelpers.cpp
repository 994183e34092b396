#include "actions/FileHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <vector>

#include "actions/ActionChecks.h"
#include "engine/SharedBlocks.h"
#include "engine/Text.h"

namespace quillane {

std::string HomeTrash(Env& env) {
  std::vector<std::string> homes = env.UserDataFolders();
  std::string data = homes.size() > 1 ? homes[1] : env.HomeFolder() + ".local/share/";
  return data + "Trash/";
}

namespace {

// The temporary name of a file being made beside name.
std::string TemporaryName(const std::string& name, const char* kind, int attempt) {
  std::string temp = "." + name + "." + kind + "-" + std::to_string(attempt);
  if (temp.size() > 255) temp = ".quillane-" + std::string(kind) + "-" + std::to_string(attempt);
  return temp;
}

// Writes a copy of the checked file as to_name in folder to; copy receives the copy's own
// identity. The copy is kept only when the source did not change while it was read.
int CopyEntry(CheckedFile& file, FolderHandle& to, const std::string& to_name, FileInfo& copy) {
  std::unique_ptr<ReadableFile> reader;
  if (int err = file.folder->OpenEntryForReading(file.name, reader); err != 0) return err;
  FileInfo before;
  if (int err = reader->Info(before); err != 0) return err;
  if (!ActionChecks::SameState(before, file.info)) return kFileChanged;
  FileInfo existing;
  if (to.StatEntry(to_name, existing) == 0) return EEXIST;  // early; the commit checks again
  reader->AdviseSequential();
  std::unique_ptr<AtomicFile> writer;
  if (int err = to.CreateAtomicEntry(to_name, writer); err != 0) return err;
  std::string buffer(1 << 20, '\0');
  for (uint64_t offset = 0;;) {
    int64_t n = reader->ReadAt(offset, buffer.data(), buffer.size());
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) break;
    if (int err = writer->Append(std::string_view(buffer.data(), static_cast<size_t>(n))); err != 0)
      return err;
    offset += static_cast<uint64_t>(n);
  }
  std::vector<ExtendedAttribute> attributes;
  if (int err = reader->ExtendedAttributes(attributes); err != 0) return err;
  if (int err = writer->CopyAttributes(before); err != 0) return err;
  writer->SetExtendedAttributes(attributes);
  FileInfo after;
  if (int err = reader->Info(after); err != 0) return err;
  if (!ActionChecks::SameState(after, before)) return kFileChanged;
  if (int err = writer->Info(copy); err != 0) return err;
  // Only a complete, flushed copy gets the final name, and never over another file.
  return writer->CommitNoReplace();
}

}  // namespace

int TrashCheckedFile(Env& env, CheckedFile& file) {
  if (!ActionChecks::StillTheSame(file)) return kFileChanged;
  return file.folder->MoveEntryToTrash(file.name, HomeTrash(env));
}

namespace {

// Renames the checked file aside, to a free temporary name in its own folder; file then names
// it there, with its state after the rename (which may change its change time). A file found
// swapped under the name is put back and kFileChanged returned.
int SetAside(CheckedFile& file, std::string& original) {
  if (!ActionChecks::StillTheSame(file)) return kFileChanged;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string aside = TemporaryName(file.name, "aside", attempt);
    int err = file.folder->RenameEntry(file.name, *file.folder, aside, false);
    if (err == EEXIST) continue;
    if (err != 0) return err;
    FileInfo now;
    err = file.folder->StatEntry(aside, now);
    const bool same = err == 0 && now.device == file.info.device && now.inode == file.info.inode &&
                      now.size == file.info.size &&
                      now.modified_utc == file.info.modified_utc &&
                      now.modified_nanoseconds == file.info.modified_nanoseconds;
    if (!same) {
      // Another file took the name between the check and the rename: it goes back untouched.
      file.folder->RenameEntry(aside, *file.folder, file.name, false);
      return err != 0 ? err : kFileChanged;
    }
    original = file.name;
    file.name = aside;
    file.info = now;
    return 0;
  }
  return EEXIST;
}

// Gives a set-aside file its name again. Where the name has been taken meanwhile the file stays
// under the temporary name, and the reason says where it is.
void PutBack(CheckedFile& file, const std::string& original, std::string& reason) {
  if (file.folder->RenameEntry(file.name, *file.folder, original, false) == 0) {
    file.name = original;
    return;
  }
  reason += " (the file is kept as " + file.folder->Path() + file.name + ")";
}

// The set-aside step of the actions that remove a file's content: aside, proven, finished.
int ThroughSetAside(CheckedFile& file, const KeptProof& prove, std::string& refusal,
                    const std::function<int(CheckedFile& aside, const std::string& name)>& finish) {
  std::string original;
  if (int err = SetAside(file, original); err != 0) return err;
  refusal = prove(file);
  if (!refusal.empty()) {
    PutBack(file, original, refusal);
    return kKeptNotProven;
  }
  if (!ActionChecks::StillTheSame(file)) {
    PutBack(file, original, refusal);
    return kFileChanged;
  }
  if (int err = finish(file, original); err != 0) {
    PutBack(file, original, refusal);
    return err;
  }
  const int err = file.folder->RemoveEntry(file.name);
  // Not removed: back under its name, or where a link holds the name now, kept aside.
  if (err != 0) PutBack(file, original, refusal);
  return err;
}

}  // namespace

int DeleteCheckedFile(CheckedFile& file, const KeptProof& prove, std::string& refusal) {
  return ThroughSetAside(file, prove, refusal, [](CheckedFile&, const std::string&) { return 0; });
}

Status OpenTargetFolder(FolderHandle& root_folder, const std::string& root,
                        const std::string& target, std::unique_ptr<FolderHandle>& folder,
                        std::string& name) {
  auto failed = [](const std::string& path, int err) {
    return Status::Error("the target folder " + path + " cannot be made", err);
  };
  if (target.size() <= root.size() || target.compare(0, root.size(), root) != 0)
    return failed(root, EINVAL);
  std::unique_ptr<FolderHandle> current;
  if (int err = root_folder.OpenBeneath("", current); err != 0) return failed(root, err);
  std::string relative = target.substr(root.size());
  size_t start = 0;
  const PathStyle& style = NativePathStyle();
  auto next_separator = [&](size_t from) {
    while (from < relative.size() && !style.IsSeparator(relative[from]))
      ++from;
    return from < relative.size() ? from : std::string::npos;
  };
  for (size_t slash; (slash = next_separator(start)) != std::string::npos; start = slash + 1) {
    std::string part = relative.substr(start, slash - start);
    std::unique_ptr<FolderHandle> next;
    int err = current->OpenBeneath(part, next);
    if (err == ENOENT) {
      err = current->CreateSubfolder(part);
      if (err == 0 || err == EEXIST) err = current->OpenBeneath(part, next);
    }
    if (err != 0) return failed(root + relative.substr(0, slash), err);
    current = std::move(next);
  }
  name = relative.substr(start);
  folder = std::move(current);
  return {};
}

int CopyCheckedFile(CheckedFile& file, FolderHandle& to, const std::string& to_name) {
  FileInfo copy;
  return CopyEntry(file, to, to_name, copy);
}

int MoveCheckedFile(CheckedFile& file, FolderHandle& to, const std::string& to_name) {
  if (!ActionChecks::StillTheSame(file)) return kFileChanged;
  int err = file.folder->RenameEntry(file.name, to, to_name, false);
  if (err != EXDEV) return err;
  FileInfo copy;
  if ((err = CopyEntry(file, to, to_name, copy)) != 0) return err;
  // The source goes only when it is still exactly what was copied.
  if (ActionChecks::StillTheSame(file)) return file.folder->RemoveEntry(file.name);
  FileInfo now;
  if (to.StatEntry(to_name, now) == 0 && now.device == copy.device && now.inode == copy.inode)
    to.RemoveEntry(to_name);
  return kFileChanged;
}

int LinkCheckedFile(CheckedFile& file, const std::string& target, const KeptProof& prove,
                    std::string& refusal) {
  return ThroughSetAside(file, prove, refusal,
                         [&](CheckedFile& aside, const std::string& name) {
                           // Never over a file that took the name meanwhile.
                           return aside.folder->CreateSymlink(name, target);
                         });
}

namespace {

// Opens the checked file and the file its group keeps (as the checks found it) for reading.
int OpenWithKept(CheckedFile& file, FileReach& reach, std::unique_ptr<ReadableFile>& marked,
                 std::unique_ptr<ReadableFile>& kept) {
  std::unique_ptr<FolderHandle> kept_folder;
  std::string kept_name;
  if (int err = file.folder->OpenEntryForReading(file.name, marked); err != 0) return err;
  if (int err = reach.OpenParent(file.kept_path, kept_folder, kept_name); err != 0) return err;
  return kept_folder->OpenEntryForReading(kept_name, kept);
}

}  // namespace

bool OnKeptBlocks(CheckedFile& file, FileReach& reach) {
  std::unique_ptr<ReadableFile> marked, kept;
  return OpenWithKept(file, reach, marked, kept) == 0 && SameBlocks(*marked, *kept);
}

int HardLinkCheckedFile(CheckedFile& file, FileReach& reach, const KeptProof& prove,
                        std::string& refusal) {
  if (OnKeptBlocks(file, reach)) return kAlreadyShared;
  return ThroughSetAside(file, prove, refusal, [&](CheckedFile& aside, const std::string& name) {
    std::unique_ptr<FolderHandle> kept_folder;
    std::string kept_name;
    FileInfo kept;
    if (int err = reach.OpenParent(aside.kept_path, kept_folder, kept_name); err != 0) return err;
    if (int err = kept_folder->StatEntry(kept_name, kept); err != 0) return err;
    if (!ActionChecks::SameState(kept, aside.kept_info)) return kFileChanged;
    if (int err = aside.folder->MakeHardLink(name, *kept_folder, kept_name); err != 0) return err;
    // The new name must hold the very file proven, its content untouched meanwhile (a link of
    // its own changes only its change time).
    FileInfo linked, after;
    const bool same = aside.folder->StatEntry(name, linked) == 0 &&
                      kept_folder->StatEntry(kept_name, after) == 0 &&
                      linked.device == kept.device && linked.inode == kept.inode &&
                      after.inode == kept.inode && after.size == kept.size &&
                      after.modified_utc == kept.modified_utc &&
                      after.modified_nanoseconds == kept.modified_nanoseconds;
    if (!same) {
      aside.folder->RemoveEntry(name);
      return kFileChanged;
    }
    aside.kept_info = after;
    return 0;
  });
}

int CloneCheckedFile(CheckedFile& file, FileReach& reach, SharedBlocks& shared) {
  shared = {};
  std::unique_ptr<ReadableFile> marked, kept;
  FileInfo marked_now, kept_now;
  if (int err = OpenWithKept(file, reach, marked, kept); err != 0) return err;
  if (int err = marked->Info(marked_now); err != 0) return err;
  if (int err = kept->Info(kept_now); err != 0) return err;
  if (!ActionChecks::SameState(marked_now, file.info) ||
      !ActionChecks::SameState(kept_now, file.kept_info))
    return kFileChanged;
  if (SameBlocks(*marked, *kept)) return kAlreadyShared;
  return marked->ShareBlocksWith(*kept, static_cast<uint64_t>(marked_now.size), shared);
}

bool AllOnFixedDrives(Env& env, const ScanResult& results) {
  for (const auto& g : results.groups) {
    for (const FileRecord* r : g->items) {
      if (!r->Marked()) continue;
      FileInfo info;
      std::string path = r->FullPath();
      if (env.Stat(path, false, info) != 0) continue;  // a missing file is skipped
      DriveKind kind = env.DriveKindOf(path);
      if (kind == DriveKind::Removable || kind == DriveKind::Network) return false;
    }
  }
  return true;
}

std::optional<PathParts> SplitPath(Env& env, const std::string& path, const PathStyle& style) {
  const size_t root = style.RootLength(path);
  size_t slash = style.LastSeparator(path);
  if (root == 0 || slash == std::string::npos || slash + 1 < root) return std::nullopt;
  PathParts split;
  // The folder part starts with the separator that ends the root ("/" or "C:\" or the share).
  const size_t from = style.IsSeparator(path[root - 1]) ? root - 1 : root;
  split.folder =
      slash < from + 1 ? std::string(1, style.Separator()) : path.substr(from, slash - from);
  split.name = path.substr(slash + 1);
  FileInfo info;
  if (env.Stat(path.substr(0, std::max(slash, root)), true, info) != 0 ||
      info.kind != EntryKind::Folder)
    return std::nullopt;
  return split;
}

TargetPath TargetPathFor(const std::string& source, const std::string& target_folder,
                         bool keep_structure, std::unordered_set<std::string>& used_names,
                         const PathStyle& style) {
  const char separator = style.Separator();
  size_t slash = style.LastSeparator(source);
  std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  TargetPath t;
  if (keep_structure) {
    // The source's folders below its root (drive, share or "/") are rebuilt under the target.
    const size_t root = style.RootLength(source);
    std::string folder;
    if (slash != std::string::npos && slash + 1 > root) folder = source.substr(root, slash - root);
    for (char& c : folder)
      if (style.IsSeparator(c)) c = separator;
    std::string base = target_folder;
    while (style.EndsWithSeparator(base))
      base.pop_back();
    t.path = base + separator + folder + separator + name;
  } else {
    std::string candidate = name;
    size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    for (int i = 1; used_names.count(candidate) != 0; ++i)
      candidate = stem + "(" + std::to_string(i) + ")" + ext;
    used_names.insert(candidate);
    t.renamed = candidate != name;
    t.path = target_folder;
    if (!style.EndsWithSeparator(t.path)) t.path += separator;
    t.path += candidate;
  }
  // Doubled separators go; on Windows a target that then starts with one is on a network
  // share, whose prefix takes two.
  std::string clean;
  for (char c : t.path)
    if (!(style.IsSeparator(c) && !clean.empty() && style.IsSeparator(clean.back()))) clean += c;
  if (style.GetKind() == PathStyle::Kind::Windows && !clean.empty() && style.IsSeparator(clean[0]))
    clean.insert(clean.begin(), separator);
  t.path = clean;
  return t;
}

}  // namespace quillane
