// Path helpers shared by the POSIX implementation: opening paths longer than PATH_MAX, writing
// whole buffers, and replacing a file atomically.
#pragma once

#include <string>
#include <string_view>

namespace quillane {

// open(2) for a path of any length: a path the kernel refuses as too long is reached folder by
// folder relative to open handles. Returns the descriptor, or -1 with errno set.
int OpenDeep(const std::string& path, int flags, int mode = 0);

// The folder that holds the last component of a path, opened so that the component can be used
// with the *at() calls whatever the path's length.
class TDeepPath {
 public:
  TDeepPath() = default;
  TDeepPath(const TDeepPath&) = delete;
  TDeepPath& operator=(const TDeepPath&) = delete;
  ~TDeepPath();
  // 0 or errno.
  int Open(const std::string& path);
  int DirFd() const { return dirFd_; }
  const char* Leaf() const { return leaf_.c_str(); }

 private:
  int dirFd_ = -100;  // AT_FDCWD
  bool owned_ = false;
  std::string leaf_;
};

// Writes all of data; 0 or errno.
int WriteAll(int fd, std::string_view data);

// A temporary file beside path, renamed over it by Commit.
class TPosixAtomicFile {
 public:
  ~TPosixAtomicFile();
  // 0 or errno.
  int Open(const std::string& path);
  int Append(std::string_view data);
  int Commit();
  int CommitNoReplace();
  int CopyAttributes(uint32_t mode, int64_t accessed, int64_t modified,
                     int64_t modifiedNanoseconds);

 private:
  int Flush();
  std::string path_, temp_;
  int fd_ = -1;
  int error_ = 0;
  bool committed_ = false;
  bool modeSet_ = false;
};

}  // namespace quillane
