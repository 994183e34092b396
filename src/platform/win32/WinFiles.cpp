#include "platform/win32/WinFiles.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cerrno>
#include <random>

#include "platform/win32/WinPaths.h"

namespace quillane {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An entry name must be one name: no separator, no device-path tricks.
bool BadName(const std::string& name) {
  return name.empty() || name == "." || name == ".." ||
         name.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos;
}

class WinReadableFile : public ReadableFile {
 public:
  explicit WinReadableFile(HANDLE handle) : handle_(handle) {}
  ~WinReadableFile() override { CloseHandle(handle_); }

  int64_t ReadAt(uint64_t offset, void* buffer, size_t length) override {
    size_t done = 0;
    while (done < length) {
      const int64_t n = ReadSome(offset + done, static_cast<char*>(buffer) + done, length - done);
      if (n < 0) return n;
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
  }
  int64_t ReadSome(uint64_t offset, void* buffer, size_t length) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD ask = length > (1u << 30) ? (1u << 30) : static_cast<DWORD>(length);
    if (!ReadFile(handle_, buffer, ask, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return 0;
      return -LastError();
    }
    return got;
  }
  int Info(FileInfo& info) override { return InfoFromHandle(handle_, info); }

 private:
  HANDLE handle_;
};

class WinAtomicFile : public AtomicFile {
 public:
  ~WinAtomicFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!committed_ && !temp_.empty()) DeleteFileW(LongPath(temp_).c_str());
  }

  int Open(const std::string& folder, const std::string& name) {
    if (BadName(name)) return EINVAL;
    folder_ = folder;
    name_ = name;
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string suffix = "." + std::to_string(random() % 1000000000u);
      // A name holds at most 255 UTF-16 units; a long name's temporary file takes a short one.
      std::string temp_name = "." + name + suffix;
      if (Widen(temp_name).size() > 255) temp_name = ".quillane" + suffix;
      const std::string temp = JoinPath(folder, temp_name);
      HANDLE h = CreateFileW(LongPath(temp).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        handle_ = h;
        temp_ = temp;
        return 0;
      }
      if (GetLastError() != ERROR_FILE_EXISTS) return LastError();
    }
    return EEXIST;
  }

  int Append(std::string_view data) override {
    while (error_ == 0 && !data.empty()) {
      DWORD wrote = 0;
      const DWORD ask = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
      if (!WriteFile(handle_, data.data(), ask, &wrote, nullptr)) error_ = LastError();
      data.remove_prefix(wrote);
    }
    return error_;
  }
  int Commit() override { return Finish(true); }
  int CommitNoReplace() override { return Finish(false); }

  int CopyAttributes(const FileInfo& like) override {
    const FILETIME accessed = ToFileTime(like.accessed_utc, like.accessed_nanoseconds);
    const FILETIME modified = ToFileTime(like.modified_utc, like.modified_nanoseconds);
    return SetFileTime(handle_, nullptr, &accessed, &modified) ? 0 : LastError();
  }
  int Info(FileInfo& info) override { return InfoFromHandle(handle_, info); }

 private:
  int Finish(bool replace) {
    int err = error_;
    if (err == 0 && !FlushFileBuffers(handle_)) err = LastError();
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (err == 0) err = WinRename(temp_, JoinPath(folder_, name_), replace);
    if (err == 0) committed_ = true;
    error_ = err;
    return err;
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::string folder_, name_, temp_;
  int error_ = 0;
  bool committed_ = false;
};

// A folder held open: while the handle lives the folder cannot be renamed or removed, so the
// paths built from it below name what they named when it was opened.
class WinFolderHandle : public FolderHandle {
 public:
  WinFolderHandle(HANDLE handle, std::string path, const FileInfo& info)
      : handle_(handle), path_(std::move(path)), info_(info) {}
  ~WinFolderHandle() override { CloseHandle(handle_); }

  const std::string& Path() const override { return path_; }
  const FileInfo& Info() const override { return info_; }

  int StatEntry(const std::string& name, FileInfo& info) override {
    if (BadName(name)) return EINVAL;
    return WinStat(JoinPath(path_, name), false, info);
  }

  int OpenBeneath(const std::string& relative, std::unique_ptr<FolderHandle>& folder) override {
    std::string path = path_;
    std::vector<std::unique_ptr<FolderHandle>> chain;
    size_t start = 0;
    while (!relative.empty() && start <= relative.size()) {
      size_t slash = relative.find_first_of("/\\", start);
      std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      start = slash == std::string::npos ? relative.size() + 1 : slash + 1;
      if (BadName(part)) return EINVAL;
      path = JoinPath(path, part);
      FileInfo info;
      if (int err = WinStat(path, false, info); err != 0) return err;
      if (info.kind == EntryKind::Link) return ELOOP;
      if (info.kind != EntryKind::Folder) return ENOTDIR;
      // Each folder on the way stays open until the last is, so none can be swapped meanwhile.
      std::unique_ptr<FolderHandle> step;
      if (int err = WinOpenFolderHandle(path, step); err != 0) return err;
      chain.push_back(std::move(step));
    }
    if (chain.empty()) return WinOpenFolderHandle(path_, folder);
    folder = std::move(chain.back());
    return 0;
  }

  int CreateSubfolder(const std::string& name) override {
    if (BadName(name)) return EINVAL;
    return CreateDirectoryW(LongPath(JoinPath(path_, name)).c_str(), nullptr) ? 0 : LastError();
  }

  int OpenEntryForReading(const std::string& name, std::unique_ptr<ReadableFile>& file) override {
    if (BadName(name)) return EINVAL;
    return WinOpenForReading(JoinPath(path_, name), file);
  }

  int RemoveEntry(const std::string& name) override {
    if (BadName(name)) return EINVAL;
    FileInfo info;
    if (int err = StatEntry(name, info); err != 0) return err;
    if (info.kind == EntryKind::Folder) return EISDIR;
    const std::wstring path = LongPath(JoinPath(path_, name));
    // A link to a folder is a folder entry to the system.
    if (info.kind == EntryKind::Link &&
        (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return RemoveDirectoryW(path.c_str()) ? 0 : LastError();
    return DeleteFileW(path.c_str()) ? 0 : LastError();
  }

  int RemoveSubfolder(const std::string& name) override {
    if (BadName(name)) return EINVAL;
    return RemoveDirectoryW(LongPath(JoinPath(path_, name)).c_str()) ? 0 : LastError();
  }

  int RenameEntry(const std::string& name, FolderHandle& to, const std::string& to_name,
                  bool replace) override {
    if (BadName(name) || BadName(to_name)) return EINVAL;
    return WinRename(JoinPath(path_, name), JoinPath(to.Path(), to_name), replace);
  }

  int CreateSymlink(const std::string& name, const std::string& target) override {
    if (BadName(name)) return EINVAL;
    const std::wstring link = LongPath(JoinPath(path_, name));
    std::wstring to = Widen(target);
    for (wchar_t& c : to)
      if (c == L'/') c = L'\\';
    DWORD flags = 0;
    FileInfo info;
    if (WinStat(target, true, info) == 0 && info.kind == EntryKind::Folder)
      flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    // Without administrator rights only developer mode allows links; older systems refuse the
    // flag that asks for that.
    if (CreateSymbolicLinkW(link.c_str(), to.c_str(),
                            flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
      return 0;
    if (GetLastError() != ERROR_INVALID_PARAMETER) return LastError();
    return CreateSymbolicLinkW(link.c_str(), to.c_str(), flags) ? 0 : LastError();
  }

  int MakeHardLink(const std::string& name, FolderHandle& from,
                   const std::string& from_name) override {
    if (BadName(name) || BadName(from_name)) return EINVAL;
    const std::wstring link = LongPath(JoinPath(path_, name));
    const std::wstring existing = LongPath(JoinPath(from.Path(), from_name));
    // Never replaces: an existing name fails with ERROR_ALREADY_EXISTS.
    return CreateHardLinkW(link.c_str(), existing.c_str(), nullptr) ? 0 : LastError();
  }

  int CreateAtomicEntry(const std::string& name, std::unique_ptr<AtomicFile>& file) override {
    auto f = std::make_unique<WinAtomicFile>();
    if (int err = f->Open(path_, name); err != 0) return err;
    file = std::move(f);
    return 0;
  }

  int MoveEntryToTrash(const std::string& name, const std::string&) override {
    if (BadName(name)) return EINVAL;
    return WinMoveToRecycleBin(JoinPath(path_, name));
  }

  int Sync() override { return 0; }  // renames are written through (MOVEFILE_WRITE_THROUGH)

 private:
  HANDLE handle_;
  std::string path_;
  FileInfo info_;
};

HANDLE OpenForInfo(const std::string& path, bool follow_links) {
  return CreateFileW(LongPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                     nullptr);
}

}  // namespace

int WinStat(const std::string& path, bool follow_links, FileInfo& info) {
  HANDLE h = OpenForInfo(path, follow_links);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  const int err = InfoFromHandle(h, info);
  CloseHandle(h);
  return err;
}

int WinOpenForReading(const std::string& path, std::unique_ptr<ReadableFile>& file) {
  HANDLE h = CreateFileW(LongPath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A folder cannot be opened as a file at all: that is the wrong kind of entry, not a denial.
    const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return EINVAL;
    return ErrnoFromWin32(code);
  }
  FileInfo info;
  int err = InfoFromHandle(h, info);
  if (err == 0 && info.kind != EntryKind::File) err = EINVAL;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (err == 0 && GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A file kept by a filter (deduplicated, in the cloud) may give its content only when
    // opened through the filter: it is opened again so, and must still be the same file.
    HANDLE data = CreateFileW(LongPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    FileInfo same;
    if (data == INVALID_HANDLE_VALUE) {
      err = LastError();
    } else if ((err = InfoFromHandle(data, same)) == 0 &&
               (same.device != info.device || same.inode != info.inode)) {
      err = EAGAIN;
    }
    CloseHandle(h);
    h = data;
    if (err != 0 && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (err != 0) return err;
  }
  if (err != 0) {
    CloseHandle(h);
    return err;
  }
  file = std::make_unique<WinReadableFile>(h);
  return 0;
}

int WinOpenFolderHandle(const std::string& path, std::unique_ptr<FolderHandle>& folder) {
  // Shared for reading and writing, not for deletion: nobody renames or removes it meanwhile.
  HANDLE h = CreateFileW(LongPath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  FileInfo info;
  int err = InfoFromHandle(h, info);
  if (err == 0 && info.kind != EntryKind::Folder) err = ENOTDIR;
  if (err != 0) {
    CloseHandle(h);
    return err;
  }
  folder = std::make_unique<WinFolderHandle>(h, path, info);
  return 0;
}

int WinCreateAtomicFile(const std::string& path, std::unique_ptr<AtomicFile>& file) {
  std::string target = path;
  FileInfo info;
  if (WinStat(path, false, info) == 0 && info.kind == EntryKind::Link) {
    HANDLE h = OpenForInfo(path, true);
    if (h != INVALID_HANDLE_VALUE) {
      wchar_t buffer[32768];
      const DWORD n = GetFinalPathNameByHandleW(h, buffer, 32768, FILE_NAME_NORMALIZED);
      if (n > 0 && n < 32768) target = ShortForm(std::wstring_view(buffer, n));
      CloseHandle(h);
    }
  }
  const size_t slash = target.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return EISDIR;
  auto f = std::make_unique<WinAtomicFile>();
  if (int err = f->Open(folder, name); err != 0) return err;
  file = std::move(f);
  return 0;
}

int WinRename(const std::string& from, const std::string& to, bool replace) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails (EXDEV) instead of copying.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), flags) ? 0 : LastError();
}

int WinMoveToRecycleBin(const std::string& path) {
  // The shell takes no long-path prefix and wants a list ending with two NULs.
  std::wstring from = LongPath(path);
  if (from.rfind(L"\\\\?\\UNC\\", 0) == 0)
    from = L"\\\\" + from.substr(8);
  else if (from.rfind(L"\\\\?\\", 0) == 0)
    from = from.substr(4);
  // The shell's file operations take no path of MAX_PATH characters or more: such a file stays
  // where it is (the caller reports it) rather than risk a delete that is not undoable.
  if (from.size() >= MAX_PATH) return ENAMETOOLONG;
  from.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  // FOF_WANTNUKEWARNING: a file the bin cannot take is not deleted without the user's word.
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT | FOF_WANTNUKEWARNING;
  const int result = SHFileOperationW(&operation);
  if (result != 0) return ErrnoFromWin32(static_cast<DWORD>(result));
  if (operation.fAnyOperationsAborted) return ECANCELED;
  // The shell may report success for a file it left alone.
  if (GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return EACCES;
  return 0;
}

}  // namespace quillane
