#include "platform/posix/PosixFileOps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/posix/PosixPaths.h"

namespace quillane {
namespace {

// Network file systems by their magic numbers.
constexpr unsigned long kNetworkMagics[] = {
    0x6969UL,      // nfs
    0x517BUL,      // smb
    0xFF534D42UL,  // cifs
    0xFE534D42UL,  // smb2
    0x73757245UL,  // coda
    0x5346414FUL,  // afs
    0x01021997UL,  // 9p
    0x00C36400UL,  // ceph
    0x564CUL,      // ncp
};

std::string Parent(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/')
    p.pop_back();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/')
    p.pop_back();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The device of path, or of its nearest existing ancestor.
int DeviceOf(std::string path, dev_t& device) {
  for (;;) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
      device = st.st_dev;
      return 0;
    }
    if (errno != ENOENT || path == "/" || path == ".") return errno;
    path = Parent(path);
  }
}

// The mount point of the file system holding path: the highest ancestor on the same device.
std::string MountPointOf(const std::string& path, dev_t device) {
  std::string top = Parent(path);
  for (;;) {
    if (top == "/") return top;
    std::string up = Parent(top);
    struct stat st;
    if (stat(up.c_str(), &st) != 0 || st.st_dev != device) return top;
    top = up;
  }
}

// Creates folder (mode 0700) unless it exists as a real folder of ours.
int EnsurePrivateFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) == 0) return 0;
  if (errno != EEXIST) return errno;
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) return errno;
  // A trash folder that is a link, or someone else's, is not used.
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return EPERM;
  return 0;
}

// Percent-encoding of a path for the Path= line of a .trashinfo file.
std::string EscapePath(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

int PosixRenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that rename: a second name for the file (which fails when the target
  // exists), then the first name goes.
  if (link(from.c_str(), to.c_str()) == 0) {
    if (unlink(from.c_str()) != 0) {
      int err = errno;
      unlink(to.c_str());
      return err;
    }
    return 0;
  }
  if (errno == EEXIST || errno == EXDEV || errno == ENOENT) return errno;
  // No hard links either (FAT): the last resort checks first.
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixMoveToTrash(const std::string& path, const std::string& homeTrash, TEnv& env) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  dev_t homeDevice = 0;
  std::string trash;
  std::string recorded;  // the Path= value
  if (!homeTrash.empty() && DeviceOf(homeTrash, homeDevice) == 0 && homeDevice == st.st_dev) {
    trash = homeTrash;
    while (trash.size() > 1 && trash.back() == '/')
      trash.pop_back();
    std::string data = Parent(trash);
    if (int err = env.CreateFolders(data); err != 0) return err;
    if (int err = EnsurePrivateFolder(trash); err != 0) return err;
    recorded = path;
  } else {
    std::string top = MountPointOf(path, st.st_dev);
    trash = (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(getuid());
    if (int err = EnsurePrivateFolder(trash); err != 0) return err;
    recorded = top == "/" ? path.substr(1) : path.substr(top.size() + 1);
  }
  for (const char* sub : {"/files", "/info"})
    if (int err = EnsurePrivateFolder(trash + sub); err != 0) return err;
  struct stat trashStat;
  if (stat(trash.c_str(), &trashStat) != 0) return errno;
  if (trashStat.st_dev != st.st_dev) return EXDEV;  // never a copy into the trash

  char date[32];
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::string info = "[Trash Info]\nPath=" + EscapePath(recorded) + "\nDeletionDate=" + date + "\n";

  std::string base = BaseName(path);
  for (int attempt = 1; attempt < 10000; ++attempt) {
    std::string name = attempt == 1 ? base : base + "." + std::to_string(attempt);
    std::string infoPath = trash + "/info/" + name + ".trashinfo";
    // The entry is claimed by creating its info file exclusively.
    int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    int err = WriteAll(fd, info);
    if (err == 0 && fsync(fd) != 0) err = errno;
    close(fd);
    if (err == 0) err = PosixRenameNoReplace(path, trash + "/files/" + name);
    if (err == EEXIST) {  // a stray file without its info entry holds the name
      unlink(infoPath.c_str());
      continue;
    }
    if (err != 0) unlink(infoPath.c_str());
    return err;
  }
  return EEXIST;
}

TDriveKind PosixDriveKind(const std::string& path) {
  struct statfs fs;
  if (statfs(path.c_str(), &fs) != 0) return TDriveKind::Unknown;
  for (unsigned long m : kNetworkMagics)
    if (static_cast<unsigned long>(fs.f_type) == m) return TDriveKind::Network;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return TDriveKind::Unknown;
  // A block device says whether its medium is removable; a partition asks its disk.
  char base[96];
  std::snprintf(base, sizeof base, "/sys/dev/block/%u:%u/", major(st.st_dev), minor(st.st_dev));
  for (const char* file : {"removable", "../removable"}) {
    FILE* f = std::fopen((std::string(base) + file).c_str(), "re");
    if (f == nullptr) continue;
    int c = std::fgetc(f);
    std::fclose(f);
    return c == '1' ? TDriveKind::Removable : TDriveKind::Fixed;
  }
  return TDriveKind::Fixed;  // no block device behind it (tmpfs, overlay ...): local memory or disk
}

int PosixFreeSpace(const std::string& path, int64_t& bytes) {
  struct statvfs vfs;
  if (statvfs(path.c_str(), &vfs) != 0) return errno;
  bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  return 0;
}

}  // namespace quillane
