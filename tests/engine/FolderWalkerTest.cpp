#include "engine/FolderWalker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>

#include "FolderWalkerFixture.h"

namespace quillane {
namespace {

// The breadth-first order with each folder's entries in the file system's own order.
std::vector<std::string> ReferenceOrder(const std::string& root) {
  std::vector<std::string> files;
  std::deque<std::filesystem::path> queue{root};
  while (!queue.empty()) {
    auto folder = queue.front();
    queue.pop_front();
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      if (e.is_directory())
        queue.push_back(e.path());
      else
        files.push_back(e.path().string());
    }
  }
  return files;
}

INSTANTIATE_TEST_SUITE_P(AloneAndWithHelpers, FolderWalkerThreadsTest, ::testing::Values(1u, 3u));

TEST_P(FolderWalkerThreadsTest, WalksBreadthFirstInListingOrder) {
  for (const char* f : {"top1", "a/x1", "a/b/c/deep", "b/y1", "b/y2", "a/b/z", "top2", "c/w"})
    tree_.Write(f, "data");
  // More folders on one level than the helpers read ahead at once.
  for (int i = 0; i < 70; ++i)
    tree_.Write("wide/" + std::to_string(i) + (i % 2 ? "/f" : "/deeper/g"), "data");
  Walk();
  EXPECT_EQ(reported_, ReferenceOrder(tree_.Root()));
  EXPECT_EQ(folders_.front(), tree_.Root());
  EXPECT_EQ(folders_.size(), 6u + 1 + 70 + 35);  // every folder, also those without files
}

TEST_P(FolderWalkerThreadsTest, WithoutRecursionOnlyTheStartFolder) {
  tree_.Write("top", "1");
  tree_.Write("sub/inner", "2");
  walker_.recurse = false;
  Walk();
  EXPECT_EQ(reported_, std::vector<std::string>{tree_.Path("top")});
}

TEST_P(FolderWalkerThreadsTest, SkipRules) {
  tree_.Write("plain.txt", "x");
  tree_.Write("empty", "");
  tree_.Write("original", "x");
  tree_.HardLink("second-name", "original");
  walker_.skip_empty_files = true;
  Walk();
  EXPECT_TRUE(Reported("plain.txt"));
  EXPECT_FALSE(Reported("empty"));
  // One file with two names is reported once, under whichever name the listing gave first.
  EXPECT_EQ(Reported("original") + Reported("second-name"), 1);
  EXPECT_EQ(reported_.size(), 2u);

  reported_.clear();
  walker_.skip_empty_files = false;
  Walk();
  EXPECT_TRUE(Reported("empty"));
}

// Helper threads look up a large folder's files; what is reported, in which order and with
// which sizes, stays that of the walking thread alone. The folder spans two of the walker's
// chunks and mixes files of other extensions, hidden ones, subfolders, a hard link and links.
TEST_F(FolderWalkerTest, HelperThreadsChangeNothingOfTheWalk) {
  for (int i = 0; i < 1500; ++i) {
    const std::string n = std::to_string(i);
    tree_.Write("big/" + (i % 7 == 0 ? "." + n : n) + (i % 5 == 0 ? ".jpg" : ".txt"),
                std::string(static_cast<size_t>(i % 13), 'x'));
    if (i % 300 == 0) tree_.Write("big/sub" + n + "/inner", "1");
  }
  tree_.HardLink("big/second-name.txt", "big/1.txt");
  if (test::SymlinksWork()) tree_.Symlink("big/link-to-file.txt", tree_.Path("big/2.txt"));
  walker_.filters = {"*.txt"};
  walker_.include_hidden = false;
  walker_.skip_empty_files = true;
  Walk();
  const std::vector<std::string> alone = reported_;
  const std::vector<int64_t> alone_sizes = sizes_;
  ASSERT_GT(alone.size(), 900u);
  ParallelFor helpers(3);
  walker_.parallel = &helpers;
  reported_.clear();
  sizes_.clear();
  Walk();
  EXPECT_EQ(reported_, alone);
  EXPECT_EQ(sizes_, alone_sizes);
}

TEST_P(FolderWalkerThreadsTest, ProtectedFoldersAreSkippedAndListed) {
  tree_.Write("mine/a", "x");
  tree_.Write("mine/.cache/c", "x");
  tree_.Write("other-home/b", "x");
  tree_.Write("sys/sub/deeper/s", "x");
  tree_.Write("libfoo/l", "x");
  tree_.Write("sys-not/t", "x");
  walker_.profile = tree_.Path("mine/");
  walker_.other_users_homes = {tree_.Path("other-home/")};
  walker_.app_data_folders = {tree_.Path("mine/.cache/")};
  walker_.system_folders = {tree_.Path("sys/"), tree_.Path("lib*")};
  walker_.protect_system = true;
  Walk();
  EXPECT_TRUE(Reported("mine/a"));
  EXPECT_TRUE(Reported("sys-not/t"));
  EXPECT_EQ(reported_.size(), 2u);
  for (const char* f :
       {"mine/.cache/", "other-home/", "sys/", "sys/sub/", "sys/sub/deeper/", "libfoo/"})
    EXPECT_EQ(walker_.skipped_system_folders.count(tree_.Path(f)), 1u) << f;
  for (const std::string& f : folders_)  // no callback for a protected folder
    EXPECT_EQ(walker_.skipped_system_folders.count(f), 0u) << f;

  reported_.clear();
  walker_.protect_system = false;
  Walk();
  EXPECT_EQ(reported_.size(), 6u);
  EXPECT_TRUE(walker_.skipped_system_folders.empty());
}

TEST_P(FolderWalkerThreadsTest, OwnHomeInsideASystemTreeIsScanned) {
  tree_.Write("var/home/me/a", "x");
  walker_.system_folders = {tree_.Path("var/")};
  walker_.profile = tree_.Path("var/home/me/");
  walker_.protect_system = true;
  Walk({tree_.Path("var/home/me/")});
  EXPECT_TRUE(Reported("var/home/me/a"));
}

TEST_P(FolderWalkerThreadsTest, DesktopLaunchersAreNotFiles) {
  tree_.Write("Desktop/app.desktop", "[Desktop Entry]");
  tree_.Write("Desktop/sub/b.DESKTOP", "[Desktop Entry]");
  tree_.Write("Desktop/note.txt", "x");
  tree_.Write("elsewhere/app.desktop", "[Desktop Entry]");
  walker_.desktop_folder = tree_.Path("Desktop/");
  Walk();
  EXPECT_FALSE(Reported("Desktop/app.desktop"));
  EXPECT_FALSE(Reported("Desktop/sub/b.DESKTOP"));
  EXPECT_TRUE(Reported("Desktop/note.txt"));
  EXPECT_TRUE(Reported("elsewhere/app.desktop"));
}

TEST_P(FolderWalkerThreadsTest, FilterHookInBothModes) {
  tree_.Write("keep.txt", "x");
  tree_.Write("f/skip.txt", "x");
  // Files in f/ whose names hold "skip".
  ScanFilterOptions filter;
  filter.enabled = true;
  filter.criteria.folders = {tree_.Path("f/")};
  filter.criteria.name_words_on = true;
  filter.criteria.name_words.Set("skip");
  walker_.filter = &filter;
  Walk();
  EXPECT_EQ(reported_, std::vector<std::string>{tree_.Path("keep.txt")});
  EXPECT_EQ(walker_.skipped_filter_folders, std::set<std::string>{tree_.Path("f/")});

  reported_.clear();
  filter.mode = FilterMode::IncludeOnlyMatches;
  Walk();
  EXPECT_EQ(reported_, std::vector<std::string>{tree_.Path("f/skip.txt")});
  // Including only matches, the folders reported are those outside the filter folders whose
  // files were left out.
  EXPECT_EQ(walker_.skipped_filter_folders, std::set<std::string>{tree_.Root()});
}

TEST_P(FolderWalkerThreadsTest, LinkedFolders) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("root/own/a", "x");
  tree_.Write("outside/b", "x");
  tree_.Write("other-root/c", "x");
  tree_.Symlink("root/to-outside", tree_.Path("outside"));
  tree_.Symlink("root/own/to-ancestor", tree_.Path("root"));
  tree_.Symlink("root/to-own", tree_.Path("root/own"));
  tree_.Symlink("root/to-other-root", tree_.Path("other-root"));
  tree_.Symlink("outside/loop-a", tree_.Path("loop-b"));
  tree_.Symlink("loop-b", tree_.Path("outside"));
  Walk({tree_.Path("root/"), tree_.Path("other-root/")});
  // An unrelated folder is walked under the link's path, once.
  EXPECT_TRUE(Reported("root/to-outside/b"));
  EXPECT_FALSE(Reported("outside/b"));
  EXPECT_TRUE(Reported("root/own/a"));
  EXPECT_TRUE(Reported("other-root/c"));
  EXPECT_EQ(reported_.size(), 3u);  // no file twice, and the loops ended
}

// A folder link leads nowhere a start folder could not go: the protection rule sees where a
// folder really is, also below a link to the parent of a protected folder.
TEST_P(FolderWalkerThreadsTest, LinkedFoldersPassTheProtectionRule) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("root/own", "x");
  tree_.Write("base/sys/conf", "x");
  tree_.Write("base/pub/p", "x");
  tree_.Write("cfg/settings.xml", "x");
  tree_.Symlink("root/to-base", tree_.Path("base"));
  tree_.Symlink("root/to-cfg", tree_.Path("cfg"));
  tree_.Symlink("root/to-etc", "/etc");
  walker_.system_folders = {tree_.Path("base/sys/"), "/etc/"};
  walker_.app_data_folders = {tree_.Path("cfg/")};
  walker_.protect_system = true;
  Walk({tree_.Path("root/")});
  std::sort(reported_.begin(), reported_.end());
  EXPECT_EQ(reported_,
            (std::vector<std::string>{tree_.Path("root/own"), tree_.Path("root/to-base/pub/p")}));
  for (const char* f : {"root/to-base/sys/", "root/to-cfg/", "root/to-etc/"})
    EXPECT_EQ(walker_.skipped_system_folders.count(tree_.Path(f)), 1u) << f;
}

TEST_P(FolderWalkerThreadsTest, AFolderReachedTwiceIsWalkedOnce) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("data/f", "x");
  tree_.Symlink("a/link", tree_.Path("data"));
  tree_.Symlink("b/link", tree_.Path("data"));
  Walk({tree_.Path("a/"), tree_.Path("b/")});
  EXPECT_EQ(reported_.size(), 1u);
  // A start folder below an already walked one adds nothing either.
  reported_.clear();
  Walk({tree_.Path("a/"), tree_.Path("data/")});
  EXPECT_EQ(reported_.size(), 1u);
}

TEST_P(FolderWalkerThreadsTest, UnreadableFoldersAreSkipped) {
  tree_.Write("ok/a", "x");
  tree_.Write("locked/b", "x");
  tree_.Write("locked/inner/c", "x");
  env_.unlistable_folders = {tree_.Path("locked/")};
  Walk();
  EXPECT_EQ(reported_, std::vector<std::string>{tree_.Path("ok/a")});
}

TEST_P(FolderWalkerThreadsTest, PathsBeyondTheSystemLimitWork) {
  std::string deep = tree_.DeepFile("d", "content");
  ASSERT_GT(deep.size(), test::PathLimit());
  Walk();
  ASSERT_EQ(reported_.size(), 1u);
  EXPECT_EQ(reported_[0], deep);
  EXPECT_EQ(sizes_[0], 7);
}

TEST_P(FolderWalkerThreadsTest, OddNamesKeepTheirBytes) {
  const std::vector<std::string> names = test::OddNames();
  for (const std::string& n : names)
    tree_.Write("odd/" + n, "x");
  Walk();
  for (const std::string& n : names)
    EXPECT_TRUE(Reported("odd/" + n)) << n;
}

TEST_P(FolderWalkerThreadsTest, StopEndsTheWalkAtTheNextFolder) {
  tree_.Write("a/1", "x");
  tree_.Write("b/2", "x");
  std::stop_source stop;
  walker_.stop = stop.get_token();
  walker_.on_new_path = [&](FolderWalker&, const std::string&, size_t) { stop.request_stop(); };
  Walk();
  EXPECT_TRUE(reported_.empty());
}

}  // namespace
}  // namespace quillane
