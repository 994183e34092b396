#include "support/TempTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace quillane::test {

TTempTree::TTempTree() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                        "/quillane-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern + "/";
}

TTempTree::~TTempTree() {
  std::error_code ec;
  // Give back every permission a test took away, so that everything can be removed.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

void TTempTree::Write(std::string_view relative, std::string_view content) const {
  fs::path p = Path(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

void TTempTree::WriteSized(std::string_view relative, size_t size, uint32_t seed) const {
  Write(relative, SeededBytes(size, seed));
}

void TTempTree::Folder(std::string_view relative) const { fs::create_directories(Path(relative)); }

void TTempTree::Symlink(std::string_view relative, std::string_view target) const {
  fs::path p = Path(relative);
  fs::create_directories(p.parent_path());
  fs::create_symlink(std::string(target), p);
}

void TTempTree::HardLink(std::string_view relative, std::string_view existingRelative) const {
  fs::path p = Path(relative);
  fs::create_directories(p.parent_path());
  fs::create_hard_link(Path(existingRelative), p);
}

void TTempTree::Fifo(std::string_view relative) const {
  fs::path p = Path(relative);
  fs::create_directories(p.parent_path());
  if (mkfifo(p.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
}

void TTempTree::Remove(std::string_view relative) const { fs::remove_all(Path(relative)); }

std::string TTempTree::Read(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string SeededBytes(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    out[i] = static_cast<char>(x >> 24);
  }
  return out;
}

bool RunningAsRoot() { return geteuid() == 0; }

}  // namespace quillane::test
