// The operating system as the core sees it: file system, system facts, threads and clock.
//
// The core never includes an OS header; it reaches the system only through Env. The POSIX
// implementation lives in platform/posix/, a Windows one will live in platform/win32/, and the
// tests wrap Env to inject faults (a folder that cannot be listed, a read that fails, a file that
// vanishes between two stages).
//
// Every method may be called from any thread. Errors are returned as errno values (0 = success);
// nothing here throws.
#pragma once

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The errno value for a file that changed under the program; some C libraries lack it.
#ifndef ESTALE
#define ESTALE 116
#endif

namespace quillane {

enum class EntryKind : uint8_t {
  Unknown,  // the listing could not tell; ask Stat
  File,     // regular file
  Folder,
  Link,   // symbolic link (to anything, or dangling)
  Other,  // FIFO, socket, device: never reported, never opened
};

// What the core needs to know of one file system entry.
struct FileInfo {
  EntryKind kind = EntryKind::Unknown;
  int64_t size = 0;
  // Seconds since 1970-01-01 UTC. Created is the birth time where the file system keeps one,
  // otherwise the last-write time.
  int64_t created_utc = 0;
  int64_t modified_utc = 0;
  int64_t accessed_utc = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t link_count = 1;
  uint32_t mode = 0644;              // permission bits
  int64_t modified_nanoseconds = 0;  // the part of the last-write time below a second
  int64_t accessed_nanoseconds = 0;
  // The last change of the file's content or attributes (renames and links included); no
  // program can set it back.
  int64_t changed_utc = 0;
  int64_t changed_nanoseconds = 0;
  uint32_t owner_id = 0;
  uint32_t group_id = 0;
  // The mount the entry was reached through (two mounts of one file system differ); 0 when
  // the system cannot tell.
  uint64_t mount_id = 0;
};

// One extended attribute of a file: name and value as bytes.
struct ExtendedAttribute {
  std::string name;
  std::string value;
};

// Attributes of a listed entry: hidden (on POSIX a name starting with "."), and the system's
// own files (Windows' system attribute; POSIX has none).
enum EntryAttribute : uint8_t { kHiddenEntry = 1, kSystemEntry = 2 };

struct DirEntry {
  std::string name;
  EntryKind kind = EntryKind::Unknown;
  uint8_t attributes = 0;  // EntryAttribute bits
};

// An open folder: its entries in the file system's own order, and lookups relative to it (so
// that folders deeper than the system's path limit work as well as shallow ones).
class FolderListing {
 public:
  virtual ~FolderListing() = default;
  // Fills entry with the next entry other than "." and ".."; false at the end or on an error.
  virtual bool Next(DirEntry& entry) = 0;
  // errno of the failure that ended Next early, 0 when the listing simply ended.
  virtual int Error() const = 0;
  // Information on the entry name of this folder; follow_links decides whether a symbolic link
  // describes itself or its target. Several threads may call it at once (while Next is not
  // running).
  virtual int Stat(const std::string& name, bool follow_links, FileInfo& info) = 0;
  // Device and inode of the folder itself.
  virtual const FileInfo& Info() const = 0;
  // True when the folder lies on a pseudo file system (proc, sysfs, cgroup, debugfs ...).
  virtual bool OnPseudoFileSystem() = 0;
};

// A file open for reading.
// What came of sharing one file's blocks with another's (ReadableFile::ShareBlocksWith).
struct SharedBlocks {
  uint64_t bytes = 0;     // the bytes from the start that now share the source's blocks
  bool differed = false;  // the system found bytes that differ there and stopped
};

// One run of a file's bytes as its file system places them: the physical offset of its first
// byte, or 0 where the run has no fixed place on the disk (inline data, delayed allocation).
struct FileExtent {
  uint64_t logical = 0;
  uint64_t physical = 0;
  uint64_t length = 0;
  bool shared = false;  // other files use these blocks too
};

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to length bytes at offset, retrying short reads until length bytes or the end of
  // the file. Returns the number of bytes read, or -errno.
  virtual int64_t ReadAt(uint64_t offset, void* buffer, size_t length) = 0;
  // One read of up to length bytes at offset: fewer bytes than asked mean the end of the file
  // or an interrupted read. Returns the number of bytes read, or -errno.
  virtual int64_t ReadSome(uint64_t offset, void* buffer, size_t length) {
    return ReadAt(offset, buffer, length);
  }
  // Hints that the file will be read from start to end.
  virtual void AdviseSequential() {}
  // Information on the open file itself.
  virtual int Info(FileInfo& info) = 0;
  // The file's extended attributes; none where the system has none.
  virtual int ExtendedAttributes(std::vector<ExtendedAttribute>& attributes) {
    attributes.clear();
    return 0;
  }
  // Makes this file's first length bytes share the disk blocks of source's, where both hold the
  // same bytes: the file keeps its identity, owner, mode and times, and the system compares the
  // bytes itself, stopping at the first range that differs (nothing of that range changes).
  // Submitted in pieces the system accepts; a failure after some pieces leaves those shared
  // (shared says how far). ENOTSUP where the file system cannot share blocks, EXDEV across file
  // systems.
  virtual int ShareBlocksWith(ReadableFile& source, uint64_t length, SharedBlocks& shared) {
    (void)source;
    (void)length;
    shared = {};
    return ENOTSUP;
  }
  // Where the file's bytes lie on the disk, in order; ENOTSUP where the system cannot tell.
  virtual int Extents(std::vector<FileExtent>& extents) {
    extents.clear();
    return ENOTSUP;
  }
};

// One read of a batch (see BatchReader): the file at path, up to length bytes at offset.
struct BatchRead {
  const std::string* path = nullptr;
  uint64_t offset = 0;
  uint8_t* buffer = nullptr;
  size_t length = 0;
  int64_t result = 0;  // set by the reader: the bytes read, or -errno
};

// Reads a little of many files: for each, opens the file as Env::OpenForReading does, makes one
// read (as ReadableFile::ReadSome), and closes it again. Where the system can, the files of a
// batch are opened, read and closed together, in a few system calls. One thread at a time.
class BatchReader {
 public:
  virtual ~BatchReader() = default;
  virtual void Read(std::span<BatchRead> reads) = 0;
};

// A text file written from the start, flushed line by line by its users.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual int Append(std::string_view data) = 0;
  virtual int Flush() = 0;
};

// A file written under a temporary name beside its final path and renamed over that path only
// by Commit, so that a failure at any point leaves an earlier file of that name as it was.
// Destroying it without a successful Commit removes the temporary file.
class AtomicFile {
 public:
  virtual ~AtomicFile() = default;
  virtual int Append(std::string_view data) = 0;
  // Flushes to the disk and renames over the final path; 0 or errno.
  virtual int Commit() = 0;
  // Flushes to the disk and gives the file its final name only when no file has that name
  // (EEXIST otherwise, also when one appears meanwhile); 0 or errno.
  virtual int CommitNoReplace() { return ENOTSUP; }
  // Gives the file the permissions, the access and last-write times and, where permitted, the
  // owner and group of like.
  virtual int CopyAttributes(const FileInfo& like) {
    (void)like;
    return 0;
  }
  // Sets extended attributes; those the target cannot hold are left out, as a move by the
  // system's own tools would.
  virtual void SetExtendedAttributes(const std::vector<ExtendedAttribute>& attributes) {
    (void)attributes;
  }
  // Information on the file written so far.
  virtual int Info(FileInfo& info) {
    (void)info;
    return ENOTSUP;
  }
};

// A folder held open. File actions name the entries of this very folder, never a path: once
// it is open, no folder on its path swapped for a link can redirect them, and paths of any
// length work. Every call may come from any thread. Errors are errno values.
class FolderHandle {
 public:
  virtual ~FolderHandle() = default;
  // The path the folder was opened under (for messages).
  virtual const std::string& Path() const = 0;
  // Information on the folder itself.
  virtual const FileInfo& Info() const = 0;
  // Information on an entry; a link describes itself.
  virtual int StatEntry(const std::string& name, FileInfo& info) = 0;
  // Opens the folder at relative (names separated by "/", without "." or ".."), never passing
  // through a symbolic link: one on the way fails with ELOOP.
  virtual int OpenBeneath(const std::string& relative, std::unique_ptr<FolderHandle>& folder) = 0;
  // Creates a subfolder; EEXIST when the name is taken.
  virtual int CreateSubfolder(const std::string& name) = 0;
  // Opens a regular file for reading; a link, a FIFO or a device in its place fails.
  virtual int OpenEntryForReading(const std::string& name, std::unique_ptr<ReadableFile>& file) = 0;
  // Removes a file or a link, never a folder.
  virtual int RemoveEntry(const std::string& name) = 0;
  // Removes a subfolder when it is empty.
  virtual int RemoveSubfolder(const std::string& name) = 0;
  // Gives an entry a name in folder to (of the same system). Without replace an existing entry
  // is never replaced (EEXIST); across file systems the call fails with EXDEV.
  virtual int RenameEntry(const std::string& name, FolderHandle& to, const std::string& to_name,
                          bool replace) = 0;
  virtual int CreateSymlink(const std::string& name, const std::string& target) = 0;
  // Gives the file from_name of folder from one more name here, a hard link. Never replaces
  // (EEXIST); EXDEV across file systems or mounts, EMLINK when the file has as many links as
  // its file system allows, ENOTSUP where the system has no hard links.
  virtual int MakeHardLink(const std::string& name, FolderHandle& from,
                           const std::string& from_name) {
    (void)name;
    (void)from;
    (void)from_name;
    return ENOTSUP;
  }
  // Starts writing a file that is created under a temporary name in this folder and given
  // name by its Commit (which replaces) or CommitNoReplace.
  virtual int CreateAtomicEntry(const std::string& name, std::unique_ptr<AtomicFile>& file) = 0;
  // Moves an entry into the freedesktop.org trash that serves it (see Env::MoveToTrash).
  virtual int MoveEntryToTrash(const std::string& name, const std::string& home_trash) = 0;
  // Flushes the folder itself, so that entries renamed into it survive a crash.
  virtual int Sync() = 0;
};

// The system's own per-user store of typed values, where it has one (the registry on Windows):
// keys below a root, named like "Grid\\Columns Sizes", each with named values.
struct RegistryValue {
  enum class Type : uint8_t { Dword, String, ExpandString, Binary };
  Type type = Type::String;
  uint32_t dword = 0;
  std::string data;  // the text (UTF-8), or the bytes of binary data
};
using RegistryKeys = std::map<std::string, std::map<std::string, RegistryValue>>;

class UserRegistry {
 public:
  virtual ~UserRegistry() = default;
  // Every key below root (root itself as ""), with its values; a missing root is empty.
  virtual int ReadTree(const std::string& root, RegistryKeys& keys) = 0;
  // Sets one value, creating its key.
  virtual int WriteValue(const std::string& root, const std::string& key, const std::string& name,
                         const RegistryValue& value) = 0;
  virtual int DeleteValue(const std::string& root, const std::string& key,
                          const std::string& name) = 0;
};

// What kind of storage holds a path.
enum class DriveKind { Fixed, Removable, Network, Unknown };

// An exclusive lock, held until destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

struct SystemFacts {
  std::string os_name;        // for example "Debian GNU/Linux 12 (bookworm)"; empty when unknown
  std::string cpu_name;       // empty when unknown
  int cpu_mhz = 0;            // 0 when unknown
  uint64_t total_memory = 0;  // bytes; 0 when unknown
  int memory_load = -1;       // percent in use, -1 when unknown
};

// Broken-down local or UTC time.
struct CalendarTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The same as the C library holds it; the weekday and the daylight-saving flag are left at 0.
std::tm ToTm(const CalendarTime& t);

class Env {
 public:
  virtual ~Env() = default;

  // The process-wide implementation for this operating system.
  static Env& Default();

  // ---- file system ----
  virtual int OpenFolder(const std::string& path, std::unique_ptr<FolderListing>& listing) = 0;
  // Holds the folder at path open for file actions (links on the path are followed: the caller
  // named it).
  virtual int OpenFolderHandle(const std::string& path, std::unique_ptr<FolderHandle>& folder) = 0;
  virtual int Stat(const std::string& path, bool follow_links, FileInfo& info) = 0;
  // The canonical absolute path (every link resolved), without a trailing separator.
  virtual int CanonicalPath(const std::string& path, std::string& canonical) = 0;
  virtual int OpenForReading(const std::string& path, std::unique_ptr<ReadableFile>& file) = 0;
  // A reader of batches; by default one file after the other through OpenForReading.
  virtual std::unique_ptr<BatchReader> NewBatchReader();
  // Where a file's bytes lie on its disk (ReadableFile::Extents), without reading any of them;
  // ENOTSUP at once where its file system cannot share blocks between files. Not the system's
  // default: none.
  virtual int FileExtents(const std::string& path, std::vector<FileExtent>& extents) {
    (void)path;
    extents.clear();
    return ENOTSUP;
  }
  // Creates the file anew (an existing one is emptied).
  virtual int CreateTextFile(const std::string& path, std::unique_ptr<WritableFile>& file) = 0;
  // Starts writing path through a temporary file in the same folder (see AtomicFile). When path
  // is a symbolic link, the file it points to is written, and the link stays.
  virtual int CreateAtomicFile(const std::string& path, std::unique_ptr<AtomicFile>& file) = 0;
  // Writes data to path the same way in one call.
  int WriteFileAtomically(const std::string& path, std::string_view data);
  // The whole content of a file, refusing files larger than max_size (EFBIG).
  virtual int ReadWholeFile(const std::string& path, size_t max_size, std::string& content) = 0;
  // Creates the folder and its missing parents; 0 when it exists afterwards.
  virtual int CreateFolders(const std::string& path) = 0;
  // The same, the folders made only the user's own (POSIX: mode 0700); an existing one is kept
  // as it is.
  virtual int CreatePrivateFolders(const std::string& path) = 0;
  // Holds an exclusive lock on the file (created if missing) until the handle is destroyed, so
  // that programs updating one file take turns. The file is removed with the lock; a program
  // that waited for it then locks a file of the same name anew.
  virtual int LockFile(const std::string& path, std::unique_ptr<FileLock>& lock) = 0;
  // The same without waiting: EWOULDBLOCK while another holds the lock.
  virtual int TryLockFile(const std::string& path, std::unique_ptr<FileLock>& lock) = 0;

  // ---- file actions (the action run works through FolderHandle instead) ----
  // Renames without ever replacing: EEXIST when the target exists, EXDEV across devices.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  // Bytes available to the user on the file system that holds path.
  virtual int FreeSpace(const std::string& path, int64_t& bytes) = 0;
  virtual DriveKind DriveKindOf(const std::string& path) = 0;
  // Moves a file into the freedesktop.org trash that serves it: home_trash (the user's
  // "Trash/" folder in the XDG data home) for a file on that folder's mount, else the trash of
  // the top folder of the file's own mount ("$topdir/.Trash/$uid" when "$topdir/.Trash" is a
  // real folder with the sticky bit, otherwise "$topdir/.Trash-$uid"); writes the matching
  // ".trashinfo" entry. Never deletes: a file no trash can take gives a non-zero code.
  virtual int MoveToTrash(const std::string& path, const std::string& home_trash) = 0;
  // What the user knows the trash as ("Trash"; "Recycle Bin" on Windows).
  virtual std::string TrashName() = 0;

  // ---- the user's folders, each with a trailing separator, "" when unknown ----
  virtual std::string HomeFolder() = 0;
  // Home folders of the other accounts of the user database (never the current user's own).
  virtual std::vector<std::string> OtherUsersHomes() = 0;
  // The user's XDG config, data, cache and state homes (AppData on Windows).
  virtual std::vector<std::string> UserDataFolders() = 0;
  // The system's own trees, which a scan leaves alone unless asked; a name ending in "*" stands
  // for every folder whose name starts so ("/lib*": /lib, /lib64 ...).
  virtual std::vector<std::string> SystemFolders() = 0;
  // Folders that show the kernel's state rather than files; never scanned.
  virtual std::vector<std::string> PseudoFolders() = 0;
  virtual std::string DesktopFolder() = 0;
  // Where the program keeps data it can always rebuild: the XDG cache home (the local AppData
  // folder on Windows).
  virtual std::string CacheFolder() = 0;
  // Where the program keeps what lasts as long as the user's session, private to the user: the
  // XDG runtime folder; "" where the system names none (Windows).
  virtual std::string RuntimeFolder() = 0;
  virtual std::string DocumentsFolder() = 0;
  // The folder of the running program.
  virtual std::string ProgramFolder() = 0;
  // The user this program runs as, where files carry their owner's number (POSIX); none
  // elsewhere.
  virtual std::optional<uint32_t> UserId() = 0;
  // The current working folder.
  virtual std::string WorkingFolder() = 0;

  // True when the standard stream (1 output, 2 error) is a terminal.
  virtual bool IsTerminal(int stream) = 0;

  // ---- machine and threads ----
  virtual SystemFacts ReadSystemFacts() = 0;
  virtual unsigned LogicalProcessors() = 0;
  // Priority levels 0-6: idle, lowest, below normal, normal, above normal, highest,
  // time-critical. Raising above normal may be refused; that is ignored.
  virtual void SetCurrentThreadPriority(int level) = 0;

  // A key whose byte order is the order of the user's locale, ignoring letter case, for names
  // and paths (raw bytes, UTF-8 when valid).
  virtual std::string CollationKey(std::string_view text) = 0;

  // The system's per-user registry; nullptr where settings live in a file.
  virtual UserRegistry* Registry() { return nullptr; }

  // ---- clock ----
  // The program's arguments after its name, in UTF-8 (argc and argv as main got them): on
  // POSIX the bytes as given, on Windows the system's own UTF-16 command line, since argv there
  // is in the ANSI code page.
  virtual std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  }
  virtual int64_t NowUtc() = 0;  // seconds since 1970-01-01 UTC
  virtual CalendarTime LocalTime(int64_t utc_seconds) = 0;
  virtual int64_t UtcFromLocal(const CalendarTime& local) = 0;
};

// A Env that forwards every call to another one; tests derive from it and override the calls
// they want to fail. NewBatchReader is the one call not forwarded: its default reads through
// this Env's OpenForReading, so that faults made there reach batch reads as well.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  Env& Target() { return target_; }

  int OpenFolder(const std::string& p, std::unique_ptr<FolderListing>& l) override {
    return target_.OpenFolder(p, l);
  }
  int OpenFolderHandle(const std::string& p, std::unique_ptr<FolderHandle>& f) override {
    return target_.OpenFolderHandle(p, f);
  }
  int Stat(const std::string& p, bool f, FileInfo& i) override { return target_.Stat(p, f, i); }
  int CanonicalPath(const std::string& p, std::string& c) override {
    return target_.CanonicalPath(p, c);
  }
  int FileExtents(const std::string& p, std::vector<FileExtent>& e) override {
    return target_.FileExtents(p, e);
  }
  std::vector<std::string> ProgramArguments(int argc, char** argv) override {
    return target_.ProgramArguments(argc, argv);
  }
  int OpenForReading(const std::string& p, std::unique_ptr<ReadableFile>& f) override {
    return target_.OpenForReading(p, f);
  }
  int CreateTextFile(const std::string& p, std::unique_ptr<WritableFile>& f) override {
    return target_.CreateTextFile(p, f);
  }
  int CreateAtomicFile(const std::string& p, std::unique_ptr<AtomicFile>& f) override {
    return target_.CreateAtomicFile(p, f);
  }
  int RenameNoReplace(const std::string& f, const std::string& t) override {
    return target_.RenameNoReplace(f, t);
  }
  int FreeSpace(const std::string& p, int64_t& b) override { return target_.FreeSpace(p, b); }
  DriveKind DriveKindOf(const std::string& p) override { return target_.DriveKindOf(p); }
  int MoveToTrash(const std::string& p, const std::string& h) override {
    return target_.MoveToTrash(p, h);
  }
  std::string TrashName() override { return target_.TrashName(); }
  int ReadWholeFile(const std::string& p, size_t m, std::string& c) override {
    return target_.ReadWholeFile(p, m, c);
  }
  int CreateFolders(const std::string& p) override { return target_.CreateFolders(p); }
  int CreatePrivateFolders(const std::string& p) override {
    return target_.CreatePrivateFolders(p);
  }
  int LockFile(const std::string& p, std::unique_ptr<FileLock>& l) override {
    return target_.LockFile(p, l);
  }
  int TryLockFile(const std::string& p, std::unique_ptr<FileLock>& l) override {
    return target_.TryLockFile(p, l);
  }
  std::string HomeFolder() override { return target_.HomeFolder(); }
  std::vector<std::string> OtherUsersHomes() override { return target_.OtherUsersHomes(); }
  std::vector<std::string> UserDataFolders() override { return target_.UserDataFolders(); }
  std::string CacheFolder() override { return target_.CacheFolder(); }
  std::string RuntimeFolder() override { return target_.RuntimeFolder(); }
  std::vector<std::string> SystemFolders() override { return target_.SystemFolders(); }
  std::vector<std::string> PseudoFolders() override { return target_.PseudoFolders(); }
  std::string DesktopFolder() override { return target_.DesktopFolder(); }
  std::string DocumentsFolder() override { return target_.DocumentsFolder(); }
  std::string ProgramFolder() override { return target_.ProgramFolder(); }
  std::optional<uint32_t> UserId() override { return target_.UserId(); }
  std::string WorkingFolder() override { return target_.WorkingFolder(); }
  bool IsTerminal(int stream) override { return target_.IsTerminal(stream); }
  SystemFacts ReadSystemFacts() override { return target_.ReadSystemFacts(); }
  unsigned LogicalProcessors() override { return target_.LogicalProcessors(); }
  void SetCurrentThreadPriority(int level) override { target_.SetCurrentThreadPriority(level); }
  std::string CollationKey(std::string_view t) override { return target_.CollationKey(t); }
  UserRegistry* Registry() override { return target_.Registry(); }
  int64_t NowUtc() override { return target_.NowUtc(); }
  CalendarTime LocalTime(int64_t t) override { return target_.LocalTime(t); }
  int64_t UtcFromLocal(const CalendarTime& l) override { return target_.UtcFromLocal(l); }

 private:
  Env& target_;
};

// The system's message for an error value of the calls above.
std::string ErrorText(int error);
// The code the system itself has for that error (errno on POSIX; on Windows the system error
// code, as its own tools show it).
uint32_t SystemErrorCode(int error);

}  // namespace quillane
