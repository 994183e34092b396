// Temporary trees on Windows: in the user's temporary folder, removed with the long-path form so
// that trees beyond MAX_PATH go too.
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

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

TempTree::~TempTree() {
  std::error_code ignored;
  fs::remove_all(LongForm(root_), ignored);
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
  return {"quote's 'and' `ticks`", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\xB7", std::string(150, 'n'),
          "-leading dash", " leading space", "$(not a command) & %PATH% ^caret", ".hidden",
          "semi;colon,comma=equals"};
}

}  // namespace quillane::test
