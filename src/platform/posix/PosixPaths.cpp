#include "platform/posix/PosixPaths.h"

#include "platform/posix/PosixFileOps.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
  TDeepPath deep;
  int err = deep.Open(path);
  if (err != 0) {
    errno = err;
    return -1;
  }
  return openat(deep.DirFd(), deep.Leaf(), flags | O_CLOEXEC, mode);
}

TDeepPath::~TDeepPath() {
  if (owned_) close(dirFd_);
}

int TDeepPath::Open(const std::string& path) {
  if (path.size() < PATH_MAX) {
    dirFd_ = AT_FDCWD;
    leaf_ = path;
    return 0;
  }
  // Split off the last component (a trailing separator belongs to it).
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/')
    --end;
  size_t slash = path.rfind('/', end - 1);
  size_t leafStart = slash == std::string::npos ? 0 : slash + 1;
  leaf_ = path.substr(leafStart);
  if (leaf_.size() >= PATH_MAX) return ENAMETOOLONG;
  int fd = OpenPrefix(path, leafStart);
  if (fd == -1) return errno;
  dirFd_ = fd;
  owned_ = fd != AT_FDCWD;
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

TPosixAtomicFile::~TPosixAtomicFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !temp_.empty()) unlink(temp_.c_str());
}

int TPosixAtomicFile::Open(const std::string& path) {
  path_ = path;
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return EISDIR;
  std::string temp = folder + "." + base + ".XXXXXX";
  if (temp.size() >= PATH_MAX) return ENAMETOOLONG;
  fd_ = mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0) return errno;
  temp_ = temp;
  return 0;
}

int TPosixAtomicFile::Append(std::string_view data) {
  if (error_ == 0) error_ = fd_ < 0 ? EBADF : WriteAll(fd_, data);
  return error_;
}

int TPosixAtomicFile::Flush() {
  if (error_ != 0) return error_;
  if (fd_ < 0) return EBADF;
  int err = 0;
  if (!modeSet_) {
    // Keep the mode of the file being replaced; a new file gets the usual 0644.
    struct stat st;
    mode_t mode = stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    if (fchmod(fd_, mode) != 0) err = errno;
  }
  if (err == 0 && fsync(fd_) != 0) err = errno;
  if (close(fd_) != 0 && err == 0) err = errno;
  fd_ = -1;
  error_ = err;
  return err;
}

int TPosixAtomicFile::Commit() {
  int err = Flush();
  if (err == 0 && rename(temp_.c_str(), path_.c_str()) != 0) err = errno;
  if (err == 0) committed_ = true;
  error_ = err;
  return err;
}

int TPosixAtomicFile::CommitNoReplace() {
  int err = Flush();
  if (err == 0) err = PosixRenameNoReplace(temp_, path_);
  if (err == 0) committed_ = true;
  error_ = err;
  return err;
}

int TPosixAtomicFile::CopyAttributes(uint32_t mode, int64_t accessed, int64_t modified,
                                     int64_t modifiedNanoseconds) {
  if (fd_ < 0) return EBADF;
  if (fchmod(fd_, mode & 07777) != 0) return errno;
  modeSet_ = true;
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(accessed);
  times[0].tv_nsec = 0;
  times[1].tv_sec = static_cast<time_t>(modified);
  times[1].tv_nsec = static_cast<long>(modifiedNanoseconds);
  return futimens(fd_, times) == 0 ? 0 : errno;
}

}  // namespace quillane
