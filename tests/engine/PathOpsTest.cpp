/*
 * Checks path handling by text alone for both path styles, and the one operation that also asks
 * the file system. The text cases pass the style explicitly, so Windows and POSIX rules are both
 * tested on whichever system runs them. The folder cases build a real temporary tree and go
 * through the default Env, since whether a path is a folder, a file or missing can only be seen on
 * disk.
 */
#include "engine/PathOps.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/TempTree.h"

namespace quillane {
namespace {

TEST(PathOpsTest, AbsolutePathsOfEachStyle) {
  struct Case {
    const PathStyle& style;
    const char* path;
    const char* working;
    const char* absolute;
  };
  const Case cases[] = {
      {kPosixPaths, "/a/./b//c", "/w", "/a/b/c"},
      {kPosixPaths, "b/../c/", "/w/", "/w/c/"},
      {kPosixPaths, "../../..", "/w", "/"},
      {kPosixPaths, ".", "/w", "/w/"},
      {kPosixPaths, "a\\b", "/w", "/w/a\\b"},  // a backslash belongs to the name
      {kWindowsPaths, "c:/Photos/./2010//", "C:\\w", "C:\\Photos\\2010\\"},
      {kWindowsPaths, "Photos\\..\\a.jpg", "D:\\w\\", "D:\\w\\a.jpg"},
      {kWindowsPaths, "\\Photos", "D:\\w", "D:\\Photos"},  // the working folder's drive
      {kWindowsPaths, "..\\..\\..", "C:\\w", "C:\\"},
      {kWindowsPaths, "\\\\srv\\share\\a\\..\\b", "C:\\w", "\\\\srv\\share\\b"},
      {kWindowsPaths, "\\\\srv\\share\\..\\..", "C:\\w", "\\\\srv\\share\\"},
      {kWindowsPaths, "\\\\?\\C:\\long\\path", "D:\\w", "C:\\long\\path"},
      {kWindowsPaths, "\\\\?\\UNC\\srv\\share\\x", "D:\\w", "\\\\srv\\share\\x"},
      {kWindowsPaths, "x", "\\\\srv\\share", "\\\\srv\\share\\x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AbsolutePath(c.path, c.working, c.style), c.absolute) << c.path;
}

// Which folders may join a folder list, and how they are kept: absolute, as given (a link stays a
// link), with a trailing separator.
TEST(PathOpsTest, FoldersToAdd) {
  test::TempTree tree;
  tree.Folder("dir/sub");
  tree.Write("file.txt", "x");
  const bool links = test::SymlinksWork();
  // Without links the last case below falls back to the plain folder, so the table keeps its shape
  // on every system.
  if (links) tree.Symlink("alias", tree.Path("dir"));
  Env& env = Env::Default();
  struct Case {
    std::string given;
    std::string folder;  // "" when refused
    std::string refusal;
  };
  const Case cases[] = {
      {tree.Path("dir"), tree.Path("dir/"), ""},
      {"sub", tree.Path("dir/sub/"), ""},  // relative to the working folder
      {tree.Path("dir/sub/../sub/"), tree.Path("dir/sub/"), ""},
      {tree.Path("file.txt"), "", "not a folder"},
      {tree.Path("missing"), "", ErrorText(ENOENT)},
      {links ? tree.Path("alias") : tree.Path("dir"), links ? tree.Path("alias/") : tree.Path("dir/"),
       ""},
  };
  for (const Case& c : cases) {
    std::string folder;
    // The working folder is "dir/", which is why the bare "sub" becomes "dir/sub/". A refusal must
    // leave the output empty, as the last check of the loop compares it with "".
    Status status = FolderToAdd(env, c.given, tree.Path("dir/"), folder);
    EXPECT_EQ(status.Ok(), c.refusal.empty()) << c.given;
    EXPECT_EQ(status.Message(), c.refusal) << c.given;
    EXPECT_EQ(folder, c.folder) << c.given;
  }
}

TEST(PathOpsTest, ParentsAndContainment) {
  EXPECT_EQ(ParentFolder("/a/b/", kPosixPaths), "/a/");
  EXPECT_EQ(ParentFolder("/a/b.txt", kPosixPaths), "/a/");
  EXPECT_EQ(ParentFolder("/a", kPosixPaths), "/");
  // A root is its own parent, so a loop that climbs must stop when the path no longer changes
  // rather than wait for an empty one.
  EXPECT_EQ(ParentFolder("/", kPosixPaths), "/");
  EXPECT_EQ(ParentFolder("C:\\a\\b\\", kWindowsPaths), "C:\\a\\");
  EXPECT_EQ(ParentFolder("C:\\a", kWindowsPaths), "C:\\");
  EXPECT_EQ(ParentFolder("C:\\", kWindowsPaths), "C:\\");
  EXPECT_EQ(ParentFolder("\\\\srv\\share\\a\\", kWindowsPaths), "\\\\srv\\share\\");
  EXPECT_EQ(ParentFolder("\\\\srv\\share\\", kWindowsPaths), "\\\\srv\\share\\");

  // Letter case counts only in the POSIX style. An empty folder contains nothing, although as a
  // bare prefix it would match every path.
  EXPECT_TRUE(IsPathUnder("C:\\Users\\Ann\\x", "c:\\users\\ann\\", kWindowsPaths));
  EXPECT_FALSE(IsPathUnder("/Users/Ann/x", "/users/ann/", kPosixPaths));
  EXPECT_FALSE(IsPathUnder("C:\\x", "", kWindowsPaths));
  EXPECT_TRUE(SamePath("C:\\Photos\\", "c:/PHOTOS/", kWindowsPaths));
}

}  // namespace
}  // namespace quillane
