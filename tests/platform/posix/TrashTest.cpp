// The freedesktop.org trash of the POSIX Env on mounts other than the home trash's.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Env.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

class TrashTest : public ::testing::Test {
 protected:
  Env& env_ = Env::Default();
  TempTree tree_;
};

// The trash of a mount that is not the home trash's: a bind mount of a folder of the same file
// system cannot take renames from the home trash's mount, so it gets its own; an
// administrator's sticky "$topdir/.Trash" holds a folder per user.
TEST_F(TrashTest, TheTrashOfAnotherMount) {
  tree_.Folder("data");
  tree_.Folder("real");
  tree_.Folder("mnt");
  if (mount(tree_.Path("real").c_str(), tree_.Path("mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "no bind mounts here";
  const std::string uid = std::to_string(getuid());
  const std::string home = tree_.Path("data/Trash/");
  tree_.Write("mnt/a", "a");
  EXPECT_EQ(env_.MoveToTrash(tree_.Path("mnt/a"), home), 0);
  EXPECT_EQ(tree_.Read("mnt/.Trash-" + uid + "/files/a"), "a");
  EXPECT_NE(tree_.Read("mnt/.Trash-" + uid + "/info/a.trashinfo").find("\nPath=a\n"),
            std::string::npos);

  tree_.Folder("mnt/.Trash");
  chmod(tree_.Path("mnt/.Trash").c_str(), 01777);
  tree_.Write("mnt/b", "b");
  EXPECT_EQ(env_.MoveToTrash(tree_.Path("mnt/b"), home), 0);
  EXPECT_EQ(tree_.Read("mnt/.Trash/" + uid + "/files/b"), "b");

  // Without the sticky bit the shared trash is not used.
  chmod(tree_.Path("mnt/.Trash").c_str(), 0777);
  tree_.Write("mnt/c", "c");
  EXPECT_EQ(env_.MoveToTrash(tree_.Path("mnt/c"), home), 0);
  EXPECT_EQ(tree_.Read("mnt/.Trash-" + uid + "/files/c"), "c");
  EXPECT_FALSE(fs::exists(home));
  umount2(tree_.Path("mnt").c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace quillane
