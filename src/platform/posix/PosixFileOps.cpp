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

#include "platform/posix/PosixFiles.h"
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

std::string Join(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// Two entries on one mount can be renamed into each other; two mounts of one file system
// (a bind mount) cannot.
bool SameMount(const FileInfo& a, const FileInfo& b) {
  if (a.mount_id != 0 && b.mount_id != 0) return a.mount_id == b.mount_id;
  return a.device == b.device;
}

// The top folder of the mount that holds folder (a real path without links): the highest
// ancestor on the same mount.
std::string MountTop(const std::string& folder, const FileInfo& file) {
  std::string top = folder;
  while (top != "/") {
    std::string up = Parent(top);
    FileInfo info;
    if (StatAt(AT_FDCWD, up.c_str(), false, info) != 0 || !SameMount(info, file)) break;
    top = up;
  }
  return top;
}

// Creates folder (mode 0700) unless it exists as a real folder of ours; 0 when it can be used.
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
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The trash of a top folder: "$topdir/.Trash/$uid" when "$topdir/.Trash" is a real folder with
// the sticky bit (an administrator's shared trash), otherwise "$topdir/.Trash-$uid".
int TopTrash(const std::string& top, std::string& trash) {
  std::string uid = std::to_string(getuid());
  std::string shared = Join(top, ".Trash");
  struct stat st;
  if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) {
    trash = Join(shared, uid);
    if (EnsurePrivateFolder(trash) == 0) return 0;
  }
  trash = Join(top, ".Trash-" + uid);
  return EnsurePrivateFolder(trash);
}

// The name of a file in the trash: its own name, from the second attempt on with a number
// after it, cut where needed so that the name of its info file (".trashinfo" added) stays within
// the system's limit of 255 bytes. The info file keeps the whole original path.
std::string TrashEntryName(const std::string& name, int attempt) {
  const std::string number = attempt == 1 ? "" : "." + std::to_string(attempt);
  const size_t room = 255 - std::strlen(".trashinfo") - number.size();
  std::string base = name;
  if (base.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
      --cut;  // never inside a UTF-8 character
    base.resize(cut);
  }
  return base + number;
}

}  // namespace

int PosixMoveEntryToTrash(int dir_fd, const std::string& folder_path, const std::string& name,
                          const std::string& home_trash) {
  FileInfo file;
  if (int err = StatAt(dir_fd, name.c_str(), false, file); err != 0) return err;
  if (file.kind == EntryKind::Folder) return EISDIR;
  // Where the file really is, whatever path the folder was opened under.
  std::string folder = DescriptorPath(dir_fd);
  if (folder.empty()) folder = folder_path;
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  const std::string full = Join(folder, name);

  std::string trash;
  std::string recorded;  // the Path= value
  if (!home_trash.empty()) {
    std::string home = home_trash;
    while (home.size() > 1 && home.back() == '/')
      home.pop_back();
    // The home trash serves files of its own mount; it is made only when it does serve.
    std::string nearest = Parent(home);
    FileInfo data;
    while (StatAt(AT_FDCWD, nearest.c_str(), true, data) != 0 && nearest != "/")
      nearest = Parent(nearest);
    if (SameMount(data, file)) {
      if (int err = CreateFoldersDeep(Parent(home), 0700); err != 0) return err;
      if (int err = EnsurePrivateFolder(home); err != 0) return err;
      trash = home;
      recorded = full;
    }
  }
  if (trash.empty()) {
    std::string top = MountTop(folder, file);
    if (int err = TopTrash(top, trash); err != 0) return err;
    recorded = top == "/" ? full.substr(1) : full.substr(top.size() + 1);
  }
  for (const char* sub : {"/files", "/info"})
    if (int err = EnsurePrivateFolder(trash + sub); err != 0) return err;
  FileInfo trash_info;
  if (StatAt(AT_FDCWD, (trash + "/files").c_str(), false, trash_info) != 0) return errno;
  if (!SameMount(trash_info, file)) return EXDEV;  // never a copy into the trash
  int files_fd = open((trash + "/files").c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (files_fd < 0) return errno;

  char date[32];
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::string info = "[Trash Info]\nPath=" + EscapePath(recorded) + "\nDeletionDate=" + date + "\n";

  int result = EEXIST;
  for (int attempt = 1; attempt < 10000; ++attempt) {
    std::string entry = TrashEntryName(name, attempt);
    std::string info_path = trash + "/info/" + entry + ".trashinfo";
    // The entry is claimed by creating its info file exclusively.
    int fd = open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      result = errno;
      break;
    }
    int err = WriteAll(fd, info);
    if (err == 0 && fsync(fd) != 0) err = errno;
    close(fd);
    if (err == 0) err = PosixRenameAt(dir_fd, name, files_fd, entry, false);
    if (err == EEXIST) {  // a stray file without its info entry holds the name
      unlink(info_path.c_str());
      continue;
    }
    if (err != 0) unlink(info_path.c_str());
    result = err;
    break;
  }
  close(files_fd);
  return result;
}

int PosixMoveToTrash(const std::string& path, const std::string& home_trash) {
  DeepPath deep;
  if (int err = deep.Open(path); err != 0) return err;
  std::string name = deep.Leaf();
  std::string folder = ".";
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) {
    folder = slash == 0 ? "/" : name.substr(0, slash);
    name = name.substr(slash + 1);
  }
  int dir_fd = openat(deep.DirFd(), folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return errno;
  int err = PosixMoveEntryToTrash(dir_fd, folder, name, home_trash);
  close(dir_fd);
  return err;
}

DriveKind PosixDriveKind(const std::string& path) {
  struct statfs fs;
  if (statfs(path.c_str(), &fs) != 0) return DriveKind::Unknown;
  for (unsigned long m : kNetworkMagics)
    if (static_cast<unsigned long>(fs.f_type) == m) return DriveKind::Network;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return DriveKind::Unknown;
  // A block device says whether its medium is removable; a partition asks its disk.
  char base[96];
  std::snprintf(base, sizeof base, "/sys/dev/block/%u:%u/", major(st.st_dev), minor(st.st_dev));
  for (const char* file : {"removable", "../removable"}) {
    FILE* f = std::fopen((std::string(base) + file).c_str(), "re");
    if (f == nullptr) continue;
    int c = std::fgetc(f);
    std::fclose(f);
    return c == '1' ? DriveKind::Removable : DriveKind::Fixed;
  }
  return DriveKind::Fixed;  // no block device behind it (tmpfs, overlay ...): local memory or disk
}

int PosixFreeSpace(const std::string& path, int64_t& bytes) {
  struct statvfs vfs;
  if (statvfs(path.c_str(), &vfs) != 0) return errno;
  bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  return 0;
}

}  // namespace quillane
