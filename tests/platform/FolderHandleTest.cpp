// The folder handles of the system's own Env: what the file actions rely on.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Env.h"
#include "platform/PathStyle.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

class FolderHandleTest : public ::testing::Test {
 protected:
  std::unique_ptr<FolderHandle> Open(const std::string& path) {
    std::unique_ptr<FolderHandle> folder;
    EXPECT_EQ(env_.OpenFolderHandle(path, folder), 0) << path;
    return folder;
  }
  Env& env_ = Env::Default();
  TempTree tree_;
};

// A link anywhere on the way is refused, on short paths (one system call) and on paths beyond
// the system's limit (folder by folder).
TEST_F(FolderHandleTest, OpenBeneathNeverPassesALink) {
  std::string deep = tree_.DeepFile("d", "x");
  std::string relative = deep.substr(tree_.Path("d/").size());
  relative = relative.substr(0, NativePathStyle().LastSeparator(relative));  // the deepest folder
  ASSERT_GT(relative.size(), test::PathLimit());
  tree_.Folder("real/sub");
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Symlink("a/link", tree_.Path("real"));
  const std::string first = relative.substr(0, relative.find_first_of("/\\"));
  fs::rename(test::NativePath(tree_.Path("d/") + first), test::NativePath(tree_.Path("d/moved")));
  fs::create_directory_symlink(test::NativePath(tree_.Path("d/moved")),
                               test::NativePath(tree_.Path("d/") + first));

  auto root = Open(tree_.Root());
  std::unique_ptr<FolderHandle> folder;
  EXPECT_EQ(root->OpenBeneath("real/sub", folder), 0);
  EXPECT_EQ(folder->Path(), tree_.Path("real/sub"));
  EXPECT_EQ(root->OpenBeneath("a/link/sub", folder), ELOOP);
  EXPECT_EQ(root->OpenBeneath("a/link", folder), ELOOP);
  EXPECT_EQ(root->OpenBeneath("d/" + relative, folder), ELOOP);
  EXPECT_EQ(root->OpenBeneath("none/sub", folder), ENOENT);
  // Through the real folder the deep one opens.
  EXPECT_EQ(root->OpenBeneath("d/moved" + relative.substr(250), folder), 0);
}

TEST_F(FolderHandleTest, NamesAreOneNameEach) {
  tree_.Write("f", "x");
  auto root = Open(tree_.Root());
  const std::string bad[] = {"", ".", "..", "a/b", std::string("f\0.bak", 6)};
  for (const std::string& name : bad) {
    FileInfo info;
    std::unique_ptr<ReadableFile> file;
    std::unique_ptr<AtomicFile> atomic;
    EXPECT_EQ(root->StatEntry(name, info), EINVAL) << name;
    EXPECT_EQ(root->RemoveEntry(name), EINVAL) << name;
    EXPECT_EQ(root->OpenEntryForReading(name, file), EINVAL) << name;
    EXPECT_EQ(root->CreateSymlink(name, "/x"), EINVAL) << name;
    EXPECT_EQ(root->CreateAtomicEntry(name, atomic), EINVAL) << name;
    EXPECT_EQ(root->RenameEntry("f", *root, name, false), EINVAL) << name;
  }
  EXPECT_EQ(tree_.Read("f"), "x");
}

TEST_F(FolderHandleTest, RenamesAndNewFilesNeverReplaceUnlessAsked) {
  tree_.Write("a", "a");
  tree_.Write("b", "b");
  auto root = Open(tree_.Root());
  EXPECT_EQ(root->RenameEntry("a", *root, "b", false), EEXIST);
  EXPECT_EQ(tree_.Read("b"), "b");
  std::unique_ptr<AtomicFile> file;
  ASSERT_EQ(root->CreateAtomicEntry("b", file), 0);
  ASSERT_EQ(file->Append("new"), 0);
  EXPECT_EQ(file->CommitNoReplace(), EEXIST);
  file.reset();
  EXPECT_EQ(tree_.Read("b"), "b");
  EXPECT_EQ(std::distance(fs::directory_iterator(tree_.Root()), fs::directory_iterator()), 2);
  EXPECT_EQ(root->RenameEntry("a", *root, "b", true), 0);
  EXPECT_EQ(tree_.Read("b"), "a");
  // A file written through a link to it: the link stays, its target gets the content.
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Symlink("link", tree_.Path("b"));
  EXPECT_EQ(env_.WriteFileAtomically(tree_.Path("link"), "through"), 0);
  EXPECT_TRUE(fs::is_symlink(tree_.Path("link")));
  EXPECT_EQ(tree_.Read("b"), "through");
}

}  // namespace
}  // namespace quillane
