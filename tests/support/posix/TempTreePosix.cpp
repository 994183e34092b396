// Temporary trees on POSIX systems: removal relative to open folders, FIFOs, deep paths.
#include "support/TempTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/Env.h"

namespace fs = std::filesystem;

namespace quillane::test {

namespace {

// Builds temporary trees below TMPDIR, or below /tmp when that is unset or not absolute, and takes
// them apart again. The constructor makes a unique folder and keeps it as the root; the destructor
// opens that root, has RemoveContents empty it and then removes the folder itself. DeepFile and
// RemoveContents move from one open folder to the next by single names, so the length of the whole
// path does not matter to them.
std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

}  // namespace

TempTree::TempTree() : TempTree(TempFolder()) {}

TempTree::TempTree(const std::string& parent) {
  std::string pattern = parent + "/quillane-test-XXXXXX";
  // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // Path appends relative names directly to the root, so the slash has to be part of it.
  root_ = pattern + "/";
}

namespace {

// Removes everything inside the open folder fd, relative to it, so that trees deeper than the
// path limit and folders a test made unreadable go too.
void RemoveContents(int fd) {
  fchmod(fd, 0700);
  // closedir also closes the descriptor given to fdopendir, so it gets a duplicate; fd is still
  // needed for the removals below.
  DIR* dir = fdopendir(dup(fd));
  if (dir == nullptr) return;
  // All names are collected before the first removal, so that deleting entries cannot disturb the
  // listing being read.
  std::vector<std::string> names;
  while (struct dirent* d = readdir(dir)) {
    std::string n = d->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(dir);
  for (const std::string& n : names) {
    struct stat st;
    // Without following links, a link to a folder counts as a plain entry: it is unlinked and its
    // target stays untouched.
    if (fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      // This must come before the open, which would fail on a folder with mode 000; the fchmod at
      // the start of the recursive call would be too late.
      fchmodat(fd, n.c_str(), 0700, 0);
      int sub = openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      if (sub >= 0) {
        RemoveContents(sub);
        close(sub);
      }
      unlinkat(fd, n.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(fd, n.c_str(), 0);
    }
  }
}

}  // namespace

void TempTree::Remove(std::string_view relative) const {
  fs::remove_all(NativePath(Path(relative)));
}

TempTree::~TempTree() {
  // A test may have taken away the root's own permissions, and the open below needs read access.
  chmod(root_.c_str(), 0700);
  int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    RemoveContents(fd);
    close(fd);
  }
  rmdir(root_.c_str());
}

void TempTree::Fifo(std::string_view relative) const {
  fs::path p = Path(relative);
  fs::create_directories(p.parent_path());
  if (mkfifo(p.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
}

// Twenty levels of 250 bytes plus a separator add 5020 bytes, which is beyond the 4096 of
// PathLimit.
std::string TempTree::DeepFile(std::string_view relative, std::string_view content) const {
  const int depth = 20;
  const size_t name_length = 250;
  Folder(relative);
  std::string path = Path(relative);
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  for (int i = 0; i < depth; ++i) {
    std::string name(name_length, static_cast<char>('a' + i % 26));
    // Existing folders are accepted, so a second call with the same relative folder reuses the
    // chain and overwrites deep.bin.
    if (mkdirat(fd, name.c_str(), 0755) != 0 && errno != EEXIST)
      throw std::runtime_error("mkdirat failed");
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    // The parent is closed before the result is checked, so it does not stay open when the throw
    // is taken.
    close(fd);
    if (next < 0) throw std::runtime_error("openat failed");
    fd = next;
    path += "/" + name;
  }
  int file = openat(fd, "deep.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  close(fd);
  if (file < 0) throw std::runtime_error("cannot create the deep file");
  if (write(file, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
    throw std::runtime_error("short write");
  close(file);
  return path + "/deep.bin";
}

void TempTree::Symlink(std::string_view relative, std::string_view target) const {
  fs::path p = NativePath(Path(relative));
  fs::create_directories(p.parent_path());
  // The target is stored as given, not resolved against the tree, and it need not exist.
  fs::create_symlink(std::string(target), p);
}

size_t PathLimit() {
  return 4096;
}

bool SymlinksWork() {
  return true;
}

fs::path NativePath(const std::string& path) {
  return fs::path(path);
}

bool RunningAsRoot() {
  return geteuid() == 0;
}

std::vector<std::string> OddNames() {
  return {"quote\"s 'and' `ticks`",
          "new\nline",
          "tab\there",
          "bad\xFF\xFE utf-8",
          "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\xB7",
          std::string(255, 'n'),
          "-leading dash",
          " leading and trailing ",
          "*?<>|:\\",
          "$(not a command)",
          ".hidden"};
}

// The freedesktop.org trash: "files/" holds the files, "info/" one ".trashinfo" each.
std::vector<std::string> TrashContents(const std::string& home_trash) {
  std::vector<std::string> out;
  if (!fs::exists(home_trash + "files")) return out;
  for (const auto& e : fs::directory_iterator(home_trash + "files")) {
    // A file without a record adds this message as well as its content, so it yields two entries.
    if (!fs::exists(home_trash + "info/" + e.path().filename().string() + ".trashinfo"))
      out.push_back("no .trashinfo for " + e.path().filename().string());
    std::string content;
    Env::Default().ReadWholeFile(e.path().string(), 1 << 20, content);
    out.push_back(content);
  }
  // Directory iteration has no fixed order; sorting lets tests compare the whole list.
  std::sort(out.begin(), out.end());
  return out;
}

bool TrashTakesLongPaths() {
  return true;
}

}  // namespace quillane::test
