// The file helpers where they rest on POSIX: permissions, owners and extended attributes,
// moves between file systems, and the freedesktop.org trash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include "FileHelpersTestSupport.h"
#include "actions/FileHelpers.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::FaultEnv;
using test::SeededBytes;
using test::TempTree;

// A rename cannot cross file systems, so this move has to copy the data and only then remove the
// source. The first attempt fails at the commit and must leave the source whole and nothing under
// the target name; the second runs without a fault.
TEST(FileHelpersTest, MovesAcrossFileSystemsKeepTheSourceUntilTheCopyIsComplete) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
  TempTree other("/dev/shm");
  TempTree tree;
  FaultEnv env;
  std::string data = SeededBytes(2 << 20, 3);
  tree.Write("a", data);
  auto target = Folder(env, other.Root());
  CheckedFile a = Checked(env, tree.Path("a"));
  env.fail = [&](const std::string& op, const std::string&) { return op == "commit" ? EIO : 0; };
  EXPECT_EQ(MoveCheckedFile(a, *target, "a"), EIO);
  EXPECT_EQ(tree.Read("a"), data);  // the source is still there
  EXPECT_FALSE(Exists(other.Path("a")));
  env.fail = nullptr;
  // The same checked file is used again, so a failed move must leave its folder handle and
  // recorded state fit for a retry.
  ASSERT_EQ(MoveCheckedFile(a, *target, "a"), 0);
  EXPECT_FALSE(Exists(tree.Path("a")));
  EXPECT_EQ(other.Read("a"), data);
}

TEST(FileHelpersTest, CopiesKeepTimesPermissionsAndExtendedAttributes) {
  TempTree tree;
  FaultEnv env;
  tree.Write("a", SeededBytes(3 << 20, 1));
  chmod(tree.Path("a").c_str(), 0640);
  // Not every file system accepts user attributes, so the result decides whether the copy's
  // attribute is compared at all.
  bool attributes = setxattr(tree.Path("a").c_str(), "user.origin", "camera", 6, 0) == 0;
  // The first entry is the access time, the second the modification time. The nonzero nanoseconds
  // expose a copy that keeps whole seconds only. They are set after the write, which would
  // otherwise move the modification time, and before the check records the file's state.
  struct timespec times[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
  ASSERT_EQ(utimensat(AT_FDCWD, tree.Path("a").c_str(), times, 0), 0);
  CheckedFile a = Checked(env, tree.Path("a"));
  ASSERT_EQ(CopyCheckedFile(a, *Folder(env, tree.Root()), "b"), 0);
  EXPECT_EQ(tree.Read("b"), tree.Read("a"));
  struct stat sa, sb;
  ASSERT_EQ(stat(tree.Path("a").c_str(), &sa), 0);
  ASSERT_EQ(stat(tree.Path("b").c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode, sa.st_mode);
  EXPECT_EQ(sb.st_mtim.tv_sec, 1100000000);
  EXPECT_EQ(sb.st_mtim.tv_nsec, 987654321);
  EXPECT_EQ(sb.st_uid, sa.st_uid);
  if (attributes) {
    // The attribute is stored as 6 bytes without a terminator; the zeroed buffer supplies one for
    // the string comparison.
    char value[16] = {};
    EXPECT_EQ(getxattr(tree.Path("b").c_str(), "user.origin", value, sizeof value), 6);
    EXPECT_STREQ(value, "camera");
  }
}

TEST(FileHelpersTest, TheTrashKeepsFilesAndTheirInfo) {
  TempTree tree;
  FaultEnv env;
  env.data_home = tree.Path("data/");
  tree.Write("docs/a b.txt", "one");
  tree.Write("other/a b.txt", "two");
  CheckedFile one = Checked(env, tree.Path("docs/a b.txt"));
  ASSERT_EQ(TrashCheckedFile(env, one), 0);
  // Same base name from another folder, this time by path instead of through a checked file: both
  // ways share one trash, so the second file gets the suffix ".2", and its info file follows that
  // name.
  ASSERT_EQ(env.MoveToTrash(tree.Path("other/a b.txt"), HomeTrash(env)), 0);
  EXPECT_FALSE(Exists(tree.Path("docs/a b.txt")));
  EXPECT_EQ(tree.Read("data/Trash/files/a b.txt"), "one");
  EXPECT_EQ(tree.Read("data/Trash/files/a b.txt.2"), "two");  // names never collide
  std::string info = tree.Read("data/Trash/info/a b.txt.trashinfo");
  EXPECT_TRUE(
      info.starts_with("[Trash Info]\nPath=" + tree.Path("docs/a%20b.txt") + "\nDeletionDate="))
      << info;
  EXPECT_NE(tree.Read("data/Trash/info/a b.txt.2.trashinfo").find("other/a%20b.txt"),
            std::string::npos);
  // No trash can take it: the file stays, never deleted for good.
  tree.Write("c", "x");
  env.fail = [](const std::string& op, const std::string&) { return op == "trash" ? EXDEV : 0; };
  CheckedFile c = Checked(env, tree.Path("c"));
  EXPECT_EQ(TrashCheckedFile(env, c), EXDEV);
  EXPECT_EQ(tree.Read("c"), "x");
}

TEST(FileHelpersTest, FilesOnAnotherFileSystemGoToItsOwnTrash) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
  TempTree other("/dev/shm");
  TempTree tree;
  FaultEnv env;
  env.data_home = tree.Path("data/");
  // Takes the six characters before the root's last one, so a root ending in "AbC123/" gives
  // "moved-to-trash-AbC123". The trash used here outlives a run, and a name already in it would
  // bring a suffix that the paths below don't expect.
  std::string name = "moved-to-trash-" + other.Root().substr(other.Root().size() - 7, 6);
  other.Write(name, "content");
  ASSERT_EQ(env.MoveToTrash(other.Path(name), HomeTrash(env)), 0);
  // For user id 1000 this is "/dev/shm/.Trash-1000/".
  std::string trash = "/dev/shm/.Trash-" + std::to_string(getuid()) + "/";
  EXPECT_TRUE(Exists(trash + "files/" + name));
  std::string info;
  ASSERT_EQ(env.ReadWholeFile(trash + "info/" + name + ".trashinfo", 4096, info), 0);
  // Relative to the file system's top folder.
  EXPECT_NE(info.find("Path=" + other.Path(name).substr(std::string("/dev/shm/").size()) + "\n"),
            std::string::npos)
      << info;
  // The trash lies outside both temporary trees, so the test removes its two entries itself.
  fs::remove(trash + "files/" + name);
  fs::remove(trash + "info/" + name + ".trashinfo");
}

}  // namespace
}  // namespace quillane
