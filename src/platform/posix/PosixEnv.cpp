// Env on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/Env.h"
#include "platform/posix/PosixFileOps.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/PosixPaths.h"

namespace quillane {
namespace {

// File system magic numbers of the pseudo file systems that a scan never enters.
constexpr unsigned long kPseudoMagics[] = {
    0x9fa0UL,      // proc
    0x62656572UL,  // sysfs
    0x27e0ebUL,    // cgroup
    0x63677270UL,  // cgroup2
    0x64626720UL,  // debugfs
    0x74726163UL,  // tracefs
    0x73636673UL,  // securityfs
    0x1cd1UL,      // devpts
    0x6165676cUL,  // pstore
    0xcafe4a11UL,  // bpf
    0x62656570UL,  // configfs
    0x65735543UL,  // fusectl
    0x19800202UL,  // mqueue
    0xde5e81e4UL,  // efivarfs
    0x42494e4dUL,  // binfmt_misc
    0xf97cff8cUL,  // selinuxfs
    0x187UL,       // autofs
};

// DT_UNKNOWN stays a kind of its own because some file systems leave d_type unfilled; the real
// kind then has to come from Stat. Sockets, pipes and devices all become Other.
EntryKind KindFromDirent(unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryKind::File;
    case DT_DIR:
      return EntryKind::Folder;
    case DT_LNK:
      return EntryKind::Link;
    case DT_UNKNOWN:
      return EntryKind::Unknown;
    default:
      return EntryKind::Other;
  }
}

// Owns the directory stream. Its descriptor also serves Stat and OnPseudoFileSystem, so they keep
// asking about the folder that was opened even if its path is renamed meanwhile.
class PosixFolderListing : public FolderListing {
 public:
  PosixFolderListing(DIR* dir, const FileInfo& info) : dir_(dir), info_(info) {}
  ~PosixFolderListing() override { closedir(dir_); }

  bool Next(DirEntry& entry) override {
    for (;;) {
      // readdir returns null both at the end and on failure, and only errno tells them apart.
      // Cleared here, it leaves error_ at 0 after a complete listing.
      errno = 0;
      struct dirent* d = readdir(dir_);
      if (d == nullptr) {
        error_ = errno;
        return false;
      }
      const char* n = d->d_name;
      // Skips exactly "." and "..". A name such as "..a" has 'a' at n[2] and is kept.
      if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
      entry.name.assign(n);
      entry.kind = KindFromDirent(d->d_type);
      entry.attributes = n[0] == '.' ? kHiddenEntry : 0;
      return true;
    }
  }
  int Error() const override { return error_; }
  int Stat(const std::string& name, bool follow_links, FileInfo& info) override {
    return StatAt(dirfd(dir_), name.c_str(), follow_links, info);
  }
  const FileInfo& Info() const override { return info_; }
  bool OnPseudoFileSystem() override {
    struct statfs fs;
    // A folder whose file system cannot be asked counts as an ordinary one.
    if (fstatfs(dirfd(dir_), &fs) != 0) return false;
    for (unsigned long m : kPseudoMagics)
      if (static_cast<unsigned long>(fs.f_type) == m) return true;
    return false;
  }

 private:
  DIR* dir_;
  FileInfo info_;
  int error_ = 0;
};

// Owns the descriptor. The close in the destructor reports nothing, so a caller that must know its
// data reached the disk has to call Flush first. fdatasync writes the data and the size, but may
// leave out the timestamps.
class PosixWritableFile : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override { close(fd_); }
  int Append(std::string_view data) override { return WriteAll(fd_, data); }
  int Flush() override { return fdatasync(fd_) == 0 ? 0 : errno; }

 private:
  int fd_;
};

// Works together with PosixEnv::Lock: the destructor may remove the file while others wait on it,
// because Lock checks after each flock that the path still names the file it locked. Neither half
// may change without the other.
class PosixFileLock : public FileLock {
 public:
  // removable: the path names the locked file (a path beyond PATH_MAX cannot be checked).
  PosixFileLock(int fd, std::string path, bool removable)
      : fd_(fd), path_(std::move(path)), removable_(removable) {}
  ~PosixFileLock() override {
    // The file goes before the lock does, and only while it still is the file locked: a waiter
    // that then gets the lock finds its file gone and locks a new one.
    struct stat mine, named;
    if (removable_ && fstat(fd_, &mine) == 0 && stat(path_.c_str(), &named) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
      unlink(path_.c_str());
    close(fd_);  // closing releases the lock
  }

 private:
  int fd_;
  std::string path_;
  bool removable_;
};

// Folder paths here end in "/", so that callers can append a name directly, as in home +
// ".config". An empty string stays empty and does not turn into the root.
std::string WithSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

// A variable that is unset or holds a relative path is ignored. With XDG_CACHE_HOME=cache and the
// fallback "/home/u/.cache", the result is "/home/u/.cache/".
std::string EnvFolder(const char* var, const std::string& fallback) {
  const char* v = getenv(var);
  if (v != nullptr && v[0] == '/') return WithSlash(v);
  return fallback.empty() ? std::string() : WithSlash(fallback);
}

// The lines of a small text file (no iostreams: they would cost the command line memory).
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  // The "e" closes the descriptor on exec, so a program started meanwhile by another thread does
  // not inherit it.
  FILE* f = fopen(path.c_str(), "re");
  if (f == nullptr) return lines;
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t n;
  // getline allocates the buffer and grows it as needed, reusing it from line to line; that is why
  // one free after the loop is enough.
  while ((n = getline(&line, &capacity, f)) >= 0) {
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
      --n;
    lines.emplace_back(line, static_cast<size_t>(n));
  }
  free(line);
  fclose(f);
  return lines;
}

// Reads XDG_<NAME>_DIR from the user-dirs file; "" when it is not there.
std::string XdgUserDir(const std::string& home, const std::string& config_home,
                       const std::string& name) {
  std::string key = "XDG_" + name + "_DIR=";
  for (const std::string& line : ReadLines(config_home + "user-dirs.dirs")) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // home already ends in "/", so the slash after $HOME is dropped with it. With home "/home/u/",
    // the value "$HOME/Schreibtisch" has '/' at v[5], substr(6) gives "Schreibtisch", and the
    // result is "/home/u/Schreibtisch/".
    if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(v.size() > 5 && v[5] == '/' ? 6 : 5);
    // A line whose value is not an absolute path is passed over, and the search goes on with the
    // lines after it.
    if (!v.empty() && v[0] == '/') return WithSlash(v);
  }
  return "";
}

bool IsFolderPath(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The rest of the first line that starts with key, untrimmed; "" when the file cannot be opened or
// has no such line. In /proc/cpuinfo, which repeats its keys for each processor, this is the first
// processor's value.
std::string ReadFirstLine(const char* path, const char* key) {
  size_t key_len = strlen(key);
  for (const std::string& line : ReadLines(path))
    if (line.compare(0, key_len, key) == 0) return line.substr(key_len);
  return "";
}

// The colon is stripped only in front, for /proc lines: "model name\t: X" leaves "\t: X" after the
// key, which becomes "X". The quotes are those of os-release. The first set contains the second,
// so when b is found, e is found at or after it.
std::string Trim(std::string s) {
  size_t b = s.find_first_not_of(" \t:\"");
  size_t e = s.find_last_not_of(" \t\"");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Calls visit with the user id and home folder (with a trailing "/") of every account of the
// system's user database (the local file, and LDAP, SSSD or whatever the name service is set up
// to ask) whose home is an absolute path, until visit returns false. The database is walked by
// one thread at a time: the walk's position is the C library's, shared by the process.
template <typename Visit>
void ForEachAccount(Visit visit) {
  static std::mutex walking;
  std::lock_guard<std::mutex> guard(walking);
  setpwent();
  struct passwd pw, *result = nullptr;
  std::vector<char> buffer(16384);
  for (;;) {
    int err = getpwent_r(&pw, buffer.data(), buffer.size(), &result);
    // Six doublings take the buffer from 16384 bytes to the limit of 1 MiB. An entry too large
    // even for that ends the walk at the next test.
    if (err == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);  // an entry larger than the buffer: try it again
      continue;
    }
    if (err != 0 || result == nullptr) break;
    if (pw.pw_dir == nullptr || pw.pw_dir[0] != '/') continue;
    // pw_dir points into buffer, which the next getpwent_r overwrites; visit therefore gets a
    // string of its own.
    if (!visit(pw.pw_uid, WithSlash(pw.pw_dir))) break;
  }
  endpwent();
}

// Failures come back as errno values, with 0 for success. The class has no data members; what its
// calls share are the statics inside ForEachAccount and CollationKey, and the process's
// environment.
class PosixEnv : public Env {
 public:
  int OpenFolder(const std::string& path, std::unique_ptr<FolderListing>& listing) override {
    int fd = OpenDeep(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return errno;
    FileInfo info;
    // Asked of the open descriptor, not of the path, so that info describes the very folder that
    // will be listed.
    int err = StatAt(fd, "", true, info);
    if (err != 0) {
      close(fd);
      return err;
    }
    // Once fdopendir succeeds, the stream owns fd and the listing's closedir closes it. Only the
    // failure branch may close fd itself, and it saves errno first because close can change it.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
      err = errno;
      close(fd);
      return err;
    }
    listing = std::make_unique<PosixFolderListing>(dir, info);
    return 0;
  }

  int OpenFolderHandle(const std::string& path, std::unique_ptr<FolderHandle>& folder) override {
    return PosixOpenFolderHandle(path, folder);
  }

  int Stat(const std::string& path, bool follow_links, FileInfo& info) override {
    DeepPath deep;
    int err = deep.Open(path);
    if (err != 0) return err;
    return StatAt(deep.DirFd(), deep.Leaf(), follow_links, info);
  }

  int CanonicalPath(const std::string& path, std::string& canonical) override {
    // realpath needs a buffer of PATH_MAX bytes. A shorter path can still lead through links to a
    // longer one; that gives ENAMETOOLONG and goes on to the way below.
    if (path.size() < PATH_MAX) {
      char buffer[PATH_MAX];
      if (realpath(path.c_str(), buffer) != nullptr) {
        canonical = buffer;
        return 0;
      }
      if (errno != ENAMETOOLONG) return errno;
    }
    // Too deep for realpath: ask the kernel for the path of an open handle.
    int fd = OpenDeep(path, O_PATH);
    // O_PATH gives a handle without opening the file for reading, so no read permission on the
    // file itself is needed.
    if (fd < 0) return errno;
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string out(65536, '\0');
    ssize_t n = readlink(link.c_str(), out.data(), out.size());
    int err = n < 0 ? errno : 0;
    close(fd);
    if (err != 0) return err;
    // readlink writes no terminator; its count is the length.
    out.resize(static_cast<size_t>(n));
    canonical = out;
    return 0;
  }

  int OpenForReading(const std::string& path, std::unique_ptr<ReadableFile>& file) override {
    // RingReader opens with the same flags, so a file is opened alike whichever way it is read.
    int fd = OpenDeep(path, kPosixReadFlags);
    return PosixRegularFileFor(fd, file);
  }

  std::unique_ptr<BatchReader> NewBatchReader() override {
    // The qualified call builds the base class's reader; unqualified, it would call this override
    // again without end. That reader serves as the fallback and comes back unchanged when no ring
    // can be set up.
    return PosixRingReader(Env::NewBatchReader());
  }

  int FileExtents(const std::string& path, std::vector<FileExtent>& extents) override {
    extents.clear();
    // Only these file systems share blocks between files; asking any other costs one lookup.
    constexpr long kBtrfs = 0x9123683E, kXfs = 0x58465342, kBcachefs = 0xca451a4e,
                   kOcfs2 = 0x7461636f;
    struct statfs fs {};
    if (statfs(path.c_str(), &fs) != 0) return errno;
    const long type = static_cast<long>(fs.f_type);
    if (type != kBtrfs && type != kXfs && type != kBcachefs && type != kOcfs2) return ENOTSUP;
    std::unique_ptr<ReadableFile> file;
    if (int err = OpenForReading(path, file); err != 0) return err;
    return file->Extents(extents);
  }

  int CreateTextFile(const std::string& path, std::unique_ptr<WritableFile>& file) override {
    // An existing file is emptied by the open itself, before the first Append. The umask takes its
    // bits off 0666.
    int fd = OpenDeep(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
    if (fd < 0) return errno;
    file = std::make_unique<PosixWritableFile>(fd);
    return 0;
  }

  int CreateAtomicFile(const std::string& path, std::unique_ptr<AtomicFile>& file) override {
    return PosixCreateAtomicFile(path, file);
  }

  int RenameNoReplace(const std::string& from, const std::string& to) override {
    DeepPath source, target;
    if (int err = source.Open(from); err != 0) return err;
    if (int err = target.Open(to); err != 0) return err;
    return PosixRenameAt(source.DirFd(), source.Leaf(), target.DirFd(), target.Leaf(), false);
  }
  int FreeSpace(const std::string& path, int64_t& bytes) override {
    return PosixFreeSpace(path, bytes);
  }
  DriveKind DriveKindOf(const std::string& path) override { return PosixDriveKind(path); }
  int MoveToTrash(const std::string& path, const std::string& home_trash) override {
    return PosixMoveToTrash(path, home_trash);
  }
  std::string TrashName() override { return "Trash"; }

  int ReadWholeFile(const std::string& path, size_t max_size, std::string& content) override {
    // O_NONBLOCK keeps the open from waiting for a writer when path is a named pipe; the fstat
    // below then turns down whatever is not a regular file with EINVAL.
    int fd = OpenDeep(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st;
    int err = fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
    // Checked before anything is allocated. With max_size 100, a file of 100 bytes is read and one
    // of 101 gives EFBIG.
    if (err == 0 && static_cast<uint64_t>(st.st_size) > max_size) err = EFBIG;
    std::string out;
    if (err == 0) {
      out.resize(static_cast<size_t>(st.st_size));
      size_t done = 0;
      while (done < out.size()) {
        ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          err = errno;
          break;
        }
        // The file shrank since fstat: what was read is kept and the string cut to it. If it grew,
        // the extra bytes are not read, so max_size still holds.
        if (n == 0) break;
        done += static_cast<size_t>(n);
      }
      out.resize(done);
    }
    close(fd);
    // On failure the caller's content is left as it was.
    if (err == 0) content = std::move(out);
    return err;
  }

  int CreateFolders(const std::string& path) override { return CreateFoldersDeep(path, 0755); }
  int CreatePrivateFolders(const std::string& path) override {
    return CreateFoldersDeep(path, 0700);
  }
  std::optional<uint32_t> UserId() override { return static_cast<uint32_t>(getuid()); }

  int LockFile(const std::string& path, std::unique_ptr<FileLock>& lock) override {
    return Lock(path, LOCK_EX, lock);
  }
  int TryLockFile(const std::string& path, std::unique_ptr<FileLock>& lock) override {
    return Lock(path, LOCK_EX | LOCK_NB, lock);
  }

  // Returns only with a lock on the file that path named at the check, or on one whose path stat
  // could not take. Suppose A holds inode 7 and B waits for it. A unlinks the file and closes; B
  // now has the lock on 7, but stat finds nothing, or inode 8 that C has created since. B closes 7
  // and starts over, opening or creating the current file. With LOCK_NB a held lock gives
  // EWOULDBLOCK at once.
  static int Lock(const std::string& path, int operation, std::unique_ptr<FileLock>& lock) {
    for (;;) {
      // An flock belongs to the open file, not to the process: without O_CLOEXEC a started program
      // would inherit the descriptor and could keep the lock held after it is closed here.
      int fd = OpenDeep(path, O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
      if (fd < 0) return errno;
      while (flock(fd, operation) != 0) {
        if (errno != EINTR) {
          const int err = errno == EAGAIN ? EWOULDBLOCK : errno;
          close(fd);
          return err;
        }
      }
      // The holder before us may have removed the file while we waited: then the lock is on a
      // file nobody else will find, and a new one is taken.
      struct stat mine, named;
      if (fstat(fd, &mine) != 0) {
        const int err = errno;
        close(fd);
        return err;
      }
      // The test below reads the errno of this stat, so no other call may come between them.
      const bool named_found = stat(path.c_str(), &named) == 0;
      if (!named_found && errno != ENOENT) {  // a path stat cannot take: kept as it is
        lock = std::make_unique<PosixFileLock>(fd, path, false);
        return 0;
      }
      if (named_found && mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
        lock = std::make_unique<PosixFileLock>(fd, path, true);
        return 0;
      }
      close(fd);
    }
  }

  std::string HomeFolder() override {
    const char* h = getenv("HOME");
    if (h != nullptr && h[0] == '/') return WithSlash(h);
    // Without $HOME, the account's entry in the user database.
    struct passwd pw, *result = nullptr;
    std::vector<char> buffer(16384);
    int err;
    while ((err = getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result)) == ERANGE &&
           buffer.size() < (1u << 20))
      buffer.resize(buffer.size() * 2);
    // An account missing from the database gives err 0 with a null result, so both are tested.
    if (err != 0 || result == nullptr || pw.pw_dir == nullptr || pw.pw_dir[0] != '/') return "";
    return WithSlash(pw.pw_dir);
  }

  std::vector<std::string> OtherUsersHomes() override {
    std::string own = HomeFolder();
    std::set<std::string> homes;
    // The trailing slashes make the prefix test respect whole names: for our "/home/ann/" and
    // another's "/home/an/", the first 9 characters "/home/ann" differ from "/home/an/", so that
    // home is listed. The set drops homes that several accounts share.
    ForEachAccount([&](uid_t uid, const std::string& home) {
      // An account whose home is "/" or an ancestor of ours would hide our own files.
      if (uid != getuid() && home != "/" && own.compare(0, home.size(), home) != 0)
        homes.insert(home);
      return true;
    });
    return {homes.begin(), homes.end()};
  }

  std::vector<std::string> UserDataFolders() override {
    std::string home = HomeFolder();
    // Without a home there are no defaults to fall back on, and the list stays empty even if some
    // of the variables are set.
    if (home.empty()) return {};
    return {EnvFolder("XDG_CONFIG_HOME", home + ".config"),
            EnvFolder("XDG_DATA_HOME", home + ".local/share"),
            EnvFolder("XDG_CACHE_HOME", home + ".cache"),
            EnvFolder("XDG_STATE_HOME", home + ".local/state")};
  }

  std::vector<std::string> SystemFolders() override {
    return {"/usr/", "/etc/", "/boot/", "/bin/", "/sbin/", "/lib*", "/opt/", "/var/", "/snap/", "/srv/"};
  }
  std::vector<std::string> PseudoFolders() override { return {"/proc/", "/sys/", "/dev/", "/run/"}; }

  std::string CacheFolder() override {
    std::string home = HomeFolder();
    return home.empty() ? "" : EnvFolder("XDG_CACHE_HOME", home + ".cache");
  }

  // The variable counts only when it names an existing folder owned by this user. After a switch
  // of user in a shell it can still name the previous user's folder, which the owner check
  // refuses.
  std::string RuntimeFolder() override {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (runtime == nullptr || runtime[0] != '/' || stat(runtime, &info) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != getuid())
      return "";
    return WithSlash(runtime);
  }

  std::string DesktopFolder() override {
    std::string home = HomeFolder();
    if (home.empty()) return "";
    std::string d = XdgUserDir(home, EnvFolder("XDG_CONFIG_HOME", home + ".config"), "DESKTOP");
    // The default is returned without checking that it exists, unlike DocumentsFolder, which falls
    // back to the home folder when the configured one is not there.
    return d.empty() ? home + "Desktop/" : d;
  }

  std::string DocumentsFolder() override {
    std::string home = HomeFolder();
    if (home.empty()) return "";
    std::string d = XdgUserDir(home, EnvFolder("XDG_CONFIG_HOME", home + ".config"), "DOCUMENTS");
    if (!d.empty() && IsFolderPath(d)) return d;
    return home;
  }

  std::string ProgramFolder() override {
    std::string out(PATH_MAX, '\0');
    ssize_t n = readlink("/proc/self/exe", out.data(), out.size());
    if (n <= 0) return "";
    out.resize(static_cast<size_t>(n));
    // Keeps the last slash: "/opt/q/app" gives "/opt/q/". Without any slash, npos + 1 wraps to 0
    // and the result is empty.
    return out.substr(0, out.rfind('/') + 1);
  }

  std::string WorkingFolder() override {
    std::string out(PATH_MAX, '\0');
    if (getcwd(out.data(), out.size()) == nullptr) return "";
    // getcwd ends the path with a zero byte inside the PATH_MAX buffer; the unused rest has to go
    // before a slash is appended.
    out.resize(strlen(out.c_str()));
    return WithSlash(out);
  }

  bool IsTerminal(int stream) override { return isatty(stream) == 1; }

  // Each fact is read on its own, so a source that is missing or lacks its line leaves its own
  // field empty or unset without stopping the others.
  SystemFacts ReadSystemFacts() override {
    SystemFacts f;
    f.os_name = Trim(ReadFirstLine("/etc/os-release", "PRETTY_NAME="));
    struct utsname un;
    if (uname(&un) == 0) {
      std::string kernel = std::string(un.sysname) + " " + un.release;
      f.os_name = f.os_name.empty() ? kernel : f.os_name + ", " + kernel;
    }
    f.cpu_name = Trim(ReadFirstLine("/proc/cpuinfo", "model name"));
    std::string mhz = Trim(ReadFirstLine("/proc/cpuinfo", "cpu MHz"));
    if (!mhz.empty()) f.cpu_mhz = static_cast<int>(std::strtod(mhz.c_str(), nullptr) + 0.5);
    // The line's value reads like "16316412 kB"; strtoull stops at the space.
    uint64_t total_kb =
        std::strtoull(Trim(ReadFirstLine("/proc/meminfo", "MemTotal:")).c_str(), nullptr, 10);
    std::string avail = Trim(ReadFirstLine("/proc/meminfo", "MemAvailable:"));
    f.total_memory = total_kb * 1024;
    if (total_kb > 0 && !avail.empty()) {
      uint64_t avail_kb = std::strtoull(avail.c_str(), nullptr, 10);
      // Guards the unsigned subtraction against wrapping; total_kb > 0 above guards the division.
      // Adding half the total rounds to the nearest percent: with 3000 total and 1000 available,
      // (200000 + 1500) / 3000 gives 67.
      if (avail_kb <= total_kb)
        f.memory_load = static_cast<int>(((total_kb - avail_kb) * 100 + total_kb / 2) / total_kb);
    }
    return f;
  }

  unsigned LogicalProcessors() override {
    // Counts the processors this thread may run on, which can be fewer than the machine has, under
    // taskset or in a container. The call fails when the kernel's mask is larger than cpu_set_t;
    // then the library's count is used, where 0 means unknown.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
      int n = CPU_COUNT(&set);
      if (n > 0) return static_cast<unsigned>(n);
    }
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
  }

  void SetCurrentThreadPriority(int level) override {
    // Indexed by level after clamping to 0..6; level 3 is the normal nice value 0. Raising above
    // that usually needs a privilege.
    static constexpr int kNice[] = {19, 15, 5, 0, -5, -10, -20};
    if (level < 0) level = 0;
    if (level > 6) level = 6;
    // Both scheduling classes used here require a priority of 0, which the empty initializer
    // gives.
    struct sched_param param {};
    // Idle is a scheduling class of its own; every other level is an ordinary thread with a
    // nice value. A refused raise simply leaves the thread where it was.
    pthread_setschedparam(pthread_self(), level == 0 ? SCHED_IDLE : SCHED_OTHER, &param);
    // On Linux a thread id given to PRIO_PROCESS changes that one thread and not the whole
    // process.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNice[level]);
  }

  // Turns text into bytes whose plain comparison gives the locale's order regardless of case:
  // decode to wide characters, lower them, transform with wcsxfrm, then write each unit out as
  // four bytes.
  std::string CollationKey(std::string_view text) override {
    // The user's collation, taken once; without one, code point order.
    static locale_t locale = [] {
      // The empty name takes the locale from the environment (LC_ALL, LC_COLLATE, LANG) and fails
      // when that locale is not installed.
      locale_t l = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
      if (l == nullptr)
        l = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
      return l;
    }();
    std::wstring wide;
    wide.reserve(text.size());
    // uselocale switches this thread only. mbrtowc, towlower and wcsxfrm all follow it, so it must
    // stay in force until the key is made and be restored before returning.
    locale_t previous = locale != nullptr ? uselocale(locale) : nullptr;
    mbstate_t state{};
    for (size_t i = 0; i < text.size();) {
      wchar_t c = 0;
      size_t n = mbrtowc(&c, text.data() + i, text.size() - i, &state);
      // Covers an invalid sequence, one cut off by the end of text, and a zero byte. Byte 0xFF
      // becomes 0x10FFFF. Mapping zero to 0x10FF00 also matters because wcsxfrm would stop at a
      // zero character. The state is reset since it is undefined after an error.
      if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
        // A byte that is no character of the locale sorts after every character.
        c = static_cast<wchar_t>(0x10FF00 + static_cast<unsigned char>(text[i]));
        state = mbstate_t{};
        n = 1;
      }
      wide.push_back(static_cast<wchar_t>(towlower(static_cast<wint_t>(c))));
      i += n;
    }
    // The first call only measures, without the terminator, hence the + 1; the second fills the
    // key and resize drops the terminator again.
    std::wstring key(wcsxfrm(nullptr, wide.c_str(), 0) + 1, L'\0');
    key.resize(wcsxfrm(key.data(), wide.c_str(), key.size()));
    if (previous != nullptr) uselocale(previous);
    std::string out;
    out.reserve(key.size() * 4);
    for (wchar_t c : key) {
      auto v = static_cast<uint32_t>(c);
      // Highest byte first, so that comparing bytes agrees with comparing numbers: 0x0102 gives 00
      // 00 01 02 and sorts after 0x00FF, 00 00 00 FF.
      for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(v >> shift & 0xFF);
    }
    return out;
  }

  int64_t NowUtc() override { return static_cast<int64_t>(time(nullptr)); }

  CalendarTime LocalTime(int64_t utc_seconds) override {
    time_t t = static_cast<time_t>(utc_seconds);
    struct tm tm {};
    localtime_r(&t, &tm);
    // struct tm counts years from 1900 and months from 0, while CalendarTime counts January as 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }

  int64_t UtcFromLocal(const CalendarTime& l) override {
    std::tm tm = ToTm(l);
    tm.tm_isdst = -1;  // whatever is in force on that day
    return static_cast<int64_t>(mktime(&tm));
  }
};

}  // namespace

Env& Env::Default() {
  // Built on the first call, which the language makes safe between threads; every caller gets this
  // one object.
  static PosixEnv env;
  return env;
}

std::string ErrorText(int error) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not be in buffer.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  // Copied into the returned string before buffer goes out of scope.
  return text;
}

uint32_t SystemErrorCode(int error) {
  // Here the system's own error code is the errno value itself, so only the type changes.
  return static_cast<uint32_t>(error);
}

}  // namespace quillane
