// Env on Windows: wide-character calls only, UTF-8 inside the program, long paths everywhere.
// windows.h first: the other system headers need its types.
#include <windows.h>

#include <io.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <thread>
#include <vector>

#include "platform/Env.h"
#include "platform/win32/WinFiles.h"
#include "platform/win32/WinPaths.h"
#include "platform/win32/WinRegistry.h"

namespace quillane {
namespace {

// An empty string stays empty, so a folder that could not be found is not turned into "\", the
// root of the current drive. A path that already ends in either kind of slash is kept as it is.
std::string WithSeparator(std::string s) {
  if (!s.empty() && s.back() != '\\' && s.back() != '/') s += '\\';
  return s;
}

// Lists one folder through a Windows find handle. Start must succeed before the first Next,
// because the system hands over the first entry together with the handle. After Next returns
// false, Error tells a listing that was cut short from one that reached its end.
class WinFolderListing : public FolderListing {
 public:
  WinFolderListing(std::string path, const FileInfo& info) : path_(std::move(path)), info_(info) {}
  ~WinFolderListing() override {
    if (find_ != INVALID_HANDLE_VALUE) FindClose(find_);
  }

  int Start() {
    // The find call takes a pattern, not a folder, so "*" is joined to the path to match every
    // name in it.
    const std::wstring pattern = LongPath(JoinPath(path_, "*"));
    find_ = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data_, FindExSearchNameMatch, nullptr,
                             FIND_FIRST_EX_LARGE_FETCH);
    if (find_ == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) {
        // No handle exists in this case, so done_ must be set: it makes Next return before it
        // would pass the invalid handle to FindNextFileW.
        done_ = true;  // an empty folder on some file systems
        return 0;
      }
      return LastError();
    }
    // data_ already holds the first entry. Without this mark Next would fetch the second one at
    // once and the first would be lost.
    pending_ = true;
    return 0;
  }

  bool Next(DirEntry& entry) override {
    for (;;) {
      if (done_) return false;
      if (!pending_) {
        if (!FindNextFileW(find_, &data_)) {
          // Running out of entries is the normal end and leaves error_ at 0. Any other code is
          // kept for Error, since the false returned below looks the same to the caller in both
          // cases.
          if (GetLastError() != ERROR_NO_MORE_FILES) error_ = LastError();
          done_ = true;
          return false;
        }
      }
      pending_ = false;
      const wchar_t* n = data_.cFileName;
      // Skips exactly "." and "..", the folder itself and its parent, which would send a recursive
      // walk round in circles. Names that merely start with dots, such as ".git" or "..x", pass
      // the test and are listed.
      if (n[0] == L'.' && (n[1] == L'\0' || (n[1] == L'.' && n[2] == L'\0'))) continue;
      entry.name = Narrow(n);
      const DWORD a = data_.dwFileAttributes;
      // For a reparse point the listing's reserved field holds its tag.
      const bool link =
          (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLinkReparseTag(data_.dwReserved0);
      // The order of the tests matters: a link to a folder carries the directory attribute as
      // well, and would be reported as a folder, and so be walked into, if that were tested first.
      // A reparse point whose tag is not a link's falls through and counts as an ordinary folder,
      // device or file.
      entry.kind = link                                  ? EntryKind::Link
                   : (a & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder
                   : (a & FILE_ATTRIBUTE_DEVICE) != 0    ? EntryKind::Other
                                                         : EntryKind::File;
      entry.attributes =
          static_cast<uint8_t>(((a & FILE_ATTRIBUTE_HIDDEN) != 0 ? kHiddenEntry : 0) |
                               ((a & FILE_ATTRIBUTE_SYSTEM) != 0 ? kSystemEntry : 0));
      return true;
    }
  }
  int Error() const override { return error_; }
  // Works by path, not through the find handle: the name is joined to path_ and looked up afresh,
  // so the answer describes what is there now and may differ from the entry Next gave.
  int Stat(const std::string& name, bool follow_links, FileInfo& info) override {
    return WinStat(JoinPath(path_, name), follow_links, info);
  }
  const FileInfo& Info() const override { return info_; }
  bool OnPseudoFileSystem() override { return false; }

 private:
  std::string path_;
  // The folder's own information, taken by OpenFolder before the listing started; it is not
  // refreshed afterwards.
  FileInfo info_;
  HANDLE find_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data_{};
  bool pending_ = false;
  bool done_ = false;
  int error_ = 0;
};

// Owns the handle and closes it when destroyed. Closing reports nothing, so a caller that must
// know the data reached the disk has to call Flush and look at its result first.
class WinWritableFile : public WritableFile {
 public:
  explicit WinWritableFile(HANDLE handle) : handle_(handle) {}
  ~WinWritableFile() override { CloseHandle(handle_); }
  int Append(std::string_view data) override {
    while (!data.empty()) {
      DWORD wrote = 0;
      // WriteFile takes a 32-bit count, so each call asks for at most 1 GiB. A buffer of 2.5 GiB
      // goes out in calls of 1, 1 and 0.5 GiB, provided each call writes all it was asked to.
      const DWORD ask = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
      if (!WriteFile(handle_, data.data(), ask, &wrote, nullptr)) return LastError();
      // Advances by what was really written, not by what was asked for, so a short write is
      // continued from the right place.
      data.remove_prefix(wrote);
    }
    return 0;
  }
  int Flush() override { return FlushFileBuffers(handle_) ? 0 : LastError(); }

 private:
  HANDLE handle_;
};

// The lock lives exactly as long as this object. It takes over a handle on which Lock has already
// obtained the lock.
class WinFileLock : public FileLock {
 public:
  explicit WinFileLock(HANDLE handle) : handle_(handle) {}
  ~WinFileLock() override { CloseHandle(handle_); }  // closing releases the lock

 private:
  HANDLE handle_;
};

// The path of a known folder with a trailing backslash, or "" when the system has none. With
// KF_FLAG_DONT_VERIFY the path is given without checking that the folder exists, so callers cannot
// take its existence for granted.
std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path != nullptr)
    out = WithSeparator(Narrow(path));
  // The buffer belongs to the caller even when the call fails; freeing a null pointer does
  // nothing, so one call serves both outcomes.
  CoTaskMemFree(path);
  return out;
}

// Any failure gives "", whether the value is missing, has another type or does not fit the buffer,
// so callers cannot tell these apart.
std::string RegistryText(HKEY root, const wchar_t* key, const wchar_t* value) {
  wchar_t buffer[1024];
  DWORD size = sizeof buffer;
  if (RegGetValueW(root, key, value, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS)
    return "";
  return Narrow(buffer);
}

bool SameText(const std::string& a, const std::string& b) {
  return CompareStringOrdinal(Widen(a).c_str(), -1, Widen(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Holds no data members; each call asks the system anew. The int methods return 0 or an error
// number, and those that do their work here set their output only on success. The folder methods
// give paths that end in a backslash, or "" when the folder is unknown.
class WinEnv : public Env {
 public:
  std::vector<std::string> ProgramArguments(int argc, char** argv) override {
    int count = 0;
    // Splits the process's own wide command line instead of using argv, which is in the ANSI code
    // page and cannot hold every file name. The loop starts at 1 to leave out the program's name.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return Env::ProgramArguments(argc, argv);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
      args.push_back(Narrow(wide[i]));
    LocalFree(wide);
    return args;
  }
  int OpenFolder(const std::string& path, std::unique_ptr<FolderListing>& listing) override {
    FileInfo info;
    // Links are followed, so a link to a folder can be listed. Checking the kind here gives a
    // clear ENOTDIR for a file, rather than whatever the find call would say about a pattern below
    // it.
    if (int err = WinStat(path, true, info); err != 0) return err;
    if (info.kind != EntryKind::Folder) return ENOTDIR;
    auto l = std::make_unique<WinFolderListing>(path, info);
    if (int err = l->Start(); err != 0) return err;
    listing = std::move(l);
    return 0;
  }

  int OpenFolderHandle(const std::string& path, std::unique_ptr<FolderHandle>& folder) override {
    return WinOpenFolderHandle(path, folder);
  }

  int Stat(const std::string& path, bool follow_links, FileInfo& info) override {
    return WinStat(path, follow_links, info);
  }

  int CanonicalPath(const std::string& path, std::string& canonical) override {
    // Without FILE_FLAG_OPEN_REPARSE_POINT the open goes through links to the final target, whose
    // path is then asked for. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
    // Asking only for attributes, and sharing everything, lets it work on files that others have
    // open.
    HANDLE h = CreateFileW(LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), 32768, FILE_NAME_NORMALIZED);
    // A result of 32768 or more is the size the call would have needed, not a length written. The
    // error is read before CloseHandle, which could overwrite it.
    const int err = n == 0 || n >= 32768 ? LastError() : 0;
    CloseHandle(h);
    if (err != 0) return err;
    canonical = ShortForm(std::wstring_view(buffer.data(), n));
    // Drops trailing backslashes but stops at three characters, because "C:\" is the root while
    // "C:" means the current folder of that drive. "C:\a\" becomes "C:\a".
    while (canonical.size() > 3 && canonical.back() == '\\')
      canonical.pop_back();
    return 0;
  }

  int OpenForReading(const std::string& path, std::unique_ptr<ReadableFile>& file) override {
    return WinOpenForReading(path, file);
  }

  int CreateTextFile(const std::string& path, std::unique_ptr<WritableFile>& file) override {
    // CREATE_ALWAYS empties an existing file at once, so its old content is gone even if writing
    // fails later; CreateAtomicFile is the call for files that must not be lost. Others may read
    // the file meanwhile but not write to it.
    HANDLE h = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    file = std::make_unique<WinWritableFile>(h);
    return 0;
  }

  int CreateAtomicFile(const std::string& path, std::unique_ptr<AtomicFile>& file) override {
    return WinCreateAtomicFile(path, file);
  }

  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return WinRename(from, to, false);
  }

  int FreeSpace(const std::string& path, int64_t& bytes) override {
    ULARGE_INTEGER available;
    // The first figure is what this user may still use, which disk quotas can make smaller than
    // the free space of the whole volume.
    if (!GetDiskFreeSpaceExW(LongPath(path).c_str(), &available, nullptr, nullptr))
      return LastError();
    bytes = static_cast<int64_t>(available.QuadPart);
    return 0;
  }

  DriveKind DriveKindOf(const std::string& path) override {
    wchar_t volume[MAX_PATH];
    std::wstring wide = Widen(path);
    for (wchar_t& c : wide)
      if (c == L'/') c = L'\\';
    // Asks for the mount point that holds the path, not just its drive letter, so a volume mounted
    // in a folder is judged by its own kind. A failure gives Unknown.
    if (!GetVolumePathNameW(wide.c_str(), volume, MAX_PATH)) return DriveKind::Unknown;
    switch (GetDriveTypeW(volume)) {
      case DRIVE_FIXED:
      case DRIVE_RAMDISK:
        return DriveKind::Fixed;
      case DRIVE_REMOVABLE:
      case DRIVE_CDROM:
        return DriveKind::Removable;
      case DRIVE_REMOTE:
        return DriveKind::Network;
      default:
        return DriveKind::Unknown;
    }
  }

  int MoveToTrash(const std::string& path, const std::string&) override {
    return WinMoveToRecycleBin(path);
  }
  std::string TrashName() override { return "Recycle Bin"; }

  int ReadWholeFile(const std::string& path, size_t max_size, std::string& content) override {
    std::unique_ptr<ReadableFile> file;
    if (int err = WinOpenForReading(path, file); err != 0) return err;
    FileInfo info;
    // The size comes from the opened file, not from a second look at the path, so it belongs to
    // the file that is then read.
    if (int err = file->Info(info); err != 0) return err;
    // Checked before anything is allocated. A file of exactly max_size bytes is accepted and one
    // byte more gives EFBIG; a negative size turns into a huge number in the cast and is refused
    // too.
    if (static_cast<uint64_t>(info.size) > max_size) return EFBIG;
    std::string out(static_cast<size_t>(info.size), '\0');
    const int64_t n = file->ReadAt(0, out.data(), out.size());
    // ReadAt reports failure as a negated error number, so the sign is turned back for the caller.
    if (n < 0) return static_cast<int>(-n);
    // The file may have shrunk since its size was read; the content is cut to the bytes that
    // arrived, so no zero padding remains at its end.
    out.resize(static_cast<size_t>(n));
    content = std::move(out);
    return 0;
  }

  // A folder below the user's profile is the user's own already.
  int CreatePrivateFolders(const std::string& path) override { return CreateFolders(path); }
  std::optional<uint32_t> UserId() override { return std::nullopt; }

  int CreateFolders(const std::string& path) override {
    const std::wstring full = LongPath(path);
    // After the long-path prefix and the volume ("C:\" or "UNC\server\share\"), folder by folder.
    size_t at = full.rfind(L"\\\\?\\UNC\\", 0) == 0 ? full.find(L'\\', full.find(L'\\', 8) + 1)
                                                   : full.find(L'\\', 4);
    // Invariant: at is the separator before the next folder to create. For "\\?\C:\a\b" it starts
    // at 6, so "\\?\C:\a" is created, then at is 8 and the whole path follows. With no separator
    // left, next is npos, substr takes everything and the loop ends.
    while (at != std::wstring::npos && at < full.size()) {
      size_t next = full.find(L'\\', at + 1);
      const std::wstring part = full.substr(0, next);
      // A part that ends right after at has no name in it, which happens with a trailing or
      // doubled separator, and is skipped. An existing folder is no error, so another program
      // creating the same folders at the same time does no harm.
      if (part.size() > at + 1 && !CreateDirectoryW(part.c_str(), nullptr)) {
        // Must be read before GetFileAttributesW, which may replace it. A file standing where a
        // folder is needed also reports ERROR_ALREADY_EXISTS; the attributes reveal it, and the
        // answer is ENOTDIR.
        const DWORD code = GetLastError();
        const DWORD attributes = GetFileAttributesW(part.c_str());
        if (code != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
          return code == ERROR_ALREADY_EXISTS ? ENOTDIR : ErrnoFromWin32(code);
      }
      at = next;
    }
    return 0;
  }

  // Waits until the current holder lets go, whereas TryLockFile returns EWOULDBLOCK at once when
  // the lock is taken.
  int LockFile(const std::string& path, std::unique_ptr<FileLock>& lock) override {
    return Lock(path, LOCKFILE_EXCLUSIVE_LOCK, lock);
  }
  int TryLockFile(const std::string& path, std::unique_ptr<FileLock>& lock) override {
    return Lock(path, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, lock);
  }

  static int Lock(const std::string& path, DWORD flags, std::unique_ptr<FileLock>& lock) {
    // The file goes when the last program holding it open closes it.
    HANDLE h = CreateFileW(LongPath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    // The zeroed structure gives offset 0, and the two MAXDWORD halves of the length stretch the
    // lock over every possible byte. It therefore works on an empty file, since Windows allows
    // locking beyond the end.
    OVERLAPPED whole{};
    if (!LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
      // Saved before CloseHandle, which could change the last error.
      const DWORD code = GetLastError();
      CloseHandle(h);
      return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? EWOULDBLOCK
                                                                      : ErrnoFromWin32(code);
    }
    lock = std::make_unique<WinFileLock>(h);
    return 0;
  }

  std::string HomeFolder() override { return KnownFolder(FOLDERID_Profile); }

  std::vector<std::string> OtherUsersHomes() override {
    const std::string own = HomeFolder();
    // A set, so that a home listed for several profiles appears once; the result is sorted as a
    // side effect.
    std::set<std::string> homes;
    HKEY list;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", 0,
                      KEY_READ, &list) != ERROR_SUCCESS)
      return {};
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      // Reset in each round because the call replaces it with the length of the name it found; a
      // short name would otherwise leave too little room for a longer one after it.
      DWORD length = 256;
      if (RegEnumKeyExW(list, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      wchar_t raw[1024];
      DWORD size = sizeof raw;
      if (RegGetValueW(list, name, L"ProfileImagePath", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ,
                       nullptr, raw, &size) != ERROR_SUCCESS)
        continue;
      const std::string home = WithSeparator(Narrow(raw));
      // Both sides went through WithSeparator, so only the case of letters can differ between two
      // spellings of the same path, and SameText ignores that.
      if (!SameText(home, own)) homes.insert(home);
    }
    RegCloseKey(list);
    return {homes.begin(), homes.end()};
  }

  std::vector<std::string> UserDataFolders() override {
    std::vector<std::string> folders;
    for (const std::string& f : {KnownFolder(FOLDERID_RoamingAppData), KnownFolder(FOLDERID_LocalAppData)})
      if (!f.empty()) folders.push_back(f);
    return folders;
  }

  // Windows, the program folders and ProgramData.
  std::vector<std::string> SystemFolders() override {
    std::vector<std::string> folders;
    for (REFKNOWNFOLDERID id : {FOLDERID_Windows, FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86,
                                FOLDERID_ProgramData}) {
      std::string folder = KnownFolder(id);
      // Two of these identifiers can lead to the same folder, as the two program folders do on
      // 32-bit Windows; the search keeps the list free of repeats and in this order.
      if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
    }
    return folders;
  }
  std::vector<std::string> PseudoFolders() override { return {}; }

  std::string DesktopFolder() override { return KnownFolder(FOLDERID_Desktop); }
  std::string CacheFolder() override { return KnownFolder(FOLDERID_LocalAppData); }
  std::string RuntimeFolder() override { return ""; }

  std::string DocumentsFolder() override {
    std::string documents = KnownFolder(FOLDERID_Documents);
    return documents.empty() ? HomeFolder() : documents;
  }

  std::string ProgramFolder() override {
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), 32768);
    // A full buffer means the path was cut off, and a cut path would name the wrong folder, so it
    // counts as a failure.
    if (n == 0 || n >= 32768) return "";
    std::string path = ShortForm(std::wstring_view(buffer.data(), n));
    // Keeps everything up to and including the last backslash: "C:\app\q.exe" gives "C:\app\".
    // With no backslash, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.find_last_of('\\') + 1);
  }

  std::string WorkingFolder() override {
    // Asked for its size, the call counts the terminating null; when it fills the buffer, it does
    // not. For "C:\w" n is 5 and got is 4, so the resize removes the null from the text.
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring buffer(n, L'\0');
    const DWORD got = GetCurrentDirectoryW(n, buffer.data());
    buffer.resize(got);
    return WithSeparator(ShortForm(buffer));
  }

  bool IsTerminal(int stream) override { return _isatty(stream) != 0; }

  SystemFacts ReadSystemFacts() override {
    SystemFacts f;
    // The true version: GetVersionEx answers what the program's manifest asks for.
    using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW version{};
    // The system uses this field to tell which form of the structure it was given, so it must be
    // set before the call.
    version.dwOSVersionInfoSize = sizeof version;
    // ntdll.dll is loaded in every Windows process, so a handle without a reference of its own is
    // enough and nothing has to be released. If the function cannot be found, os_name keeps its
    // default.
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
      auto call = reinterpret_cast<RtlGetVersionCall>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
      if (call != nullptr && call(&version) == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "Windows %lu.%lu (build %lu)", version.dwMajorVersion,
                      version.dwMinorVersion, version.dwBuildNumber);
        f.os_name = text;
      }
    }
    // The first processor's entry stands for the whole machine.
    const wchar_t* cpu_key = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    std::string cpu = RegistryText(HKEY_LOCAL_MACHINE, cpu_key, L"ProcessorNameString");
    const size_t b = cpu.find_first_not_of(' ');
    // Trims spaces at both ends: for "  X 1 " b is 2 and the last other character is at 4, so 3
    // characters remain. Text of spaces only has no such position and gives "".
    f.cpu_name = b == std::string::npos ? "" : cpu.substr(b, cpu.find_last_not_of(' ') - b + 1);
    DWORD mhz = 0, size = sizeof mhz;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, cpu_key, L"~MHz", RRF_RT_REG_DWORD, nullptr, &mhz, &size) ==
        ERROR_SUCCESS)
      f.cpu_mhz = static_cast<int>(mhz);
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (GlobalMemoryStatusEx(&memory)) {
      f.total_memory = memory.ullTotalPhys;
      f.memory_load = static_cast<int>(memory.dwMemoryLoad);
    }
    return f;
  }

  unsigned LogicalProcessors() override {
    // Counts over all processor groups. A group holds at most 64 processors, so asking about one
    // group alone would report too few on larger machines. A failure, reported as 0, becomes 1, so
    // callers can divide by the result or start that many threads.
    const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return n == 0 ? 1 : n;
  }

  void SetCurrentThreadPriority(int level) override {
    static constexpr int kPriorities[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                                          THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                          THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                          THREAD_PRIORITY_TIME_CRITICAL};
    // Levels run from 0 (idle) to 6 (time critical), with 3 as normal. Values outside are clamped,
    // since they would index past the table: -2 acts as 0 and 9 as 6.
    if (level < 0) level = 0;
    if (level > 6) level = 6;
    SetThreadPriority(GetCurrentThread(), kPriorities[level]);
  }

  // Makes a key whose plain byte order is the user's language order, so sorting needs one
  // conversion per name instead of a language-aware comparison per pair. Case is ignored: "a" and
  // "A" give equal keys, so equal keys do not prove equal texts. The keys are binary, not text for
  // display.
  std::string CollationKey(std::string_view text) override {
    const std::wstring wide = Widen(text);
    const DWORD flags = LCMAP_SORTKEY | LINGUISTIC_IGNORECASE;
    // A first call without a buffer only measures. With LCMAP_SORTKEY the size is in bytes, not
    // wide characters, which is why a byte string of n receives the key below. Empty text cannot
    // be mapped and comes back as "" through the fallback.
    const int n = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.c_str(),
                                static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
    if (n <= 0) return Narrow(wide);
    std::string key(static_cast<size_t>(n), '\0');
    LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.c_str(), static_cast<int>(wide.size()),
                  reinterpret_cast<LPWSTR>(key.data()), n, nullptr, nullptr, 0);
    while (!key.empty() && key.back() == '\0')
      key.pop_back();
    return key;
  }

  UserRegistry* Registry() override { return &CurrentUserRegistry(); }

  int64_t NowUtc() override { return static_cast<int64_t>(time(nullptr)); }

  CalendarTime LocalTime(int64_t utc_seconds) override {
    const time_t t = static_cast<time_t>(utc_seconds);
    std::tm tm{};
    localtime_s(&tm, &t);
    // std::tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }

  int64_t UtcFromLocal(const CalendarTime& l) override {
    std::tm tm = ToTm(l);
    // Lets the C library work out whether daylight saving time applies on that date. A fixed 0
    // would declare standard time and move summer times by the daylight saving offset.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
  }
};

}  // namespace

Env& Env::Default() {
  // Built on the first call and shared by the whole program; the language guarantees a single
  // construction even when several threads call at once.
  static WinEnv env;
  return env;
}

// Bit 0x40000000 marks an error number that carries a Windows code in its low 16 bits: 0x40000005
// gives 5, access denied. Numbers without the bit are errno values and go through the table.
uint32_t SystemErrorCode(int error) {
  if ((error & 0x40000000) != 0) return static_cast<uint32_t>(error & 0xFFFF);
  // The code each errno value the core acts on stands for.
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EACCES:
      return ERROR_ACCESS_DENIED;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOTDIR:
      return ERROR_DIRECTORY;
    case EPERM:
      return ERROR_PRIVILEGE_NOT_HELD;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOTSUP:
      return ERROR_NOT_SUPPORTED;
    case ECANCELED:
      return ERROR_CANCELLED;
    default:
      // Returning the number unchanged is also a signal: ErrorText takes it to mean that there is
      // no system code to look up.
      return static_cast<uint32_t>(error);
  }
}

std::string ErrorText(int error) {
  // An error with a system code takes the system's own wording; the few the core names itself
  // (ESTALE for a file that changed under it) take the C library's.
  const uint32_t code = SystemErrorCode(error);
  // EEXIST, for example, is 17 and becomes 80, so it goes on to the system's message; a number
  // that comes back unchanged is worded by strerror. The bit is tested first, because a marked
  // error always holds a system code.
  if ((error & 0x40000000) == 0 && code == static_cast<uint32_t>(error)) return std::strerror(error);
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
  // text, hence the cast of a pointer to a pointer. Some messages contain placeholders such as %1;
  // as no arguments are passed, they must be left alone with FORMAT_MESSAGE_IGNORE_INSERTS.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string out = n > 0 ? Narrow(std::wstring_view(text, n)) : "Unknown error";
  // Frees the system's buffer only after its text was copied into out. When no message was found,
  // text is still null and the call does nothing.
  LocalFree(text);
  // System messages end in a line break, which would break up the line in which a caller quotes
  // them: "Access is denied.\r\n" becomes "Access is denied."
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
    out.pop_back();
  return out;
}

}  // namespace quillane
