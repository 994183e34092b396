/*
 * Runs the folder walker over temporary trees and compares what its callbacks report with what
 * should be found. A test writes files and links, sets the walker's options, calls Walk and then
 * reads the collected paths, or the sets of folders the walker lists as skipped. The walker itself
 * is reused between walks, and so are the fixture's lists, which a test clears before a second
 * walk. The cases cover order, skip rules, protected folders, links, unreadable folders and
 * extreme paths.
 */
#include "engine/FindFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>

#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::TFaultEnv;
using test::TTempTree;

// Matches by name alone and ignores the folder it is given, so a test can tell the effect of
// Matches from that of FilterFolders.
class StubFilter : public TScanFilter {
 public:
  bool Enabled() const override { return true; }
  int Mode() const override { return mode; }
  bool Matches(const std::string&, const TSearchRec& entry) const override {
    return entry.Name.find("skip") != std::string::npos;
  }
  const std::vector<std::string>& FilterFolders() const override { return folders; }
  // 0 leaves matching files out, 1 reports nothing but matching files.
  int mode = 0;
  std::vector<std::string> folders;
};

class FindFileTest : public ::testing::Test {
 protected:
  FindFileTest() : walker(env) {
    walker.Recurse = true;
    // This mask must also let through names without a dot, such as "top1".
    walker.Filters = {"*.*"};
    walker.OnNewFileEvent = [this](const TSharedText& folder, const TSearchRec& entry) {
      // Folder and name are joined without a separator, so the folder text has to end in a slash.
      reported.push_back(std::string(folder.View()) + entry.Name);
      sizes.push_back(entry.Info.Size);
    };
    walker.OnNewPath = [this](TFindFile&, const std::string& path, size_t, bool&) {
      folders.push_back(path);
    };
  }
  void Walk(std::vector<std::string> roots = {}) {
    // With no roots given the whole temporary tree is walked.
    if (roots.empty()) roots = {tree.Root()};
    walker.Folders = roots;
    walker.Execute();
  }
  bool Reported(const std::string& relative) const {
    // Exactly one, so a file reported twice fails just like a missing one.
    return std::count(reported.begin(), reported.end(), tree.Path(relative)) == 1;
  }
  TTempTree tree;
  // Must stay above walker: members are constructed in this order, and walker's constructor is
  // given env.
  TFaultEnv env;
  TFindFile walker;
  std::vector<std::string> reported;
  std::vector<int64_t> sizes;
  std::vector<std::string> folders;
};

// The breadth-first order with each folder's entries in the file system's own order.
std::vector<std::string> ReferenceOrder(const std::string& root) {
  std::vector<std::string> files;
  // The expected order is read from the disk because the file system, not the test, decides how
  // entries are listed. Taking folders from the front and adding subfolders at the back finishes
  // one level before the next.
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

TEST_F(FindFileTest, WalksBreadthFirstInListingOrder) {
  for (const char* f : {"top1", "a/x1", "a/b/c/deep", "b/y1", "b/y2", "a/b/z", "top2", "c/w"})
    tree.Write(f, "data");
  Walk();
  EXPECT_EQ(reported, ReferenceOrder(tree.Root()));
  EXPECT_EQ(folders.front(), tree.Root());
  // The root, a, a/b, a/b/c, b and c make six.
  EXPECT_EQ(folders.size(), 6u);  // every folder, also those without files of their own
}

TEST_F(FindFileTest, WithoutRecursionOnlyTheStartFolder) {
  tree.Write("top", "1");
  tree.Write("sub/inner", "2");
  walker.Recurse = false;
  Walk();
  EXPECT_EQ(reported, std::vector<std::string>{tree.Path("top")});
}

TEST_F(FindFileTest, SkipRules) {
  tree.Write("plain.txt", "x");
  tree.Write(".hidden", "x");
  tree.Write("empty", "");
  tree.Symlink("link-to-file", tree.Path("plain.txt"));
  tree.Symlink("dangling", tree.Path("nowhere"));
  tree.Fifo("pipe");
  tree.Write("original", "x");
  tree.HardLink("second-name", "original");
  walker.SkipZeroFiles = true;
  Walk();
  EXPECT_TRUE(Reported("plain.txt"));
  EXPECT_TRUE(Reported(".hidden"));
  EXPECT_FALSE(Reported("empty"));
  EXPECT_FALSE(Reported("link-to-file"));
  EXPECT_FALSE(Reported("dangling"));
  EXPECT_FALSE(Reported("pipe"));
  // One file with two names is reported once, under whichever name the listing gave first.
  EXPECT_EQ(Reported("original") + Reported("second-name"), 1);
  // plain.txt, .hidden and one of the two names of the hard-linked file.
  EXPECT_EQ(reported.size(), 3u);

  reported.clear();
  walker.SkipZeroFiles = false;
  // Clears just the hidden bit and leaves the other attributes as they were.
  walker.Attributes &= static_cast<TAttrOptions>(~AttrBit(ffHidden));
  Walk();
  EXPECT_TRUE(Reported("empty"));
  EXPECT_FALSE(Reported(".hidden"));
}

TEST_F(FindFileTest, ProtectedFoldersAreSkippedAndListed) {
  tree.Write("mine/a", "x");
  tree.Write("mine/.cache/c", "x");
  tree.Write("other-home/b", "x");
  tree.Write("sys/sub/deeper/s", "x");
  tree.Write("libfoo/l", "x");
  tree.Write("sys-not/t", "x");
  walker.Profile = tree.Path("mine/");
  walker.OtherUsersHomes = {tree.Path("other-home/")};
  walker.AppDataFolders = {tree.Path("mine/.cache/")};
  // An entry ending in a slash covers that folder and what lies below, so sys-not stays outside;
  // "lib*" is a mask and takes in libfoo.
  walker.SystemFolders = {tree.Path("sys/"), tree.Path("lib*")};
  walker.ProtectSystem = true;
  Walk();
  EXPECT_TRUE(Reported("mine/a"));
  EXPECT_TRUE(Reported("sys-not/t"));
  EXPECT_EQ(reported.size(), 2u);
  // Folders below a protected one are listed too, down to sys/sub/deeper/, and .cache is protected
  // although it lies in the user's own profile.
  for (const char* f :
       {"mine/.cache/", "other-home/", "sys/", "sys/sub/", "sys/sub/deeper/", "libfoo/"})
    EXPECT_EQ(walker.SkippedSystemFolders.count(tree.Path(f)), 1u) << f;
  for (const std::string& f : folders)  // no callback for a protected folder
    EXPECT_EQ(walker.SkippedSystemFolders.count(f), 0u) << f;

  reported.clear();
  walker.ProtectSystem = false;
  Walk();
  // The two files of the first walk are reported again, so a new Execute does not remember what an
  // earlier one visited.
  EXPECT_EQ(reported.size(), 6u);
  EXPECT_TRUE(walker.SkippedSystemFolders.empty());
}

TEST_F(FindFileTest, OwnHomeInsideASystemTreeIsScanned) {
  tree.Write("var/home/me/a", "x");
  walker.SystemFolders = {tree.Path("var/")};
  // The profile lies below a system folder and must win over it; otherwise a home under /var could
  // not be scanned.
  walker.Profile = tree.Path("var/home/me/");
  walker.ProtectSystem = true;
  Walk({tree.Path("var/home/me/")});
  EXPECT_TRUE(Reported("var/home/me/a"));
}

TEST_F(FindFileTest, PseudoFileSystemsAreNeverEntered) {
  tree.Write("proc/x", "x");
  tree.Write("normal", "x");
  // This test does not turn ProtectSystem on: the rule for pseudo folders applies without it.
  walker.PseudoFolders = {tree.Path("proc/")};
  Walk();
  EXPECT_EQ(reported, std::vector<std::string>{tree.Path("normal")});
  EXPECT_EQ(walker.SkippedSystemFolders.count(tree.Path("proc/")), 1u);

  // The real /proc, recognised by its path and by its file system type.
  TFindFile real(env);
  real.Recurse = true;
  real.Filters = {"*.*"};
  real.Folders = {"/proc/"};
  real.Execute();
  // This walker has no callbacks, so its own Files list is read instead.
  EXPECT_TRUE(real.Files.empty());
  // With the path list empty, only the file system type can still give /proc away.
  real.PseudoFolders.clear();
  real.Folders = {"/proc/self/"};
  real.Execute();
  EXPECT_TRUE(real.Files.empty());
  EXPECT_EQ(real.SkippedSystemFolders.count("/proc/self/"), 1u);
}

TEST_F(FindFileTest, DesktopLaunchersAreNotFiles) {
  tree.Write("Desktop/app.desktop", "[Desktop Entry]");
  // The launcher rule reaches subfolders of the desktop and ignores the case of the extension.
  tree.Write("Desktop/sub/b.DESKTOP", "[Desktop Entry]");
  tree.Write("Desktop/note.txt", "x");
  tree.Write("elsewhere/app.desktop", "[Desktop Entry]");
  walker.DesktopFolder = tree.Path("Desktop/");
  Walk();
  EXPECT_FALSE(Reported("Desktop/app.desktop"));
  EXPECT_FALSE(Reported("Desktop/sub/b.DESKTOP"));
  EXPECT_TRUE(Reported("Desktop/note.txt"));
  EXPECT_TRUE(Reported("elsewhere/app.desktop"));
}

TEST_F(FindFileTest, FilterHookInBothModes) {
  tree.Write("keep.txt", "x");
  tree.Write("f/skip.txt", "x");
  StubFilter filter;
  // The filter folder is listed as skipped in the first walk because skip.txt was left out there.
  // In the second walk keep.txt is left out, so the root is listed instead.
  filter.folders = {tree.Path("f/")};
  walker.Filter = &filter;
  Walk();
  EXPECT_EQ(reported, std::vector<std::string>{tree.Path("keep.txt")});
  EXPECT_EQ(walker.SkippedFilterFolders, std::set<std::string>{tree.Path("f/")});

  reported.clear();
  filter.mode = 1;
  Walk();
  EXPECT_EQ(reported, std::vector<std::string>{tree.Path("f/skip.txt")});
  // Including only matches, the folders reported are those outside the filter folders whose
  // files were left out.
  EXPECT_EQ(walker.SkippedFilterFolders, std::set<std::string>{tree.Root()});
}

TEST_F(FindFileTest, LinkedFolders) {
  tree.Write("root/own/a", "x");
  tree.Write("outside/b", "x");
  tree.Write("other-root/c", "x");
  tree.Symlink("root/to-outside", tree.Path("outside"));
  tree.Symlink("root/own/to-ancestor", tree.Path("root"));
  tree.Symlink("root/to-own", tree.Path("root/own"));
  tree.Symlink("root/to-other-root", tree.Path("other-root"));
  // Together with loop-b this leads from outside back to outside by way of a second link, so the
  // walker has to recognise the folder itself and not its path.
  tree.Symlink("outside/loop-a", tree.Path("loop-b"));
  tree.Symlink("loop-b", tree.Path("outside"));
  Walk({tree.Path("root/"), tree.Path("other-root/")});
  // An unrelated folder is walked under the link's path, once.
  EXPECT_TRUE(Reported("root/to-outside/b"));
  EXPECT_FALSE(Reported("outside/b"));
  EXPECT_TRUE(Reported("root/own/a"));
  EXPECT_TRUE(Reported("other-root/c"));
  // The files are own/a, to-outside/b and other-root/c. The last keeps its own path because
  // other-root is a start folder, although a link leads there too.
  EXPECT_EQ(reported.size(), 3u);  // no file twice, and the loops ended
}

// A folder link leads nowhere a start folder could not go: the protection rule sees where a
// folder really is, also below a link to the parent of a protected folder.
TEST_F(FindFileTest, LinkedFoldersPassTheProtectionRule) {
  tree.Write("root/own", "x");
  tree.Write("base/sys/conf", "x");
  tree.Write("base/pub/p", "x");
  tree.Write("cfg/settings.xml", "x");
  tree.Symlink("root/to-base", tree.Path("base"));
  tree.Symlink("root/to-cfg", tree.Path("cfg"));
  tree.Symlink("root/to-etc", "/etc");
  walker.SystemFolders = {tree.Path("base/sys/"), "/etc/"};
  walker.AppDataFolders = {tree.Path("cfg/")};
  walker.ProtectSystem = true;
  Walk({tree.Path("root/")});
  // The listing order is not fixed, and this test is about which files are found.
  std::sort(reported.begin(), reported.end());
  EXPECT_EQ(reported,
            (std::vector<std::string>{tree.Path("root/own"), tree.Path("root/to-base/pub/p")}));
  // Skipped folders are listed under the path through the link, not under their real place.
  for (const char* f : {"root/to-base/sys/", "root/to-cfg/", "root/to-etc/"})
    EXPECT_EQ(walker.SkippedSystemFolders.count(tree.Path(f)), 1u) << f;
}

TEST_F(FindFileTest, AFolderReachedTwiceIsWalkedOnce) {
  tree.Write("data/f", "x");
  tree.Symlink("a/link", tree.Path("data"));
  tree.Symlink("b/link", tree.Path("data"));
  Walk({tree.Path("a/"), tree.Path("b/")});
  EXPECT_EQ(reported.size(), 1u);
  // A start folder below an already walked one adds nothing either.
  reported.clear();
  Walk({tree.Path("a/"), tree.Path("data/")});
  // Only the count is checked, since the file could be reported below the link or below data/.
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(FindFileTest, UnreadableFoldersAreSkipped) {
  tree.Write("ok/a", "x");
  tree.Write("locked/b", "x");
  tree.Write("locked/inner/c", "x");
  // The environment refuses to list this folder, which tests the rule even for root. locked/inner
  // is lost with it, as it can be found only by listing its parent.
  env.UnlistableFolders = {tree.Path("locked/")};
  Walk();
  EXPECT_EQ(reported, std::vector<std::string>{tree.Path("ok/a")});

  if (test::RunningAsRoot()) return;  // root reads every folder whatever its mode
  env.UnlistableFolders.clear();
  reported.clear();
  std::filesystem::permissions(tree.Path("locked"), std::filesystem::perms::none);
  Walk();
  EXPECT_EQ(reported, std::vector<std::string>{tree.Path("ok/a")});
}

TEST_F(FindFileTest, PathsBeyondTheSystemLimitWork) {
  std::string deep = tree.DeepFile("d", 30, 200, "content");
  // 4096 bytes is PATH_MAX on Linux; a shorter path would open in one call and prove nothing.
  ASSERT_GT(deep.size(), 4096u);
  Walk();
  // An assertion that ends the test, because reported[0] and sizes[0] are read next.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], deep);
  EXPECT_EQ(sizes[0], 7);
}

TEST_F(FindFileTest, OddNamesKeepTheirBytes) {
  // The names hold quotes, separators, a tab, bytes that are not UTF-8, a leading dash, outer
  // spaces and 255 bytes, the longest name common Linux file systems allow.
  const std::vector<std::string> names = {
      "with space.txt",  "quote\"and'apostrophe", "semi;colon,comma", "tab\there",
      "bad\xFF\xFEutf8", std::string(255, 'n'),   "-rf.txt",          "  lead and trail  "};
  for (const std::string& n : names)
    tree.Write("odd/" + n, "x");
  Walk();
  for (const std::string& n : names)
    EXPECT_TRUE(Reported("odd/" + n)) << n;
}

TEST_F(FindFileTest, AbortStopsAtTheNextFolder) {
  tree.Write("a/1", "x");
  tree.Write("b/2", "x");
  // Replaces the fixture's callback and asks to stop at the first folder. The root holds no files
  // itself, so an empty result shows that neither a nor b was read.
  walker.OnNewPath = [](TFindFile&, const std::string&, size_t, bool& abort) { abort = true; };
  Walk();
  EXPECT_TRUE(reported.empty());
}

}  // namespace
}  // namespace quillane
