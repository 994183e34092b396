// Temporary trees on Windows: in the user's temporary folder, removed with the long-path form so
// that trees beyond MAX_PATH go too.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/Env.h"
#include "support/TempTree.h"

namespace fs = std::filesystem;

namespace quillane::test {
namespace {

std::wstring Wide(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

fs::path LongForm(const std::string& path) {
  std::wstring wide = Wide(path);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  // The long form takes no "." or ".." and no relative path.
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), n, full.data(), nullptr));
  return fs::path(L"\\\\?\\" + full);
}

}  // namespace

fs::path NativePath(const std::string& path) {
  // Drive paths take the long form, as the program's own calls do, so that the standard
  // library reaches files beyond MAX_PATH too (also inside a folder it walks).
  if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
    return LongForm(path);
  return fs::path(Wide(path));
}

namespace {

std::string TempFolder() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0) throw std::runtime_error("no temporary folder");
  return Utf8(std::wstring(temp, n));
}

}  // namespace

TempTree::TempTree() : TempTree(TempFolder()) {}

TempTree::TempTree(const std::string& parent) {
  std::string base = parent;
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate =
        base + "quillane-test-" + std::to_string(GetCurrentProcessId()) + "-" +
        std::to_string(GetTickCount64() % 100000) + "-" + std::to_string(attempt);
    if (CreateDirectoryW(Wide(candidate).c_str(), nullptr)) {
      root_ = candidate + "\\";
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

namespace {

// Removes a file or a folder with everything in it, through long paths all the way down (the
// standard library's remove_all reaches no entry beyond MAX_PATH here). A link is removed, never
// followed.
void RemoveTree(std::wstring path) {
  while (!path.empty() && path.back() == L'\\')
    path.pop_back();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DeleteFileW(path.c_str());
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
      } while (FindNextFileW(find, &entry));
      FindClose(find);
    }
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

void TempTree::Remove(std::string_view relative) const {
  RemoveTree(LongForm(Path(relative)).wstring());
}

TempTree::~TempTree() {
  RemoveTree(LongForm(root_).wstring());
}

void TempTree::Fifo(std::string_view) const {
  throw std::runtime_error("Windows has no FIFOs in the file system");
}

std::string TempTree::DeepFile(std::string_view relative, std::string_view content) const {
  const int depth = 3;
  const size_t name_length = 250;
  Folder(relative);
  std::string path = Path(relative);
  while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
    path.pop_back();
  for (int i = 0; i < depth; ++i) {
    path += "\\" + std::string(name_length, static_cast<char>('a' + i % 26));
    if (!CreateDirectoryW(LongForm(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot create a deep folder");
  }
  path += "\\deep.bin";
  HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create the deep file");
  DWORD wrote = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr);
  CloseHandle(file);
  if (wrote != content.size()) throw std::runtime_error("short write");
  return path;
}

void TempTree::Symlink(std::string_view relative, std::string_view target) const {
  const fs::path link = LongForm(Path(relative));
  fs::create_directories(link.parent_path());
  std::wstring to = Wide(std::string(target));
  for (wchar_t& c : to)
    if (c == L'/') c = L'\\';
  const DWORD attributes = GetFileAttributesW(LongForm(std::string(target)).c_str());
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  if (!CreateSymbolicLinkW(link.c_str(), to.c_str(), flags) &&
      !CreateSymbolicLinkW(link.c_str(), to.c_str(), flags & ~SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    throw std::runtime_error("cannot create a symbolic link");
  if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES)
    throw std::runtime_error("the system made no symbolic link");
}

// Three levels of 250 reach beyond MAX_PATH and stay within the Unix limit that Wine, which
// hands whole paths to the Unix side, cannot pass.
size_t PathLimit() {
  return MAX_PATH;
}

bool SymlinksWork() {
  static const bool work = [] {
    TempTree probe;
    probe.Write("target", "t");
    try {
      probe.Symlink("link", probe.Path("target"));
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }();
  return work;
}

bool RunningAsRoot() {
  return false;
}

std::vector<std::string> OddNames() {
  // Windows names hold neither control characters nor " * ? < > | : \ /, and every name is
  // UTF-16, so there are no undecodable bytes either. The long name leaves room for the folder
  // within MAX_PATH, beyond which the Recycle Bin takes nothing.
  return {"quote's 'and' `ticks`",
          "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\xB7",
          std::string(150, 'n'),
          "-leading dash",
          " leading space",
          "$(not a command) & %PATH% ^caret",
          ".hidden",
          "semi;colon,comma=equals"};
}

// The Recycle Bin's files that came from the test's own tree (the folder holding home_trash's
// data\Trash folder): the bin is shared by every test. Under Wine the bin is the freedesktop.org
// trash of the Unix side ($XDG_DATA_HOME/Trash, reached through drive Z:), whose ".trashinfo"
// files name where each file came from; the shell's own view of the bin cannot be listed there.
std::vector<std::string> TrashContents(const std::string& home_trash) {
  std::vector<std::string> out;
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home == nullptr) return out;
  std::string tree = home_trash;
  for (int up = 0; up < 2; ++up) {  // up from the tree's data\Trash folder to the tree
    while (!tree.empty() && (tree.back() == '/' || tree.back() == '\\'))
      tree.pop_back();
    tree.erase(tree.find_last_of("/\\") + 1);
  }
  while (!tree.empty() && (tree.back() == '/' || tree.back() == '\\'))
    tree.pop_back();
  const std::string tree_name = "/" + tree.substr(tree.find_last_of("/\\") + 1) + "/";
  const std::string trash = std::string("Z:") + data_home + "/Trash/";
  if (!fs::exists(NativePath(trash + "info"))) return out;
  for (const auto& e : fs::directory_iterator(NativePath(trash + "info"))) {
    const std::u8string info_name = e.path().filename().u8string();
    std::string info;
    Env::Default().ReadWholeFile(trash + "info/" + std::string(info_name.begin(), info_name.end()),
                                 1 << 20, info);
    if (info.find(tree_name) == std::string::npos) continue;
    const std::string name(info_name.begin(),
                           info_name.end() - std::string_view(".trashinfo").size());
    std::string content;
    Env::Default().ReadWholeFile(trash + "files/" + name, 1 << 20, content);
    out.push_back(content);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool TrashTakesLongPaths() {
  return false;  // the Recycle Bin takes nothing beyond MAX_PATH
}

}  // namespace quillane::test
