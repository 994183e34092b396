// Path helpers shared by the POSIX implementation: opening paths longer than PATH_MAX, writing
// whole buffers, and reading an entry's information relative to an open folder.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/Env.h"

namespace quillane {

// open(2) for a path of any length: a path the kernel refuses as too long is reached folder by
// folder relative to open handles. Returns the descriptor, or -1 with errno set.
int OpenDeep(const std::string& path, int flags, int mode = 0);

// Creates every missing folder of path with this mode, one folder at a time from an open parent
// (so paths of any length work); links on the way are followed. 0 when path is a folder
// afterwards, else errno.
int CreateFoldersDeep(const std::string& path, mode_t mode);

// The folder that holds the last component of a path, opened so that the component can be used
// with the *at() calls whatever the path's length.
class DeepPath {
 public:
  DeepPath() = default;
  DeepPath(const DeepPath&) = delete;
  DeepPath& operator=(const DeepPath&) = delete;
  ~DeepPath();
  // 0 or errno.
  int Open(const std::string& path);
  int DirFd() const { return dir_fd_; }
  const char* Leaf() const { return leaf_.c_str(); }

 private:
  int dir_fd_ = -100;  // AT_FDCWD
  bool owned_ = false;
  std::string leaf_;
};

// Writes all of data; 0 or errno.
int WriteAll(int fd, std::string_view data);

// The path the system holds for an open descriptor; "" when it cannot tell.
std::string DescriptorPath(int fd);

inline EntryKind KindFromMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

// Information on the entry name of the folder dir_fd (the folder itself when name is empty).
// Inline, so that the folder walk, where it runs millions of times, gets its own fast copy.
inline int StatAt(int dir_fd, const char* name, bool follow_links, FileInfo& info) {
  struct statx sx;
  int flags = AT_NO_AUTOMOUNT | (follow_links ? 0 : AT_SYMLINK_NOFOLLOW);
  if (name[0] == '\0') flags |= AT_EMPTY_PATH;
  if (statx(dir_fd, name, flags, STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID, &sx) != 0)
    return errno;
  info.kind = KindFromMode(sx.stx_mode);
  info.size = static_cast<int64_t>(sx.stx_size);
  info.modified_utc = sx.stx_mtime.tv_sec;
  info.modified_nanoseconds = sx.stx_mtime.tv_nsec;
  info.accessed_utc = sx.stx_atime.tv_sec;
  info.accessed_nanoseconds = sx.stx_atime.tv_nsec;
  info.changed_utc = sx.stx_ctime.tv_sec;
  info.changed_nanoseconds = sx.stx_ctime.tv_nsec;
  info.created_utc = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
  info.device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  info.inode = sx.stx_ino;
  info.link_count = sx.stx_nlink;
  info.mode = sx.stx_mode & 07777;
  info.owner_id = sx.stx_uid;
  info.group_id = sx.stx_gid;
  info.mount_id = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
  return 0;
}

}  // namespace quillane
