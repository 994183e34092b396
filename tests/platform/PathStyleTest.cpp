#include "platform/PathStyle.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

TEST(PathStyleTest, RootsOfEachStyle) {
  struct Case {
    const PathStyle& style;
    const char* path;
    size_t root;
  };
  const Case cases[] = {
      {kPosixPaths, "/", 1},
      {kPosixPaths, "/home/a", 1},
      {kPosixPaths, "home/a", 0},
      {kPosixPaths, "C:\\x", 0},
      {kPosixPaths, "", 0},
      {kWindowsPaths, "C:\\", 3},
      {kWindowsPaths, "c:/Photos", 3},
      {kWindowsPaths, "C:", 2},
      {kWindowsPaths, "C:name", 2},
      {kWindowsPaths, "\\\\server\\share\\a", 15},
      {kWindowsPaths, "//server/share", 14},
      {kWindowsPaths, "\\\\server", 0},  // a server without a share
      {kWindowsPaths, "\\\\server\\", 0},
      {kWindowsPaths, "\\Photos", 0},  // the current drive's root: relative
      {kWindowsPaths, "Photos\\a", 0},
      {kWindowsPaths, "1:\\", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.style.RootLength(c.path), c.root) << c.path;
}

TEST(PathStyleTest, WindowsComparesWithoutCaseAndSeparatorSpelling) {
  struct Case {
    const char* a;
    const char* b;
    bool windows;  // equal under the Windows style; POSIX asks for the same bytes
  };
  const Case cases[] = {
      {"C:\\Photos\\a.JPG", "c:\\photos\\A.jpg", true},
      {"C:\\Photos\\a", "C:/Photos/a", true},
      {"C:\\\xC3\x89t\xC3\xA9", "C:\\\xC3\xA9T\xC3\x89", true},  // Été, éTÉ
      {"\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0", "\xD0\xBF\xD0\x90\xD0\x9F\xD0\x9A\xD0\x90",
       true},                          // Cyrillic
      {"\xCE\xA3", "\xCF\x83", true},  // Greek sigma
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "\xC5\x82\xC3\x93"
       "D\xC5\xB9",
       true},                    // Łódź
      {"a\xFF", "A\xFF", true},  // not UTF-8
      {"a\xFF", "a\xFE", false},
      {"C:\\a", "C:\\a\\", false},
      {"C:\\a", "C:\\b", false},
      {"\xC4\xB0", "i", false},  // the dotted capital I is not a plain "i"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kWindowsPaths.Equal(c.a, c.b), c.windows) << c.a << " | " << c.b;
    EXPECT_EQ(kPosixPaths.Equal(c.a, c.b), std::string_view(c.a) == c.b) << c.a;
  }
  EXPECT_TRUE(kWindowsPaths.StartsWith("C:\\PHOTOS\\2010\\a.jpg", "c:/photos/"));
  EXPECT_FALSE(kWindowsPaths.StartsWith("C:\\Photo", "c:\\photos\\"));
  // A prefix that ends inside a character of the path does not match.
  EXPECT_FALSE(kWindowsPaths.StartsWith("C:\\\xC3\xA9", "C:\\\xC3"));
  EXPECT_FALSE(kPosixPaths.StartsWith("/Photos/a", "/photos/"));
  EXPECT_TRUE(kPosixPaths.StartsWith("/photos/a", "/photos/"));
}

TEST(PathStyleTest, SeparatorsOfEachStyle) {
  EXPECT_EQ(kWindowsPaths.LastSeparator("C:\\a/b\\c"), 6u);
  EXPECT_EQ(kWindowsPaths.LastSeparator("C:\\a\\b/c"), 6u);
  EXPECT_EQ(kPosixPaths.LastSeparator("/a/b\\c"), 2u);  // a backslash is part of a POSIX name
  EXPECT_TRUE(kWindowsPaths.EndsWithSeparator("C:\\a/"));
  EXPECT_FALSE(kPosixPaths.EndsWithSeparator("/a\\"));
}

}  // namespace
}  // namespace quillane
