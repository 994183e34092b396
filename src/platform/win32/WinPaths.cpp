/*
 * Converts paths, error codes, times and file information between the program's forms and those of
 * Win32. A path goes out through LongPath, which widens and prefixes it, and comes back through
 * ShortForm, which strips the prefix and narrows it. InfoFromHandle builds on the time, link and
 * error helpers to fill a FileInfo from an open handle. Nothing here keeps state between calls.
 */
#include "platform/win32/WinPaths.h"

#include <cerrno>
#include <vector>

#include "platform/PathStyle.h"

namespace quillane {
namespace {

// Marks a system error code the core has no errno for; see SystemErrorCode.
constexpr int kWin32Mark = 0x40000000;

// FILETIME counts 100 ns ticks from 1601; this is the tick count at the start of 1970, 11644473600
// seconds times 10000000.
constexpr int64_t kUnixEpochIn100ns = 116444736000000000LL;

}  // namespace

// The first call measures, the second converts. Because the length is passed explicitly, n counts
// no terminating NUL and the string needs no trimming. Empty text returns early, since the system
// call rejects a length of zero.
std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring LongPath(const std::string& path) {
  std::wstring wide = Widen(path);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  // After this prefix the system takes the rest literally, so a path that already has it skips the
  // resolving below.
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // The full path resolves "." and ".." and a relative path, as the long form does not.
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  // The measuring call counts the terminating NUL, the filling call does not, hence the resize. If
  // the path cannot be resolved, the text as given gets the prefix.
  if (n > 0) {
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    full.resize(n);
    wide = full;
  }
  // A network path swaps its two leading backslashes for the UNC prefix: "\\server\share" becomes
  // "\\?\UNC\server\share".
  if (wide.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + wide.substr(2);
  return L"\\\\?\\" + wide;
}

std::string ShortForm(std::wstring_view path) {
  // Tested before the plain prefix, which a UNC path also begins with; the other order would leave
  // "UNC\server\share".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return "\\\\" + Narrow(path.substr(8));
  if (path.rfind(L"\\\\?\\", 0) == 0) return Narrow(path.substr(4));
  return Narrow(path);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder adds no separator, so the name stays relative instead of pointing at the root
  // of the drive.
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '\\' || last == '/' ? folder + name : folder + "\\" + name;
}

// Several system codes may share one errno, so a caller that must tell them apart has to look at
// GetLastError itself, as WinOpenForReading does for a denied folder.
int ErrnoFromWin32(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TOO_MANY_LINKS:
      return EMLINK;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_PRIVILEGE_NOT_HELD:
      return EPERM;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOTSUP;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      // Keeps the low 16 bits under the mark: code 11 becomes 0x4000000B. The mark leaves the sign
      // bit clear, so the value is positive and ReadSome can return it negated.
      return kWin32Mark | static_cast<int>(code & 0xFFFF);
  }
}

void FromFileTime(const FILETIME& time, int64_t& seconds, int64_t& nanoseconds) {
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
      kUnixEpochIn100ns;
  // Rounds towards the past, so that nanoseconds are never negative. One tick before 1970 (-1)
  // gives seconds -1 and nanoseconds 999999900, where plain division would give 0 and -100.
  seconds = ticks >= 0 ? ticks / 10000000 : -((-ticks + 9999999) / 10000000);
  nanoseconds = (ticks - seconds * 10000000) * 100;
}

FILETIME ToFileTime(int64_t seconds, int64_t nanoseconds) {
  // The reverse of FromFileTime, to the 100 ns a tick can hold: 150 nanoseconds become one tick
  // and the other 50 are dropped.
  const uint64_t ticks = static_cast<uint64_t>(seconds * 10000000 + nanoseconds / 100 + kUnixEpochIn100ns);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

bool IsLinkReparseTag(DWORD tag) {
  // Symbolic links and junctions name another entry; other reparse points (deduplicated,
  // cloud or compressed files) are the files themselves.
  return IsReparseTagNameSurrogate(tag) || tag == IO_REPARSE_TAG_SYMLINK ||
         tag == IO_REPARSE_TAG_MOUNT_POINT;
}

// The link test comes first because a link to a folder carries the directory attribute too. A
// reparse point whose tag cannot be read counts as a link, the cautious choice for callers that
// refuse links; one with another tag falls through to the tests for folder and file.
int InfoFromHandle(HANDLE handle, FileInfo& info) {
  BY_HANDLE_FILE_INFORMATION data;
  if (!GetFileInformationByHandle(handle, &data)) return LastError();
  FILE_BASIC_INFO basic;
  const bool have_basic = GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
       IsLinkReparseTag(tag.ReparseTag)))
    info.kind = EntryKind::Link;
  else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    info.kind = EntryKind::Folder;
  else if (GetFileType(handle) == FILE_TYPE_DISK)
    info.kind = EntryKind::File;
  else
    info.kind = EntryKind::Other;
  info.size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  int64_t ns = 0;
  FromFileTime(data.ftLastWriteTime, info.modified_utc, info.modified_nanoseconds);
  FromFileTime(data.ftLastAccessTime, info.accessed_utc, info.accessed_nanoseconds);
  FromFileTime(data.ftCreationTime, info.created_utc, ns);
  // The change time comes only with the basic information; without it the time of the last write
  // stands in.
  if (have_basic) {
    FILETIME change;
    change.dwLowDateTime = static_cast<DWORD>(basic.ChangeTime.QuadPart & 0xFFFFFFFF);
    change.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(basic.ChangeTime.QuadPart) >> 32);
    FromFileTime(change, info.changed_utc, info.changed_nanoseconds);
  } else {
    info.changed_utc = info.modified_utc;
    info.changed_nanoseconds = info.modified_nanoseconds;
  }
  info.device = data.dwVolumeSerialNumber;
  // Together with device this identifies the file; WinOpenForReading compares both to see that a
  // second open reached the same one.
  info.inode = (static_cast<uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
  info.link_count = data.nNumberOfLinks;
  // Permission bits made up from the read-only attribute alone; access control lists are not
  // consulted.
  info.mode = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0644;
  info.owner_id = 0;
  info.group_id = 0;
  info.mount_id = data.dwVolumeSerialNumber;
  return 0;
}

const PathStyle& NativePathStyle() {
  return kWindowsPaths;
}

}  // namespace quillane
