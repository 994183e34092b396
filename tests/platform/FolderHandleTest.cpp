// The folder handles and the trash of the system's own TEnv: what the file actions rely on.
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
using test::TTempTree;

class FolderHandleTest : public ::testing::Test {
 protected:
  std::unique_ptr<TFolderHandle> Open(const std::string& path) {
    std::unique_ptr<TFolderHandle> folder;
    EXPECT_EQ(env.OpenFolderHandle(path, folder), 0) << path;
    return folder;
  }
  TEnv& env = TEnv::Default();
  TTempTree tree;
};

// A link anywhere on the way is refused, on short paths (one system call) and on paths beyond
// the system's limit (folder by folder).
TEST_F(FolderHandleTest, OpenBeneathNeverPassesALink) {
  std::string deep = tree.DeepFile("d", 20, 250, "x");
  std::string relative = deep.substr(tree.Path("d/").size());
  relative = relative.substr(0, relative.rfind('/'));  // the deepest folder
  ASSERT_GT(relative.size(), 4096u);
  tree.Folder("real/sub");
  tree.Symlink("a/link", tree.Path("real"));
  fs::rename(tree.Path("d/") + relative.substr(0, 250), tree.Path("d/moved"));
  fs::create_directory_symlink(tree.Path("d/moved"), tree.Path("d/") + relative.substr(0, 250));

  auto root = Open(tree.Root());
  std::unique_ptr<TFolderHandle> folder;
  EXPECT_EQ(root->OpenBeneath("real/sub", folder), 0);
  EXPECT_EQ(folder->Path(), tree.Path("real/sub"));
  EXPECT_EQ(root->OpenBeneath("a/link/sub", folder), ELOOP);
  EXPECT_EQ(root->OpenBeneath("a/link", folder), ELOOP);
  EXPECT_EQ(root->OpenBeneath("d/" + relative, folder), ELOOP);
  EXPECT_EQ(root->OpenBeneath("none/sub", folder), ENOENT);
  // Through the real folder the deep one opens.
  EXPECT_EQ(root->OpenBeneath("d/moved" + relative.substr(250), folder), 0);
}

TEST_F(FolderHandleTest, NamesAreOneNameEach) {
  tree.Write("f", "x");
  auto root = Open(tree.Root());
  const std::string bad[] = {"", ".", "..", "a/b", std::string("f\0.bak", 6)};
  for (const std::string& name : bad) {
    TFileInfo info;
    std::unique_ptr<TReadableFile> file;
    std::unique_ptr<TAtomicFile> atomic;
    EXPECT_EQ(root->StatEntry(name, info), EINVAL) << name;
    EXPECT_EQ(root->RemoveEntry(name), EINVAL) << name;
    EXPECT_EQ(root->OpenEntryForReading(name, file), EINVAL) << name;
    EXPECT_EQ(root->CreateSymlink(name, "/x"), EINVAL) << name;
    EXPECT_EQ(root->CreateAtomicEntry(name, atomic), EINVAL) << name;
    EXPECT_EQ(root->RenameEntry("f", *root, name, false), EINVAL) << name;
  }
  EXPECT_EQ(tree.Read("f"), "x");
}

TEST_F(FolderHandleTest, RenamesAndNewFilesNeverReplaceUnlessAsked) {
  tree.Write("a", "a");
  tree.Write("b", "b");
  auto root = Open(tree.Root());
  EXPECT_EQ(root->RenameEntry("a", *root, "b", false), EEXIST);
  EXPECT_EQ(tree.Read("b"), "b");
  std::unique_ptr<TAtomicFile> file;
  ASSERT_EQ(root->CreateAtomicEntry("b", file), 0);
  ASSERT_EQ(file->Append("new"), 0);
  EXPECT_EQ(file->CommitNoReplace(), EEXIST);
  file.reset();
  EXPECT_EQ(tree.Read("b"), "b");
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.Root()), fs::directory_iterator()), 2);
  EXPECT_EQ(root->RenameEntry("a", *root, "b", true), 0);
  EXPECT_EQ(tree.Read("b"), "a");
  // A file written through a link to it: the link stays, its target gets the content.
  tree.Symlink("link", tree.Path("b"));
  EXPECT_EQ(env.WriteFileAtomically(tree.Path("link"), "through"), 0);
  EXPECT_TRUE(fs::is_symlink(tree.Path("link")));
  EXPECT_EQ(tree.Read("b"), "through");
}

// The trash of a mount that is not the home trash's: a bind mount of a folder of the same file
// system cannot take renames from the home trash's mount, so it gets its own; an
// administrator's sticky "$topdir/.Trash" holds a folder per user.
TEST_F(FolderHandleTest, TheTrashOfAnotherMount) {
  tree.Folder("data");
  tree.Folder("real");
  tree.Folder("mnt");
  if (mount(tree.Path("real").c_str(), tree.Path("mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "no bind mounts here";
  const std::string uid = std::to_string(getuid());
  const std::string home = tree.Path("data/Trash/");
  tree.Write("mnt/a", "a");
  EXPECT_EQ(env.MoveToTrash(tree.Path("mnt/a"), home), 0);
  EXPECT_EQ(tree.Read("mnt/.Trash-" + uid + "/files/a"), "a");
  EXPECT_NE(tree.Read("mnt/.Trash-" + uid + "/info/a.trashinfo").find("\nPath=a\n"),
            std::string::npos);

  tree.Folder("mnt/.Trash");
  chmod(tree.Path("mnt/.Trash").c_str(), 01777);
  tree.Write("mnt/b", "b");
  EXPECT_EQ(env.MoveToTrash(tree.Path("mnt/b"), home), 0);
  EXPECT_EQ(tree.Read("mnt/.Trash/" + uid + "/files/b"), "b");

  // Without the sticky bit the shared trash is not used.
  chmod(tree.Path("mnt/.Trash").c_str(), 0777);
  tree.Write("mnt/c", "c");
  EXPECT_EQ(env.MoveToTrash(tree.Path("mnt/c"), home), 0);
  EXPECT_EQ(tree.Read("mnt/.Trash-" + uid + "/files/c"), "c");
  EXPECT_FALSE(fs::exists(home));
  umount2(tree.Path("mnt").c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace quillane
