/*
 * Reaches paths that are too long for one system call by walking them through open folder
 * descriptors, and adds small descriptor helpers. OpenDeep tries a plain open first and turns to
 * DeepPath on ENAMETOOLONG. DeepPath splits off the last component and has OpenPrefix open what
 * comes before it. At each step of a walk the next folder is opened before the previous descriptor
 * is closed.
 */
#include "platform/posix/PosixPaths.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/PathStyle.h"

namespace quillane {
namespace {

// Opens the folder path[0, end) component chunk by component chunk, each chunk shorter than
// PATH_MAX. Returns a descriptor (O_PATH), AT_FDCWD for an empty prefix, or -1 with errno.
int OpenPrefix(const std::string& path, size_t end) {
  int cur = AT_FDCWD;
  size_t pos = 0;
  while (pos < end) {
    size_t limit = pos + PATH_MAX - 2;
    size_t cut = end;
    // With PATH_MAX 4096 a cut falls at 4095 at most, so a chunk and its terminating zero still
    // fit. No separator in that window means a single component is too long.
    if (end - pos >= PATH_MAX - 1) {
      cut = path.rfind('/', limit);
      if (cut == std::string::npos || cut < pos) {
        if (cur != AT_FDCWD) close(cur);
        errno = ENAMETOOLONG;
        return -1;
      }
      cut += 1;  // keep the separator, so that a leading "/" opens the root
    }
    std::string chunk = path.substr(pos, cut - pos);
    int next = openat(cur, chunk.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Saved first, because close may change errno.
    int err = errno;
    if (cur != AT_FDCWD) close(cur);
    if (next < 0) {
      errno = err;
      return -1;
    }
    cur = next;
    pos = cut;
  }
  return cur;
}

}  // namespace

int OpenDeep(const std::string& path, int flags, int mode) {
  if (path.size() < PATH_MAX) {
    int fd = open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  }
  DeepPath deep;
  int err = deep.Open(path);
  if (err != 0) {
    errno = err;
    return -1;
  }
  // deep must outlive this call: its destructor closes the folder the leaf is opened in.
  return openat(deep.DirFd(), deep.Leaf(), flags | O_CLOEXEC, mode);
}

DeepPath::~DeepPath() {
  if (owned_) close(dir_fd_);
}

int DeepPath::Open(const std::string& path) {
  if (path.size() < PATH_MAX) {
    dir_fd_ = AT_FDCWD;
    leaf_ = path;
    return 0;
  }
  // Split off the last component (a trailing separator belongs to it).
  size_t end = path.size();
  // For "/a/b/" end stops at 4, the separator found is at 2, and the leaf becomes "b/" in the
  // folder "/a/".
  while (end > 1 && path[end - 1] == '/')
    --end;
  size_t slash = path.rfind('/', end - 1);
  size_t leaf_start = slash == std::string::npos ? 0 : slash + 1;
  leaf_ = path.substr(leaf_start);
  if (leaf_.size() >= PATH_MAX) return ENAMETOOLONG;
  int fd = OpenPrefix(path, leaf_start);
  // Compared with -1 exactly, since AT_FDCWD is negative too and is a valid result here.
  if (fd == -1) return errno;
  dir_fd_ = fd;
  owned_ = fd != AT_FDCWD;
  return 0;
}

int CreateFoldersDeep(const std::string& path, mode_t mode) {
  if (path.empty()) return ENOENT;
  int fd = open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string name = path.substr(start, slash - start);
    start = slash + 1;
    if (name.empty() || name == ".") continue;
    // EEXIST may also stand for a file; the openat below then fails through O_DIRECTORY.
    if (mkdirat(fd, name.c_str(), mode) != 0 && errno != EEXIST) {
      int err = errno;
      close(fd);
      return err;
    }
    int next = openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int err = errno;
    close(fd);
    if (next < 0) return err;
    fd = next;
  }
  close(fd);
  return 0;
}

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

std::string DescriptorPath(int fd) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string out(4096, '\0');
  for (;;) {
    ssize_t n = readlink(link.c_str(), out.data(), out.size());
    if (n < 0) return "";
    // readlink cuts silently, so a completely filled buffer counts as cut and is tried again four
    // times larger.
    if (static_cast<size_t>(n) < out.size()) {
      out.resize(static_cast<size_t>(n));
      // A folder removed meanwhile has no path any more.
      if (out.empty() || out[0] != '/' || out.ends_with(" (deleted)")) return "";
      return out;
    }
    out.resize(out.size() * 4);
  }
}

const PathStyle& NativePathStyle() {
  return kPosixPaths;
}

}  // namespace quillane
