// The walker on Windows' own file attributes: hidden files are reported unless left out, files
// with the system attribute only while the system is not protected.
#include <windows.h>

#include <gtest/gtest.h>

#include "FolderWalkerFixture.h"

namespace quillane {
namespace {

void SetAttributes(const std::string& path, DWORD attributes) {
  const std::filesystem::path native = test::NativePath(path);
  ASSERT_TRUE(SetFileAttributesW(native.c_str(), attributes)) << path;
}

TEST_F(FolderWalkerTest, HiddenAndSystemAttributes) {
  tree_.Write("plain.txt", "x");
  tree_.Write("hidden.txt", "x");
  tree_.Write("system.sys", "x");
  SetAttributes(tree_.Path("hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(tree_.Path("system.sys"), FILE_ATTRIBUTE_SYSTEM);
  Walk();
  EXPECT_EQ(reported_.size(), 3u);

  reported_.clear();
  walker_.include_hidden = false;
  walker_.include_system = false;
  Walk();
  EXPECT_EQ(reported_, std::vector<std::string>{tree_.Path("plain.txt")});
}

}  // namespace
}  // namespace quillane
