/*
 * Reads files, writes them atomically and works on folders, with system calls relative to an open
 * descriptor, so a folder renamed or replaced elsewhere does not redirect later steps. A folder
 * handle yields readable files, atomic files and further handles beneath it; the free functions at
 * the end make the same objects from a path or a descriptor. Each object owns its descriptor and
 * closes it when destroyed. An atomic file is opened, filled and then committed, and its final
 * step goes through the same rename function that folder handles use. Failures come back as errno
 * values, negated where the result is also a byte count.
 */
#include "platform/posix/PosixFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/posix/PosixFileOps.h"
#include "platform/posix/PosixPaths.h"

namespace quillane {
namespace {

// Owns fd_. Reads use pread, which leaves the descriptor's file position alone, so reads at
// different offsets do not disturb one another.
class PosixReadableFile : public ReadableFile {
 public:
  explicit PosixReadableFile(int fd) : fd_(fd) {}
  ~PosixReadableFile() override { close(fd_); }
  // Repeats pread until the buffer is full or the file ends, so a result below length means the
  // end was reached. With 10 bytes in the file, offset 4 and length 100, the first pread gives 6,
  // the second 0, and 6 is returned. An error gives -errno even when earlier rounds had read
  // something.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t length) override {
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < length) {
      ssize_t n = pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return -errno;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
  }
  // One successful pread, so unlike ReadAt the count may be short before the end of the file; for
  // a nonzero length, 0 means the end.
  int64_t ReadSome(uint64_t offset, void* buffer, size_t length) override {
    for (;;) {
      ssize_t n = pread(fd_, buffer, length, static_cast<off_t>(offset));
      if (n >= 0) return n;
      if (errno != EINTR) return -errno;
    }
  }
  // Length 0 means up to the end of the file. The result is dropped because this is only a hint.
  void AdviseSequential() override { posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }
  int Info(FileInfo& info) override { return StatAt(fd_, "", false, info); }
  // Asks for the size of the name list, fetches the list, then does the same for each value. A
  // file system without extended attributes gives success and an empty list; an attribute that
  // cannot be read is left out and does not fail the call.
  int ExtendedAttributes(std::vector<ExtendedAttribute>& attributes) override {
    attributes.clear();
    std::string names;
    for (;;) {
      ssize_t n = flistxattr(fd_, nullptr, 0);
      if (n < 0) return errno == ENOTSUP ? 0 : errno;
      names.assign(static_cast<size_t>(n), '\0');
      n = flistxattr(fd_, names.data(), names.size());
      if (n >= 0) {
        // The list may have shrunk between the two calls; without this the unused tail would stay
        // as NULs.
        names.resize(static_cast<size_t>(n));
        break;
      }
      if (errno != ERANGE) return errno;  // the list grew meanwhile: ask again
    }
    // The names lie one after another, each ended by a NUL: for "user.a\0user.b\0", at goes 0, 7,
    // 14 and stops at the size.
    for (size_t at = 0; at < names.size();) {
      std::string name = names.c_str() + at;
      at += name.size() + 1;
      // Happens when the first call reported 0 bytes: the second is then a size query too, and if
      // a name was added in between, names is resized to plain NULs.
      if (name.empty()) continue;
      ssize_t n = fgetxattr(fd_, name.c_str(), nullptr, 0);
      if (n < 0) continue;  // gone meanwhile, or not ours to read
      std::string value(static_cast<size_t>(n), '\0');
      n = fgetxattr(fd_, name.c_str(), value.data(), value.size());
      if (n < 0) continue;
      value.resize(static_cast<size_t>(n));
      attributes.push_back({std::move(name), std::move(value)});
    }
    return 0;
  }

  int ShareBlocksWith(ReadableFile& source, uint64_t length, SharedBlocks& shared) override;
  int Extents(std::vector<FileExtent>& extents) override;

 private:
  int fd_;
};

// Makes this file share storage with source wherever the kernel finds the bytes equal, at the same
// offsets in both. The kernel does the comparing, so the contents never pass through here. A
// return of 0 does not mean all was shared: the caller must also look at shared.differed.
// shared.bytes counts what was done before any stop.
int PosixReadableFile::ShareBlocksWith(ReadableFile& source, uint64_t length,
                                       SharedBlocks& shared) {
  shared = {};
  auto* from = dynamic_cast<PosixReadableFile*>(&source);
  if (from == nullptr) return EXDEV;
  // Btrfs takes at most 16 MiB a call; other file systems take as much or more.
  constexpr uint64_t kPiece = 16 << 20;
  // The request and its one target, laid out as the call reads them.
  alignas(
      file_dedupe_range) char buffer[sizeof(file_dedupe_range) + sizeof(file_dedupe_range_info)];
  auto* range = reinterpret_cast<file_dedupe_range*>(buffer);
  auto* target = reinterpret_cast<file_dedupe_range_info*>(buffer + sizeof(file_dedupe_range));
  while (shared.bytes < length) {
    // A length of 40 MiB goes as 16, 16 and 8 MiB, provided each piece is taken whole.
    const uint64_t piece = std::min(kPiece, length - shared.bytes);
    // The kernel writes its answer into the same buffer, so each round starts from zeros.
    std::fill(std::begin(buffer), std::end(buffer), 0);
    range->src_offset = shared.bytes;
    range->src_length = piece;
    range->dest_count = 1;
    // The call is made on the source's descriptor, and this file is the one whose blocks are
    // replaced.
    target->dest_fd = fd_;
    target->dest_offset = shared.bytes;
    // Refused at the first piece: a system without the call, or a file system without shared
    // blocks. Later, a failure is only that.
    auto refused = [&](int err) {
      return shared.bytes == 0 && (err == ENOTTY || err == EOPNOTSUPP || err == EINVAL) ? ENOTSUP
                                                                                        : err;
    };
    if (ioctl(from->fd_, FIDEDUPERANGE, range) != 0) return refused(errno);
    if (target->status == FILE_DEDUPE_RANGE_DIFFERS) {
      shared.differed = true;
      return 0;
    }
    // The ioctl can succeed as a whole while its one target failed; that error sits in status as a
    // negative errno.
    if (target->status < 0) return refused(-target->status);
    if (target->bytes_deduped == 0) return EIO;  // no progress: never loop for ever
    // Advances by what the kernel did, which may be less than piece; the next round then starts at
    // the first byte not yet shared.
    shared.bytes += target->bytes_deduped;
  }
  return 0;
}

// Lists where the file's data lies on the device, 256 extents a call. A file of 600 extents takes
// three calls, giving 256, 256 and 88.
int PosixReadableFile::Extents(std::vector<FileExtent>& extents) {
  extents.clear();
  constexpr unsigned kBatch = 256;
  std::vector<char> buffer(sizeof(fiemap) + kBatch * sizeof(fiemap_extent));
  uint64_t start = 0;
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), 0);
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_start = start;
    map->fm_length = FIEMAP_MAX_OFFSET - start;
    map->fm_flags = 0;  // data not yet written out shows without a place: never "the same"
    map->fm_extent_count = kBatch;
    if (ioctl(fd_, FS_IOC_FIEMAP, map) != 0)
      return errno == ENOTTY || errno == EOPNOTSUPP ? ENOTSUP : errno;
    // Nothing mapped from start on: an empty file, or only a hole up to the end.
    if (map->fm_mapped_extents == 0) return 0;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
      const fiemap_extent& e = map->fm_extents[i];
      // With any of these flags the physical address is missing or is not that of a block of its
      // own, so 0 is recorded. Two such extents must not be taken for the same storage.
      const bool placed = (e.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC |
                                         FIEMAP_EXTENT_DATA_INLINE)) == 0;
      extents.push_back({e.fe_logical, placed ? e.fe_physical : 0, e.fe_length,
                         (e.fe_flags & FIEMAP_EXTENT_SHARED) != 0});
      if ((e.fe_flags & FIEMAP_EXTENT_LAST) != 0) return 0;
      // If the batch runs out before the last extent, the next call goes on where this one ended.
      start = e.fe_logical + e.fe_length;
    }
  }
}

// Flushes a folder so that the names just given in it survive a crash.
int SyncFolder(int dir_fd) {
  // Opened anew because dir_fd may be an O_PATH descriptor, as the folder handles hold, and fsync
  // refuses those.
  int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  // File systems that cannot flush a folder have nothing to flush.
  return err == EINVAL || err == EROFS ? 0 : err;
}

// A file written under a temporary name in a folder and given its name by Commit.
class PosixAtomicFile : public AtomicFile {
 public:
  ~PosixAtomicFile() override {
    if (fd_ >= 0) close(fd_);
    // Without a commit the temporary file is removed. This needs dir_fd_, which is therefore
    // closed last.
    if (!committed_ && !temp_.empty()) unlinkat(dir_fd_, temp_.c_str(), 0);
    if (dir_fd_ >= 0) close(dir_fd_);
  }

  // Takes over dir_fd.
  int Open(int dir_fd, const std::string& name) {
    // Stored before any check, so that the destructor closes it even when Open fails.
    dir_fd_ = dir_fd;
    name_ = name;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
      return EINVAL;
    for (int attempt = 0; attempt < 100; ++attempt) {
      uint64_t random = 0;
      if (getrandom(&random, sizeof random, 0) != sizeof random)
        random = static_cast<uint64_t>(getpid()) * 7919u + static_cast<uint64_t>(attempt);
      std::string suffix = "." + std::to_string(random % 1000000000ull);
      std::string temp = "." + name + suffix;
      // With a name of 250 bytes and nine digits, the dot, the name and the suffix make 261 bytes,
      // over the limit of 255; the short fixed name is used then.
      if (temp.size() > NAME_MAX) temp = ".quillane" + suffix;
      int fd =
          openat(dir_fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        fd_ = fd;
        temp_ = temp;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  int Append(std::string_view data) override {
    // The first error sticks: later calls write nothing and return it, and Finish refuses to give
    // the name to an incomplete file.
    if (error_ == 0) error_ = fd_ < 0 ? EBADF : WriteAll(fd_, data);
    return error_;
  }
  int Commit() override { return Finish(true); }
  int CommitNoReplace() override { return Finish(false); }

  // Call it after the last Append, since writing would change the modification time again, and
  // before Commit, which closes the file.
  int CopyAttributes(const FileInfo& like) override {
    if (fd_ < 0) return EBADF;
    // The owner where permitted (as mv does for an ordinary user: files keep the mover's).
    if (fchown(fd_, like.owner_id, like.group_id) != 0 && errno != EPERM && errno != EINVAL)
      return errno;
    // After fchown, because a change of owner can clear the set-user-ID and set-group-ID bits.
    if (fchmod(fd_, like.mode & 07777) != 0) return errno;
    // Tells Finish to leave this mode alone.
    mode_set_ = true;
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(like.accessed_utc);
    times[0].tv_nsec = static_cast<long>(like.accessed_nanoseconds);
    times[1].tv_sec = static_cast<time_t>(like.modified_utc);
    times[1].tv_nsec = static_cast<long>(like.modified_nanoseconds);
    return futimens(fd_, times) == 0 ? 0 : errno;
  }

  void SetExtendedAttributes(const std::vector<ExtendedAttribute>& attributes) override {
    if (fd_ < 0) return;
    for (const ExtendedAttribute& a : attributes)
      fsetxattr(fd_, a.name.c_str(), a.value.data(), a.value.size(), 0);
  }

  int Info(FileInfo& info) override {
    if (fd_ < 0) return EBADF;
    return StatAt(fd_, "", false, info);
  }

 private:
  // Sets the mode, flushes, closes, renames, then flushes the folder; a failure before the rename
  // skips the rename, and the destructor removes the temporary file. It works once: a second call
  // finds fd_ at -1 and gives EBADF.
  int Finish(bool replace) {
    int err = error_;
    if (err == 0 && fd_ < 0) err = EBADF;
    if (err == 0 && !mode_set_) {
      // Keep the mode of the file being replaced; a new file gets the usual 0644.
      struct stat st;
      mode_t mode = fstatat(dir_fd_, name_.c_str(), &st, 0) == 0 ? (st.st_mode & 07777) : 0644;
      if (fchmod(fd_, mode) != 0) err = errno;
    }
    // Before the rename, or a crash could leave the final name on a file whose data never reached
    // the disk.
    if (err == 0 && fsync(fd_) != 0) err = errno;
    if (fd_ >= 0 && close(fd_) != 0 && err == 0) err = errno;
    // Also after a failed close, since Linux has released the descriptor by then and its number
    // may be in use again.
    fd_ = -1;
    if (err == 0) err = PosixRenameAt(dir_fd_, temp_, dir_fd_, name_, replace);
    if (err == 0) {
      // The temporary name is gone from here on, so even if the folder flush fails there is
      // nothing to remove; that error is still returned.
      committed_ = true;
      err = SyncFolder(dir_fd_);
    }
    error_ = err;
    return err;
  }

  int dir_fd_ = -1;
  int fd_ = -1;
  std::string name_, temp_;
  int error_ = 0;
  bool committed_ = false;
  bool mode_set_ = false;
};

// An entry name must be one name: a NUL would cut it short at the system call, a "/" would lead
// elsewhere.
bool BadName(const std::string& name) {
  return name.empty() || name == "." || name == ".." ||
         name.find_first_of(std::string_view("/\0", 2)) != std::string::npos;
}

// Owns fd_, on which every operation works. path_ is the text it was opened under, and info_ is a
// snapshot from that moment that is not refreshed.
class PosixFolderHandle : public FolderHandle {
 public:
  PosixFolderHandle(int fd, std::string path, const FileInfo& info)
      : fd_(fd), path_(std::move(path)), info_(info) {}
  ~PosixFolderHandle() override { close(fd_); }

  const std::string& Path() const override { return path_; }
  const FileInfo& Info() const override { return info_; }
  int StatEntry(const std::string& name, FileInfo& info) override {
    if (BadName(name)) return EINVAL;
    return StatAt(fd_, name.c_str(), false, info);
  }

  // Opens a folder below this one without following a link in any part of relative. An empty
  // relative gives a second handle on the same folder, with a descriptor of its own.
  int OpenBeneath(const std::string& relative, std::unique_ptr<FolderHandle>& folder) override {
    if (relative.find('\0') != std::string::npos) return EINVAL;
    int fd = -1;
    if (relative.empty()) {
      fd = openat(fd_, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return errno;
    } else {
      struct open_how how {};
      how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
      // RESOLVE_BENEATH also makes the kernel refuse absolute paths and a ".." that would climb
      // out of fd_.
      how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
      fd = static_cast<int>(syscall(SYS_openat2, fd_, relative.c_str(), &how, sizeof how));
      if (fd < 0) {
        // Kernels before 5.6 (or a sandbox) lack the call, and it takes no path beyond
        // PATH_MAX: then folder by folder.
        if (errno != ENOSYS && errno != E2BIG && errno != ENAMETOOLONG && errno != EPERM)
          return errno;
        if (int err = OpenStepwise(relative, fd); err != 0) return err;
      }
    }
    FileInfo info;
    if (int err = StatAt(fd, "", false, info); err != 0) {
      close(fd);
      return err;
    }
    std::string path = path_;
    // "/" and "a/b" give "/a/b"; "/home" and "a/b" give "/home/a/b".
    if (!relative.empty()) path += (path.ends_with('/') ? "" : "/") + relative;
    folder = std::make_unique<PosixFolderHandle>(fd, path, info);
    return 0;
  }

  int CreateSubfolder(const std::string& name) override {
    if (BadName(name)) return EINVAL;
    return mkdirat(fd_, name.c_str(), 0755) == 0 ? 0 : errno;
  }

  int OpenEntryForReading(const std::string& name, std::unique_ptr<ReadableFile>& file) override {
    if (BadName(name)) return EINVAL;
    int fd = openat(fd_, name.c_str(), kPosixReadFlags);
    // Must directly follow openat, as it reads errno when fd is negative.
    return PosixRegularFileFor(fd, file);
  }

  int RemoveEntry(const std::string& name) override {
    if (BadName(name)) return EINVAL;
    return unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : errno;
  }
  int RemoveSubfolder(const std::string& name) override {
    if (BadName(name)) return EINVAL;
    return unlinkat(fd_, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
  }

  int RenameEntry(const std::string& name, FolderHandle& to, const std::string& to_name,
                  bool replace) override {
    if (BadName(name) || BadName(to_name)) return EINVAL;
    auto* target = dynamic_cast<PosixFolderHandle*>(&to);
    // Another kind of handle has no descriptor to rename into; EXDEV is also what the system says
    // between two file systems.
    if (target == nullptr) return EXDEV;
    return PosixRenameAt(fd_, name, target->fd_, to_name, replace);
  }

  int CreateSymlink(const std::string& name, const std::string& target) override {
    // Only a NUL is refused in target: it is stored as text and may hold "/" or name nothing that
    // exists.
    if (BadName(name) || target.find('\0') != std::string::npos) return EINVAL;
    return symlinkat(target.c_str(), fd_, name.c_str()) == 0 ? 0 : errno;
  }

  int MakeHardLink(const std::string& name, FolderHandle& from,
                   const std::string& from_name) override {
    if (BadName(name) || BadName(from_name)) return EINVAL;
    auto* source = dynamic_cast<PosixFolderHandle*>(&from);
    if (source == nullptr) return EXDEV;
    // Here name is the new entry in this folder and from_name the existing one. Flag 0 links a
    // symbolic link itself, not what it points to.
    return linkat(source->fd_, from_name.c_str(), fd_, name.c_str(), 0) == 0 ? 0 : errno;
  }

  int CreateAtomicEntry(const std::string& name, std::unique_ptr<AtomicFile>& file) override {
    if (BadName(name)) return EINVAL;
    // The atomic file closes the descriptor it is given, so it gets a duplicate; it can then
    // outlive this handle.
    int dir_fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (dir_fd < 0) return errno;
    auto f = std::make_unique<PosixAtomicFile>();
    if (int err = f->Open(dir_fd, name); err != 0) return err;
    file = std::move(f);
    return 0;
  }

  int MoveEntryToTrash(const std::string& name, const std::string& home_trash) override {
    if (BadName(name)) return EINVAL;
    return PosixMoveEntryToTrash(fd_, path_, name, home_trash);
  }

  int Sync() override { return SyncFolder(fd_); }

 private:
  // Opens relative one folder at a time, refusing links.
  int OpenStepwise(const std::string& relative, int& out) {
    int cur = fd_;
    size_t start = 0;
    // For "a/b" start goes 0, 2, 4 and the loop ends past the size of 3. A trailing "/" yields one
    // more, empty part, which is refused.
    while (start <= relative.size()) {
      size_t slash = relative.find('/', start);
      std::string part =
          relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      start = slash == std::string::npos ? relative.size() + 1 : slash + 1;
      int err = 0;
      int next = -1;
      if (part.empty() || part == "." || part == "..") {
        err = EINVAL;
      } else {
        next = openat(cur, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
          err = errno;
          struct stat st;
          // With O_DIRECTORY a link fails as ENOTDIR; it is reported as ELOOP, the error openat2
          // gives for it.
          if (err == ENOTDIR && fstatat(cur, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
              S_ISLNK(st.st_mode))
            err = ELOOP;
        }
      }
      // Closes the intermediate folders but never fd_, which the handle still owns. err was saved
      // before, as close may change errno.
      if (cur != fd_) close(cur);
      if (err != 0) return err;
      cur = next;
    }
    out = cur;
    return 0;
  }

  int fd_;
  std::string path_;
  FileInfo info_;
};

}  // namespace

// With replace, an existing target is displaced in one step. Without it, an existing target gives
// EEXIST, and three methods are tried in turn, depending on what the file system supports.
int PosixRenameAt(int from_fd, const std::string& from, int to_fd, const std::string& to,
                  bool replace) {
  if (replace) return renameat(from_fd, from.c_str(), to_fd, to.c_str()) == 0 ? 0 : errno;
  if (renameat2(from_fd, from.c_str(), to_fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that rename: a second name for the file (which fails when the target
  // exists), then the first name goes.
  if (linkat(from_fd, from.c_str(), to_fd, to.c_str(), 0) == 0) {
    if (unlinkat(from_fd, from.c_str(), 0) != 0) {
      int err = errno;
      // Takes the second name back, so that a failed move leaves the file under its old name only;
      // errno was saved first because this call may overwrite it.
      unlinkat(to_fd, to.c_str(), 0);
      return err;
    }
    return 0;
  }
  // These are answers about the names themselves. Other errors, such as EPERM for a folder, which
  // cannot be hard-linked, go on to the last resort.
  if (errno == EEXIST || errno == EXDEV || errno == ENOENT) return errno;
  // No hard links either (FAT): the last resort checks first.
  struct stat st;
  // Not following links makes a dangling link count as an existing target.
  if (fstatat(to_fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(from_fd, from.c_str(), to_fd, to.c_str()) == 0 ? 0 : errno;
}

int PosixCheckRegular(int fd) {
  struct stat st;
  return fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
}

// Takes over fd: it ends up owned by file, or is closed when it is not a regular file. For a
// negative fd, errno must still be that of the failed open.
int PosixRegularFileFor(int fd, std::unique_ptr<ReadableFile>& file) {
  if (fd < 0) return errno;
  if (int err = PosixCheckRegular(fd); err != 0) {
    close(fd);
    return err;
  }
  file = PosixReadableFileFor(fd);
  return 0;
}

std::unique_ptr<ReadableFile> PosixReadableFileFor(int fd) {
  return std::make_unique<PosixReadableFile>(fd);
}

int PosixOpenFolderHandle(const std::string& path, std::unique_ptr<FolderHandle>& folder) {
  int fd = OpenDeep(path, O_PATH | O_DIRECTORY);
  if (fd < 0) return errno;
  FileInfo info;
  if (int err = StatAt(fd, "", false, info); err != 0) {
    close(fd);
    return err;
  }
  folder = std::make_unique<PosixFolderHandle>(fd, path, info);
  return 0;
}

int PosixCreateAtomicFile(const std::string& path, std::unique_ptr<AtomicFile>& file) {
  std::string target = path;
  // Saving through a link (a dotfile manager's, say) writes the file it points to.
  struct stat st;
  if (path.size() < PATH_MAX && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    // Otherwise the rename in Commit would put an ordinary file in the link's place.
    if (realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }
  size_t slash = target.rfind('/');
  // The slash stays with the folder, so "/a.txt" splits into "/" and "a.txt" and not into an empty
  // folder name.
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return EISDIR;
  int dir_fd = OpenDeep(folder, O_PATH | O_DIRECTORY);
  if (dir_fd < 0) return errno;
  auto f = std::make_unique<PosixAtomicFile>();
  // On failure f is destroyed here and closes dir_fd with it.
  if (int err = f->Open(dir_fd, name); err != 0) return err;
  file = std::move(f);
  return 0;
}

}  // namespace quillane
