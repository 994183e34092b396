#include "engine/PathOps.h"

#include <gtest/gtest.h>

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

TEST(PathOpsTest, ParentsAndContainment) {
  EXPECT_EQ(ParentFolder("/a/b/", kPosixPaths), "/a/");
  EXPECT_EQ(ParentFolder("/a/b.txt", kPosixPaths), "/a/");
  EXPECT_EQ(ParentFolder("/a", kPosixPaths), "/");
  EXPECT_EQ(ParentFolder("/", kPosixPaths), "/");
  EXPECT_EQ(ParentFolder("C:\\a\\b\\", kWindowsPaths), "C:\\a\\");
  EXPECT_EQ(ParentFolder("C:\\a", kWindowsPaths), "C:\\");
  EXPECT_EQ(ParentFolder("C:\\", kWindowsPaths), "C:\\");
  EXPECT_EQ(ParentFolder("\\\\srv\\share\\a\\", kWindowsPaths), "\\\\srv\\share\\");
  EXPECT_EQ(ParentFolder("\\\\srv\\share\\", kWindowsPaths), "\\\\srv\\share\\");

  EXPECT_TRUE(IsPathUnder("C:\\Users\\Ann\\x", "c:\\users\\ann\\", kWindowsPaths));
  EXPECT_FALSE(IsPathUnder("/Users/Ann/x", "/users/ann/", kPosixPaths));
  EXPECT_FALSE(IsPathUnder("C:\\x", "", kWindowsPaths));
  EXPECT_TRUE(SamePath("C:\\Photos\\", "c:/PHOTOS/", kWindowsPaths));
}

}  // namespace
}  // namespace quillane
