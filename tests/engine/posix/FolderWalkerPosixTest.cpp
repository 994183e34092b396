// The walker on what only POSIX systems have: names starting with "." as hidden files, FIFOs,
// folder permissions, and pseudo file systems such as /proc.
#include <gtest/gtest.h>

#include <filesystem>

#include "FolderWalkerFixture.h"

namespace quillane {
namespace {

TEST_P(FolderWalkerThreadsTest, DotNamesAreHidden) {
  tree_.Write("plain.txt", "x");
  tree_.Write(".hidden", "x");
  Walk();
  EXPECT_TRUE(Reported(".hidden"));
  reported_.clear();
  walker_.include_hidden = false;
  Walk();
  EXPECT_FALSE(Reported(".hidden"));
  EXPECT_TRUE(Reported("plain.txt"));
}

TEST_P(FolderWalkerThreadsTest, LinksAndSpecialFilesAreNotFiles) {
  tree_.Write("plain.txt", "x");
  tree_.Symlink("link-to-file", tree_.Path("plain.txt"));
  tree_.Symlink("dangling", tree_.Path("nowhere"));
  tree_.Fifo("pipe");
  Walk();
  EXPECT_EQ(reported_, std::vector<std::string>{tree_.Path("plain.txt")});
}

TEST_P(FolderWalkerThreadsTest, FoldersWithoutReadPermissionAreSkipped) {
  if (test::RunningAsRoot()) GTEST_SKIP() << "root reads every folder whatever its mode";
  tree_.Write("ok/a", "x");
  tree_.Write("locked/b", "x");
  std::filesystem::permissions(tree_.Path("locked"), std::filesystem::perms::none);
  Walk();
  std::filesystem::permissions(tree_.Path("locked"), std::filesystem::perms::owner_all);
  EXPECT_EQ(reported_, std::vector<std::string>{tree_.Path("ok/a")});
}

TEST_P(FolderWalkerThreadsTest, PseudoFileSystemsAreNeverEntered) {
  tree_.Write("proc/x", "x");
  tree_.Write("normal", "x");
  walker_.pseudo_folders = {tree_.Path("proc/")};
  Walk();
  EXPECT_EQ(reported_, std::vector<std::string>{tree_.Path("normal")});
  EXPECT_EQ(walker_.skipped_system_folders.count(tree_.Path("proc/")), 1u);

  // The real /proc, recognised by its path and by its file system type.
  FolderWalker real(env_);
  real.recurse = true;
  real.filters = {"*.*"};
  real.folders = {"/proc/"};
  real.Execute();
  EXPECT_TRUE(real.files.empty());
  real.pseudo_folders.clear();
  real.folders = {"/proc/self/"};
  real.Execute();
  EXPECT_TRUE(real.files.empty());
  EXPECT_EQ(real.skipped_system_folders.count("/proc/self/"), 1u);
}

}  // namespace
}  // namespace quillane
