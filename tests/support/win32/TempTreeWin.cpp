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
  return fs::path(L"\\\\?\\" + wide);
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
      root_ = candidate + "/";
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

std::string TempTree::DeepFile(std::string_view relative, int depth, size_t name_length,
                               std::string_view content) const {
  Folder(relative);
  std::string path = Path(relative);
  while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
    path.pop_back();
  for (int i = 0; i < depth; ++i) {
    path += "/" + std::string(name_length, static_cast<char>('a' + i % 26));
    std::error_code error;
    fs::create_directory(LongForm(path), error);
    if (error) throw std::runtime_error("cannot create a deep folder");
  }
  path += "/deep.bin";
  HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create the deep file");
  DWORD wrote = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr);
  CloseHandle(file);
  if (wrote != content.size()) throw std::runtime_error("short write");
  return path;
}

bool RunningAsRoot() {
  return false;
}

}  // namespace quillane::test
