// The walker on Windows' own file attributes: hidden files are reported unless left out, files
// with the system attribute only while the system is not protected.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "FolderWalkerFixture.h"

namespace quillane {
namespace {

void SetAttributes(const std::string& path, DWORD attributes) {
  const std::filesystem::path native = test::NativePath(path);
  ASSERT_TRUE(SetFileAttributesW(native.c_str(), attributes)) << path;
}

TEST_P(FolderWalkerThreadsTest, HiddenAndSystemAttributes) {
  tree_.Write("plain.txt", "x");
  tree_.Write("hidden.txt", "x");
  tree_.Write("system.sys", "x");
  SetAttributes(tree_.Path("hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(tree_.Path("system.sys"), FILE_ATTRIBUTE_SYSTEM);
  Walk();
  EXPECT_EQ(reported_.size(), 3u);

  // Each switch leaves out its own files only.
  reported_.clear();
  walker_.include_hidden = false;
  Walk();
  std::sort(reported_.begin(), reported_.end());
  EXPECT_EQ(reported_,
            (std::vector<std::string>{tree_.Path("plain.txt"), tree_.Path("system.sys")}));
  reported_.clear();
  walker_.include_hidden = true;
  walker_.include_system = false;
  Walk();
  std::sort(reported_.begin(), reported_.end());
  EXPECT_EQ(reported_,
            (std::vector<std::string>{tree_.Path("hidden.txt"), tree_.Path("plain.txt")}));
}

}  // namespace
}  // namespace quillane
