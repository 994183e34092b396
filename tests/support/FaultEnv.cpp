/*
 * Wraps the real system's files, folder handles and listings so that a test can make chosen
 * operations fail, change what is reported about a file and record what was read. FaultEnv opens
 * the real object first and returns it inside a wrapper that keeps a reference to the FaultEnv,
 * which must therefore outlive it. A call on a wrapper consults the test's sets and functions and
 * then goes on to the real object. What a wrapped folder opens is wrapped in turn, so the faults
 * also reach files and folders opened by name below a handle.
 */
#include "support/FaultEnv.h"

#include "engine/DosDateTime.h"
#include "platform/PathStyle.h"

namespace quillane::test {
namespace {

// Paths as the program spells them, with the system's separator (relative ones name their
// folders with "/" or with it).
std::string Join(const std::string& folder, const std::string& name) {
  // The result is compared with the paths in the test's sets, so its spelling matters. "/t/d" and
  // "/t/d/" both give "/t/d/a" for the name "a", with no doubled separator.
  const PathStyle& style = NativePathStyle();
  std::string path =
      style.EndsWithSeparator(folder) ? folder + name : folder + style.Separator() + name;
  // Starts behind the folder, whose own spelling is left as it is; only the joined part is
  // rewritten.
  for (size_t i = folder.size(); i < path.size(); ++i)
    if (style.IsSeparator(path[i])) path[i] = style.Separator();
  return path;
}

}  // namespace

// Owns the real file. path_ is the spelling used at opening and is the key for the recorded reads
// and the path given to the test's functions.
class FaultEnv::FaultReadableFile : public ReadableFile {
 public:
  FaultReadableFile(FaultEnv& env, std::string path, std::unique_ptr<ReadableFile> inner,
                    int64_t fail_from)
      : env_(env), path_(std::move(path)), inner_(std::move(inner)), fail_from_(fail_from) {}
  int64_t ReadAt(uint64_t offset, void* buffer, size_t length) override {
    // Check returns a negative errno, because the read functions return a byte count when they
    // succeed. The other operations here return a positive errno or 0.
    if (int64_t e = Check(offset); e != 0) return e;
    return inner_->ReadAt(offset, buffer, length);
  }
  int64_t ReadSome(uint64_t offset, void* buffer, size_t length) override {
    if (int64_t e = Check(offset); e != 0) return e;
    return inner_->ReadSome(offset, buffer, length);
  }
  int Info(FileInfo& info) override {
    int err = inner_->Info(info);
    if (err == 0 && env_.alter_info) env_.alter_info(path_, info);
    return err;
  }
  int ExtendedAttributes(std::vector<ExtendedAttribute>& a) override {
    return inner_->ExtendedAttributes(a);
  }
  // Asks the test first ("clone", this file's path); a run cut short by clone_stops_after
  // shares the first bytes for real and then fails with EIO.
  int ShareBlocksWith(ReadableFile& source, uint64_t length, SharedBlocks& shared) override {
    // Cleared before the test is asked, so a refused clone reports nothing shared.
    shared = {};
    if (int e = env_.Check("clone", path_); e != 0) return e;
    // The real file must be given the other real file, not this wrapper around it. A source of
    // another class is passed on as it is.
    auto* from = dynamic_cast<FaultReadableFile*>(&source);
    ReadableFile& real = from != nullptr ? *from->inner_ : source;
    const int64_t stop = env_.clone_stops_after;
    // The test for a negative stop comes before the cast, which would turn -1 into a huge number.
    // With a stop of 4096 and a length of 10000, 4096 bytes are shared and EIO follows; a stop of
    // 10000 or more leaves the clone whole.
    if (stop >= 0 && static_cast<uint64_t>(stop) < length) {
      if (int err = inner_->ShareBlocksWith(real, static_cast<uint64_t>(stop), shared); err != 0)
        return err;
      // If the real call found that the contents differ, that result stands and the planned EIO is
      // not reported.
      return shared.differed ? 0 : EIO;
    }
    return inner_->ShareBlocksWith(real, length, shared);
  }
  int Extents(std::vector<FileExtent>& extents) override { return inner_->Extents(extents); }

 private:
  int64_t Check(uint64_t offset) {
    {
      // Files may be read from several threads, and the map belongs to the whole FaultEnv. A read
      // is counted before it can fail, so refused reads are recorded too.
      std::lock_guard<std::mutex> guard(env_.lock_);
      env_.reads_[{path_, offset}] += 1;
    }
    // Only the start of a read counts: with fail_from_ at 4096, a read of 8192 bytes at offset 0
    // goes through and one at 4096 fails.
    if (fail_from_ >= 0 && static_cast<int64_t>(offset) >= fail_from_) return -EIO;
    return 0;
  }
  FaultEnv& env_;
  std::string path_;
  std::unique_ptr<ReadableFile> inner_;
  int64_t fail_from_;
};

int FaultEnv::OpenForReadingChecked(
    const std::string& p, std::unique_ptr<ReadableFile>& f,
    const std::function<int(std::unique_ptr<ReadableFile>&)>& open) {
  // Runs first, so a file that the test deletes or changes here is already so when it is opened.
  // The lock is not yet held, which lets the function call Opened().
  if (before_open_for_reading) before_open_for_reading(p);
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Recorded before the refusals below, so an attempt that fails is listed as well.
    opened_.push_back(p);
  }
  if (unopenable_files.count(p) != 0 || Locked(p)) return EACCES;
  std::unique_ptr<ReadableFile> inner;
  int err = open(inner);
  if (err != 0) return err;
  // The offset is copied into the wrapper, so later changes to fail_reads_from do not affect a
  // file that is already open.
  auto failing = fail_reads_from.find(p);
  f = std::make_unique<FaultReadableFile>(*this, p, std::move(inner),
                                          failing == fail_reads_from.end() ? -1 : failing->second);
  return 0;
}

int FaultEnv::OpenForReading(const std::string& p, std::unique_ptr<ReadableFile>& f) {
  return OpenForReadingChecked(p, f, [&](std::unique_ptr<ReadableFile>& inner) {
    return Target().OpenForReading(p, inner);
  });
}

class FaultEnv::FaultAtomicFile : public AtomicFile {
 public:
  FaultAtomicFile(FaultEnv& env, std::string path, std::unique_ptr<AtomicFile> inner)
      : env_(env), path_(std::move(path)), inner_(std::move(inner)) {}
  int Append(std::string_view data) override {
    // Counted before the test is asked, so the number includes the data of this call: appends of
    // 100 and 50 bytes ask with "@100" and then "@150". A test can thus fail a write at a chosen
    // size.
    written_ += data.size();
    if (int e = env_.Check("append", path_ + "@" + std::to_string(written_)); e != 0) return e;
    return inner_->Append(data);
  }
  int Commit() override {
    // Asked before the real commit, so on a planned failure the file is not put in place.
    if (int e = env_.Check("commit", path_); e != 0) return e;
    return inner_->Commit();
  }
  int CommitNoReplace() override {
    // Uses the same operation name as Commit, so a test's function sees no difference between the
    // two.
    if (int e = env_.Check("commit", path_); e != 0) return e;
    return inner_->CommitNoReplace();
  }
  int CopyAttributes(const FileInfo& like) override { return inner_->CopyAttributes(like); }
  void SetExtendedAttributes(const std::vector<ExtendedAttribute>& a) override {
    inner_->SetExtendedAttributes(a);
  }
  int Info(FileInfo& info) override { return inner_->Info(info); }

 private:
  FaultEnv& env_;
  std::string path_;
  std::unique_ptr<AtomicFile> inner_;
  size_t written_ = 0;
};

int FaultEnv::CreateAtomicFile(const std::string& p, std::unique_ptr<AtomicFile>& f) {
  if (int e = Check("create", p); e != 0) return e;
  std::unique_ptr<AtomicFile> inner;
  if (int e = Target().CreateAtomicFile(p, inner); e != 0) return e;
  f = std::make_unique<FaultAtomicFile>(*this, p, std::move(inner));
  return 0;
}

// A folder handle whose every action first asks the test.
class FaultEnv::FaultFolder : public FolderHandle {
 public:
  FaultFolder(FaultEnv& env, std::unique_ptr<FolderHandle> inner)
      : env_(env), inner_(std::move(inner)) {}
  const std::string& Path() const override { return inner_->Path(); }
  const FileInfo& Info() const override { return inner_->Info(); }
  int StatEntry(const std::string& name, FileInfo& info) override {
    // The inner handle gets only the name; the full path serves the test's sets and functions.
    const std::string path = Join(Path(), name);
    if (env_.Locked(path)) return EACCES;
    int err = inner_->StatEntry(name, info);
    if (err == 0 && env_.alter_info) env_.alter_info(path, info);
    return err;
  }
  int OpenBeneath(const std::string& relative, std::unique_ptr<FolderHandle>& folder) override {
    // Ends with a separator, as the paths of folders do. Locked needs a path longer than the
    // listed one: with "/t/d/" locked, opening "/t/d/" itself passes, while "/t/d/sub/" is
    // refused.
    std::string path = Join(Path(), relative) + NativePathStyle().Separator();
    if (env_.Locked(path)) return EACCES;
    if (int e = env_.Check("open-folder", path); e != 0) return e;
    std::unique_ptr<FolderHandle> inner;
    if (int e = inner_->OpenBeneath(relative, inner); e != 0) return e;
    folder = std::make_unique<FaultFolder>(env_, std::move(inner));
    return 0;
  }
  int CreateSubfolder(const std::string& name) override {
    if (int e = Guard("folders", name); e != 0) return e;
    return inner_->CreateSubfolder(name);
  }
  int OpenEntryForReading(const std::string& name, std::unique_ptr<ReadableFile>& file) override {
    // Shares the checks and records of FaultEnv::OpenForReading, but the real opening goes by name
    // through this handle and not by the full path.
    return env_.OpenForReadingChecked(Join(Path(), name), file,
                                      [&](std::unique_ptr<ReadableFile>& inner) {
                                        return inner_->OpenEntryForReading(name, inner);
                                      });
  }
  int RemoveEntry(const std::string& name) override {
    if (int e = Guard("delete", name); e != 0) return e;
    return inner_->RemoveEntry(name);
  }
  int RemoveSubfolder(const std::string& name) override {
    if (int e = Guard("rmdir", name); e != 0) return e;
    return inner_->RemoveSubfolder(name);
  }
  int RenameEntry(const std::string& name, FolderHandle& to, const std::string& to_name,
                  bool replace) override {
    // The lock is looked up for the source entry, while the test's function below is given the
    // target path.
    if (env_.Locked(Join(Path(), name))) return EACCES;
    if (int e = env_.Check(replace ? "rename-replace" : "rename", Join(to.Path(), to_name)); e != 0)
      return e;
    // As with cloning, the real handle needs the other folder's real handle, so the wrapper is
    // taken off first.
    auto* target = dynamic_cast<FaultFolder*>(&to);
    return inner_->RenameEntry(name, target != nullptr ? *target->inner_ : to, to_name, replace);
  }
  int CreateSymlink(const std::string& name, const std::string& target) override {
    if (int e = Guard("symlink", name); e != 0) return e;
    return inner_->CreateSymlink(name, target);
  }
  int MakeHardLink(const std::string& name, FolderHandle& from,
                   const std::string& from_name) override {
    if (int e = Guard("hardlink", name); e != 0) return e;
    auto* source = dynamic_cast<FaultFolder*>(&from);
    return inner_->MakeHardLink(name, source != nullptr ? *source->inner_ : from, from_name);
  }
  int CreateAtomicEntry(const std::string& name, std::unique_ptr<AtomicFile>& file) override {
    if (int e = Guard("create", name); e != 0) return e;
    std::unique_ptr<AtomicFile> inner;
    if (int e = inner_->CreateAtomicEntry(name, inner); e != 0) return e;
    // Wrapped under the same path that "create" was asked with, so the later "append" and "commit"
    // questions match it.
    file = std::make_unique<FaultAtomicFile>(env_, Join(Path(), name), std::move(inner));
    return 0;
  }
  int MoveEntryToTrash(const std::string& name, const std::string& home_trash) override {
    if (int e = Guard("trash", name); e != 0) return e;
    return inner_->MoveEntryToTrash(name, home_trash);
  }
  int Sync() override { return inner_->Sync(); }

 private:
  // Run before the real operation, so a refusal leaves the file system as it was. A locked folder
  // answers first, and the test's function is then not asked.
  int Guard(const char* operation, const std::string& name) {
    std::string path = Join(Path(), name);
    if (env_.Locked(path)) return EACCES;
    return env_.Check(operation, path);
  }
  FaultEnv& env_;
  std::unique_ptr<FolderHandle> inner_;
};

// A folder listing whose entries alter_info changes.
class FaultEnv::FaultListing : public FolderListing {
 public:
  // info_ is read through the member inner_, not the parameter, which has been moved from by then.
  // This works because inner_ is declared before info_.
  FaultListing(FaultEnv& env, std::string path, std::unique_ptr<FolderListing> inner)
      : env_(env), path_(std::move(path)), inner_(std::move(inner)), info_(inner_->Info()) {
    // Called without checking that it is set: OpenFolder makes this class only when it is. A test
    // must not clear alter_info while such a listing is in use.
    env_.alter_info(path_, info_);
  }
  bool Next(DirEntry& entry) override { return inner_->Next(entry); }
  int Error() const override { return inner_->Error(); }
  int Stat(const std::string& name, bool follow_links, FileInfo& info) override {
    const int err = inner_->Stat(name, follow_links, info);
    if (err == 0) env_.alter_info(Join(path_, name), info);
    return err;
  }
  // Returns the changed copy, so the folder's own data agrees with what Stat reports for its
  // entries.
  const FileInfo& Info() const override { return info_; }
  bool OnPseudoFileSystem() override { return inner_->OnPseudoFileSystem(); }

 private:
  FaultEnv& env_;
  std::string path_;
  std::unique_ptr<FolderListing> inner_;
  FileInfo info_;
};

int FaultEnv::OpenFolder(const std::string& p, std::unique_ptr<FolderListing>& l) {
  if (before_open_folder) before_open_folder(p);
  // An exact match, so the folder must be listed in the spelling it is opened with, final
  // separator included.
  if (unlistable_folders.count(p) != 0) return EACCES;
  std::unique_ptr<FolderListing> inner;
  if (int e = Target().OpenFolder(p, inner); e != 0) return e;
  // Without alter_info there is nothing to change, and the real listing is returned unwrapped.
  // Setting the function later does not affect listings already open.
  l = alter_info ? std::make_unique<FaultListing>(*this, p, std::move(inner)) : std::move(inner);
  return 0;
}

int FaultEnv::OpenFolderHandle(const std::string& p, std::unique_ptr<FolderHandle>& f) {
  if (Locked(p)) return EACCES;
  // OpenBeneath asks under the same operation name, so one rule in the test covers both ways of
  // opening a folder.
  if (int e = Check("open-folder", p); e != 0) return e;
  std::unique_ptr<FolderHandle> inner;
  if (int e = Target().OpenFolderHandle(p, inner); e != 0) return e;
  f = std::make_unique<FaultFolder>(*this, std::move(inner));
  return 0;
}

CalendarTime FaultEnv::LocalTime(int64_t t) {
  // The UTC calendar keeps expected dates the same on every machine; a test that needs the real
  // time zone clears local_is_utc.
  return local_is_utc ? CalendarFromUtc(t) : Target().LocalTime(t);
}

}  // namespace quillane::test
