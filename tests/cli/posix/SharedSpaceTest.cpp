// Space back without removing a file: hard links and shared blocks, on file systems the tests
// make themselves (loop-mounted images of XFS with reflink and of ext4), and the refusals that
// leave every file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"

namespace quillane {
namespace {

using test::CliRun;
using test::SeededBytes;

// Runs a program with its output thrown away; its exit status, or -1.
int Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file system of the test's own: a sparse image in the tree, made by mkfs and loop-mounted
// on the tree's folder of that name, unmounted again at the end (which frees its loop device).
// Where that cannot be done (no root, no loop devices, no mkfs), Reason() says why.
class LoopFileSystem {
 public:
  LoopFileSystem(const test::TempTree& tree, const std::string& name, std::vector<std::string> mkfs,
                 off_t size)
      : point_(tree.Path(name)) {
    if (geteuid() != 0) {
      reason_ = "mounting needs root";
      return;
    }
    const std::string image = tree.Path(name + ".img");
    tree.Folder(name);
    const int fd = open(image.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, size) != 0) {
      reason_ = "cannot make an image file";
      if (fd >= 0) close(fd);
      return;
    }
    close(fd);
    const std::string program = mkfs[0];
    mkfs.push_back(image);
    if (Spawn(mkfs) != 0) {
      reason_ = "cannot make the file system (" + program + ")";
      return;
    }
    if (Spawn({"mount", "-o", "loop", image, point_}) != 0) {
      reason_ = "cannot loop-mount an image here";
      return;
    }
    mounted_ = true;
  }
  ~LoopFileSystem() {
    if (mounted_) umount2(point_.c_str(), MNT_DETACH);
  }
  bool Ready() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  int64_t FreeBytes() const {
    sync();
    struct statvfs s {};
    return statvfs(point_.c_str(), &s) == 0 ? static_cast<int64_t>(s.f_bavail) * s.f_frsize : -1;
  }

 private:
  std::string point_;
  std::string reason_;
  bool mounted_ = false;
};

struct Identity {
  ino_t inode;
  mode_t mode;
  uid_t owner;
  gid_t group;
  struct timespec modified;
};

Identity IdentityOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {st.st_ino, st.st_mode, st.st_uid, st.st_gid, st.st_mtim};
}

void ExpectSameIdentity(const Identity& a, const Identity& b) {
  EXPECT_EQ(a.inode, b.inode);
  EXPECT_EQ(a.mode, b.mode);
  EXPECT_EQ(a.owner, b.owner);
  EXPECT_EQ(a.group, b.group);
  EXPECT_EQ(a.modified.tv_sec, b.modified.tv_sec);
  EXPECT_EQ(a.modified.tv_nsec, b.modified.tv_nsec);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

class SharedSpaceTest : public test::CliTest {
 protected:
  // More than one piece of a clone call, and a tail shorter than a block.
  static constexpr size_t kSize = (20 << 20) + 1234;

  // The project of one group: the kept file first, the rest marked.
  void WriteGroup(const std::string& kept, const std::vector<std::string>& marked,
                  const std::string& folder) {
    std::string group = FileElement(kept, 0);
    for (const std::string& m : marked)
      group += FileElement(m, 1);
    WriteProject(group, {folder});
  }
  CliRun Act(const std::string& action) {
    return Run({"act", tree_.Path("p.qwpj"), "--action", action, "--yes"});
  }
};

// On XFS with reflink: the copies come to share the kept file's blocks, keeping their inode,
// owner, mode, times and content; a copy changed after the scan (same size, its time put back)
// is refused by the kernel's own comparison and keeps its bytes. A second scan shows the shared
// copies as such and frees nothing; a second run has nothing to do.
TEST_F(SharedSpaceTest, ClonesShareTheKeptFilesBlocksAndKeepEverythingElse) {
  LoopFileSystem xfs(tree_, "xfs", {"mkfs.xfs", "-q", "-m", "reflink=1"}, off_t{320} << 20);
  if (!xfs.Ready()) GTEST_SKIP() << xfs.Reason();
  const std::string data = SeededBytes(kSize, 7);
  const std::string keep = tree_.Path("xfs/keep/a.bin"), one = tree_.Path("xfs/copies/one.bin"),
                    two = tree_.Path("xfs/copies/two.bin"),
                    changed = tree_.Path("xfs/copies/changed.bin");
  for (const char* name :
       {"xfs/keep/a.bin", "xfs/copies/one.bin", "xfs/copies/two.bin", "xfs/copies/changed.bin"})
    tree_.Write(name, data);
  ASSERT_EQ(chmod(one.c_str(), 0600), 0);
  ASSERT_EQ(chown(one.c_str(), 1234, 4321), 0);
  const struct timespec times[2] = {{1000000000, 5}, {1200000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, two.c_str(), times, 0), 0);
  WriteGroup(keep, {one, two, changed}, tree_.Path("xfs/"));

  // One byte of the last copy changes, in the second piece the kernel is given; its size and
  // last-write time stay as the project has them.
  const Identity changed_before = IdentityOf(changed);
  {
    const int fd = open(changed.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "!", 1, 18 << 20), 1);
    const struct timespec put_back[2] = {{0, UTIME_OMIT}, changed_before.modified};
    ASSERT_EQ(futimens(fd, put_back), 0);
    close(fd);
  }
  std::string changed_data = data;
  changed_data[18 << 20] = '!';

  const Identity one_before = IdentityOf(one), two_before = IdentityOf(two),
                 keep_before = IdentityOf(keep);
  const int64_t free_before = xfs.FreeBytes();
  CliRun act = Act("clone");
  const int64_t freed = xfs.FreeBytes() - free_before;
  EXPECT_EQ(act.status, 1) << act.out << act.err;
  EXPECT_TRUE(Has(act.err,
                  "Left alone, its content is no longer that of the file its group "
                  "keeps: " +
                      changed +
                      " (its first 16777216 bytes, equal to that file's, share its "
                      "blocks now)"))
      << act.err;
  // Both copies, and the first piece of the changed one, which was equal.
  EXPECT_TRUE(Has(act.out + act.err,
                  "Shared 56.0 MB (" + std::to_string(2 * kSize + (16 << 20)) + " bytes)"))
      << act.out << act.err;
  EXPECT_GE(freed, static_cast<int64_t>(2 * (kSize - 4096))) << "freed " << freed;
  for (const auto& [path, before] :
       {std::pair{keep, keep_before}, {one, one_before}, {two, two_before}}) {
    SCOPED_TRACE(path);
    ExpectSameIdentity(IdentityOf(path), before);
    EXPECT_EQ(tree_.Read(path.substr(tree_.Root().size())), data);
  }
  EXPECT_EQ(tree_.Read("xfs/copies/changed.bin"), changed_data);
  EXPECT_EQ(IdentityOf(changed).inode, changed_before.inode);

  CliRun again = Run({"scan", "--quiet", "--json", tree_.Path("xfs")});
  EXPECT_EQ(Count(again.out, "\"shared\":true"), 2u) << again.out;
  EXPECT_TRUE(Has(again.err, "keeping one file per group would free 0 bytes.")) << again.err;
  WriteGroup(keep, {one, two}, tree_.Path("xfs/"));
  CliRun plan = Run({"act", tree_.Path("p.qwpj"), "--action", "clone", "--dry-run"});
  for (const std::string& path : {one, two})
    EXPECT_TRUE(Has(plan.out, "skip " + path + " (it lies on the blocks of " + keep + " already)"))
        << plan.out;
  CliRun second = Act("clone");
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_TRUE(Has(second.out + second.err, "Shared 0 bytes")) << second.out << second.err;
  EXPECT_FALSE(Has(second.err, "Left alone")) << second.err;
}

// A clone cut short after its first piece leaves the file readable with its content, the run
// saying how much was shared.
TEST_F(SharedSpaceTest, AnInterruptedCloneLeavesEveryFileWhole) {
  LoopFileSystem xfs(tree_, "xfs", {"mkfs.xfs", "-q", "-m", "reflink=1"}, off_t{320} << 20);
  if (!xfs.Ready()) GTEST_SKIP() << xfs.Reason();
  const std::string data = SeededBytes(kSize, 9);
  tree_.Write("xfs/a.bin", data);
  tree_.Write("xfs/b.bin", data);
  WriteGroup(tree_.Path("xfs/a.bin"), {tree_.Path("xfs/b.bin")}, tree_.Path("xfs/"));
  env_.clone_stops_after = 4 << 20;
  CliRun act = Act("clone");
  EXPECT_EQ(act.status, 1);
  EXPECT_TRUE(Has(act.err, "Partly shared, 4194304 of " + std::to_string(kSize) +
                               " bytes: " + tree_.Path("xfs/b.bin")))
      << act.err;
  EXPECT_EQ(tree_.Read("xfs/a.bin"), data);
  EXPECT_EQ(tree_.Read("xfs/b.bin"), data);
}

// On ext4: shared blocks are refused in one line however many files, and nothing changes; hard
// links then free the space, every name holding the kept file; a second run finds them one file
// already and says nothing.
TEST_F(SharedSpaceTest, OnExt4HardLinksFreeTheSpaceAndClonesAreRefusedOnce) {
  LoopFileSystem ext4(tree_, "ext4", {"mkfs.ext4", "-q", "-F"}, off_t{128} << 20);
  if (!ext4.Ready()) GTEST_SKIP() << ext4.Reason();
  const std::string data = SeededBytes(kSize, 11);
  const std::string keep = tree_.Path("ext4/keep.bin"), one = tree_.Path("ext4/c/one.bin"),
                    two = tree_.Path("ext4/c/two.bin");
  for (const char* name : {"ext4/keep.bin", "ext4/c/one.bin", "ext4/c/two.bin"})
    tree_.Write(name, data);
  WriteGroup(keep, {one, two}, tree_.Path("ext4/"));
  const Identity one_before = IdentityOf(one), two_before = IdentityOf(two);

  CliRun clone = Act("clone");
  EXPECT_EQ(clone.status, 1);
  EXPECT_EQ(Count(clone.err, "cannot share blocks between files: nothing was changed there."), 1u)
      << clone.err;
  ExpectSameIdentity(IdentityOf(one), one_before);
  ExpectSameIdentity(IdentityOf(two), two_before);

  const int64_t free_before = ext4.FreeBytes();
  WriteGroup(keep, {one, two}, tree_.Path("ext4/"));
  CliRun link = Act("hardlink");
  const int64_t freed = ext4.FreeBytes() - free_before;
  EXPECT_EQ(link.status, 0) << link.out << link.err;
  EXPECT_GE(freed, static_cast<int64_t>(2 * (kSize - 4096))) << "freed " << freed;
  for (const std::string& path : {one, two}) {
    EXPECT_EQ(IdentityOf(path).inode, IdentityOf(keep).inode) << path;
    EXPECT_EQ(tree_.Read(path.substr(tree_.Root().size())), data);
  }
  EXPECT_TRUE(Has(link.out + link.err, "the free space grew by")) << link.out << link.err;

  WriteGroup(keep, {one, two}, tree_.Path("ext4/"));
  CliRun again = Act("hardlink");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(Has(again.err, "Left alone")) << again.err;
  EXPECT_TRUE(Has(again.out + again.err, "Shared 0 bytes")) << again.out << again.err;
}

// A hard link across two file systems is refused before anything is renamed.
TEST_F(SharedSpaceTest, NoHardLinkAcrossFileSystems) {
  LoopFileSystem ext4(tree_, "ext4", {"mkfs.ext4", "-q", "-F"}, off_t{16} << 20);
  if (!ext4.Ready()) GTEST_SKIP() << ext4.Reason();
  tree_.Write("ext4/keep.txt", "same");
  tree_.Write("elsewhere/copy.txt", "same");
  const std::string copy = tree_.Path("elsewhere/copy.txt");
  const Identity before = IdentityOf(copy);
  WriteProject(FileElement(tree_.Path("ext4/keep.txt"), 0) + FileElement(copy, 1),
               {tree_.Path("ext4/"), tree_.Path("elsewhere/")});
  CliRun act = Act("hardlink");
  EXPECT_EQ(act.status, 1);
  EXPECT_TRUE(Has(act.err, "lie on different file systems, which no hard link joins.")) << act.err;
  ExpectSameIdentity(IdentityOf(copy), before);
  EXPECT_EQ(tree_.Read("elsewhere/copy.txt"), "same");
}

}  // namespace
}  // namespace quillane
