// Ways the act command once lost files, each tried on a small tree the way a busy user or an
// attacker with write access to a scanned folder would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "cli/CliTestSupport.h"
#include "engine/DosDateTime.h"
#include "persistence/Project.h"
#include "persistence/SettingsStore.h"
#include "persistence/XmlText.h"
#include "platform/PathStyle.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

class ActRegressionTest : public test::CliTest {
 protected:
  std::string P() { return tree_.Path("p.qwpj"); }
  // Scans folder with the rule and saves the project p.qwpj.
  // The date rules compare last-write times here.
  void ScanAndSave(const std::string& rule, const std::string& folder) {
    CliRun r = Run({"scan", "--autocheck", rule, "--date-type", "modified", "--export", P(),
                    tree_.Path(folder)});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void Age(const std::string& relative, int hours) {
    fs::last_write_time(tree_.Path(relative),
                        fs::file_time_type::clock::now() - std::chrono::hours(hours));
  }
  bool IsFile(const std::string& relative) {
    return fs::is_regular_file(fs::symlink_status(tree_.Path(relative)));
  }
};

// Two copies saved twice with opposite rules: acting on both projects must leave one copy.
TEST_F(ActRegressionTest, TheFileToKeepIsCheckedBeforeActing) {
  tree_.Write("d/old.txt", "same");
  tree_.Write("d/new.txt", "same");
  Age("d/old.txt", 48);
  for (const char* rule : {"older", "newer"}) {
    std::string project = tree_.Path(std::string("p-") + rule + ".qwpj");
    ASSERT_EQ(Run({"scan", "--autocheck", rule, "--date-type", "modified", "--export", project,
                   tree_.Path("d")})
                  .status,
              0);
  }
  EXPECT_EQ(Run({"act", tree_.Path("p-older.qwpj"), "--action", "delete", "--yes"}).status, 0);
  EXPECT_FALSE(IsFile("d/old.txt"));
  CliRun second = Run({"act", tree_.Path("p-newer.qwpj"), "--action", "delete", "--yes"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(tree_.Read("d/new.txt"), "same");

  // The same when the kept file is removed or rewritten after the scan.
  const std::function<void()> changes[] = {
      [&] { tree_.Remove("d/new.txt"); },
      [&] { tree_.Write("d/new.txt", "SAME"); },
  };
  for (const auto& change : changes) {
    tree_.Remove("d");
    tree_.Write("d/old.txt", "same");
    tree_.Write("d/new.txt", "same");
    Age("d/old.txt", 48);
    ScanAndSave("older", "d");
    change();
    EXPECT_EQ(Run({"act", P(), "--action", "delete", "--yes"}).status, 1);
    EXPECT_EQ(tree_.Read("d/old.txt"), "same");
  }
}

// Two runs at once on opposite sides of the same pairs (one project marks the a/ copy of each,
// the other the b/ copy): every pair keeps a copy, for a delete and for a link.
TEST_F(ActRegressionTest, TwoRunsAtOnceLeaveACopyOfEachPair) {
  for (const char* action : {"delete", "link"}) {
    if (std::string(action) == "link" && !test::SymlinksWork()) continue;
    SCOPED_TRACE(action);
    tree_.Remove("pairs");
    constexpr int kPairs = 60;
    for (int i = 0; i < kPairs; ++i) {
      const std::string content = "pair " + std::to_string(i);
      tree_.Write("pairs/a/x" + std::to_string(i), content);
      tree_.Write("pairs/b/y" + std::to_string(i), content);
      Age("pairs/a/x" + std::to_string(i), 48);
    }
    for (const char* rule : {"older", "newer"})
      ASSERT_EQ(Run({"scan", "--autocheck", rule, "--date-type", "modified", "--export",
                     tree_.Path(std::string("p-") + rule + ".qwpj"), tree_.Path("pairs")})
                    .status,
                0);
    CliRun first{}, second{};
    std::thread one([&] {
      first = Run({"act", tree_.Path("p-older.qwpj"), "--action", action, "--yes"});
    });
    std::thread two([&] {
      second = Run({"act", tree_.Path("p-newer.qwpj"), "--action", action, "--yes"});
    });
    one.join();
    two.join();
    EXPECT_NE(first.status == 0, second.status == 0) << first.err << second.err;
    for (int i = 0; i < kPairs; ++i) {
      const bool a = IsFile("pairs/a/x" + std::to_string(i));
      const bool b = IsFile("pairs/b/y" + std::to_string(i));
      EXPECT_TRUE(a || b) << "pair " << i << " lost both copies";
    }
  }
}

// The same file shown under two folders with other device numbers (a FUSE mirror, an overlay
// and its lower folder): the bytes compare equal, yet deleting either name deletes the one
// file. Where the mirror passes inode numbers on, the file is known by its inode and times;
// where it does not, it is set aside first, its twin goes with it, and it comes back.
TEST_F(ActRegressionTest, OneFileThroughTwoMountsKeepsItsOnlyCopy) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("photos/a.jpg", "the only copy");
  tree_.Symlink("mirror", tree_.Path("photos"));
  for (const char* action : {"delete", "link"}) {
    for (bool mirror_marked : {true, false}) {
      for (uint64_t inode_shift : {0, 1}) {
        env_.alter_info = [inode_shift](const std::string& path, FileInfo& info) {
          if (path.find("/mirror/") == std::string::npos) return;
          info.device += 1000;
          info.inode += inode_shift;
        };
        SCOPED_TRACE(std::string(action) + (mirror_marked ? " the mirror's" : " the photo's") +
                     (inode_shift != 0 ? ", other inode numbers" : ""));
        const std::string photo = tree_.Path("photos/a.jpg"), mirrored = tree_.Path("mirror/a.jpg");
        WriteProject(FileElement(photo, mirror_marked ? 0 : 1) +
                         FileElement(mirrored, mirror_marked ? 1 : 0),
                     {tree_.Path("photos/"), tree_.Path("mirror/")});
        CliRun r = Run({"act", P(), "--action", action, "--yes"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Has(r.err, "are one file seen through two paths")) << r.err;
        EXPECT_EQ(tree_.Read("photos/a.jpg"), "the only copy");
        EXPECT_TRUE(IsFile("photos/a.jpg"));
      }
    }
  }
}

// The target folder is swapped for a link to another folder as the first file goes: no file
// reaches the other folder, the run ends saying so, and the files it did not reach stay marked.
// (More files than the run has workers, so that some wait for their turn.)
TEST_F(ActRegressionTest, TheMoveTargetIsTheFolderTheUserNamed) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  constexpr int kFiles = 40;
  tree_.Write("src/keep", "same");
  for (int i = 0; i < kFiles; ++i)
    tree_.Write("src/sub/m" + std::to_string(i), "same");
  ScanAndSave("shorter-path", "src");
  tree_.Folder("target");
  tree_.Folder("elsewhere");
  std::atomic<bool> swapped{false};
  env_.fail = [&](const std::string& op, const std::string& path) {
    if (op == "rename" && path.find("/target/") != std::string::npos && !swapped.exchange(true)) {
      fs::rename(tree_.Path("target"), tree_.Path("target-was"));
      fs::create_directory_symlink(tree_.Path("elsewhere"), tree_.Path("target"));
    }
    return 0;
  };
  CliRun r =
      Run({"act", P(), "--action", "move", "--target", tree_.Path("target"), "--flat", "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "was replaced during the run")) << r.err;
  EXPECT_TRUE(fs::is_empty(tree_.Path("elsewhere")));
  int moved = 0, stayed = 0;
  for (const auto& entry : fs::directory_iterator(tree_.Path("target-was"))) {
    EXPECT_TRUE(entry.path().filename().string().starts_with("m")) << entry.path();
    ++moved;
  }
  for (int i = 0; i < kFiles; ++i)
    stayed += IsFile("src/sub/m" + std::to_string(i)) ? 1 : 0;
  EXPECT_EQ(moved + stayed, kFiles);
  EXPECT_GE(stayed, 1);
  EXPECT_TRUE(Has(Run({"open", P()}).out, "*" + tree_.Path("src/sub/m")));
}

// The dry run checks what the run checks: with the kept file gone or changed it lists the
// refusals the run would make, and the run agrees.
TEST_F(ActRegressionTest, TheDryRunRefusesWhatTheRunRefuses) {
  const std::function<void()> changes[] = {
      [&] { tree_.Remove("d/new.txt"); },
      [&] { tree_.Write("d/new.txt", "SAME"); },  // same size, other bytes: the compare finds it
      [&] { tree_.Remove("d/old.txt"); },
  };
  const char* expected[] = {
      "Left alone, group 1 has no unchanged file left to keep: ",
      "Left alone, its content is no longer that of the file its group keeps: ",
      "File not found: "};
  for (int i = 0; i < 3; ++i) {
    tree_.Remove("d");
    tree_.Write("d/old.txt", "same");
    tree_.Write("d/new.txt", "same");
    Age("d/old.txt", 48);
    ScanAndSave("older", "d");
    changes[i]();
    CliRun dry = Run({"act", P(), "--action", "delete", "--dry-run"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.out, expected[i] + tree_.Path("d/old.txt") + "\n");
    CliRun real = Run({"act", P(), "--action", "delete", "--yes"});
    EXPECT_TRUE(Has(real.err, expected[i] + tree_.Path("d/old.txt"))) << real.err;
  }
}

// What the scan says of the content (a hash the cache gave, a similarity) never decides what is
// removed: a delete compares afresh — the bytes of files said to be alike in full, the
// similarity of the others — and a trash of identical files the scan did not read itself
// compares the bytes too. Each project claims more than the files hold.
TEST_F(ActRegressionTest, WhatTheScanSaidOfTheContentIsCheckedAfresh) {
  std::string near(40000, 'a'), far(40000, 'a');
  for (size_t i = 0; i < far.size(); i += 3)
    far[i] = static_cast<char>('b' + i % 20);
  near[100] = 'z';
  struct Case {
    int mode;
    const char* action;
    const char* similarity;  // what the project says of the marked file
    std::string kept_content;
    bool removed;
  };
  const Case cases[] = {
      {1, "delete", "1", far, false},                     // "100 %" alike, yet different bytes
      {1, "delete", "0.96", far, false},                  // far below the threshold in truth
      {1, "delete", "0.96", near, true},                  // truly 99.99 % alike
      {0, "trash", "1", std::string(40000, 'c'), false},  // "identical" (one size), not so
      {0, "trash", "1", std::string(40000, 'a'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " similarity " + c.similarity);
    tree_.Remove("d");
    tree_.Write("d/kept.bin", c.kept_content);
    tree_.Write("d/marked.bin", std::string(40000, 'a'));
    WriteProject(FileElement(tree_.Path("d/kept.bin"), 0, "", c.similarity) +
                     FileElement(tree_.Path("d/marked.bin"), 1, "", c.similarity),
                 tree_.Path("d/"), c.mode);
    CliRun r = Run({"act", P(), "--action", c.action, "--yes"});
    EXPECT_EQ(IsFile("d/marked.bin"), !c.removed) << r.err;
    EXPECT_EQ(r.status, c.removed ? 0 : 1) << r.err;
    if (!c.removed) {
      EXPECT_TRUE(Has(r.err, "its content is no longer that of the file its group keeps")) << r.err;
    }
  }
}

// A project whose folder holds the user's own settings (as "/" or the home folder would) cannot
// make the action reach them: a scan would never have looked there. A project of a scan that was
// told to look there says so, and the question before acting says it again.
TEST_F(ActRegressionTest, AProjectActsOnlyWhereAScanLooks) {
  tree_.Write("config/quillane/settings.xml", "<settings/>");
  tree_.Write("a/settings.xml", "<settings/>");
  WriteProject(FileElement(tree_.Path("a/settings.xml"), 0) +
                   FileElement(tree_.Path("config/quillane/settings.xml"), 1),
               tree_.Root());
  CliRun r = Run({"act", P(), "--action", "delete", "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "Left alone, it lies in a folder a scan protects")) << r.err;
  EXPECT_EQ(tree_.Read("config/quillane/settings.xml"), "<settings/>");

  // Scanned with --no-protect: the project says so, and acting asks first.
  tree_.Remove("config");
  tree_.Write("config/quillane/copy.txt", "same");
  tree_.Write("a/copy.txt", "same");
  Age("config/quillane/copy.txt", 48);
  ASSERT_EQ(Run({"scan", "--no-protect", "--autocheck", "older", "--date-type", "modified",
                 "--export", P(), tree_.Path("a"), tree_.Path("config")})
                .status,
            0);
  CliRun asked = Run({"act", P(), "--action", "delete"}, "y\nn\n");  // the advice, then no
  EXPECT_TRUE(Has(asked.err, "\"Protect system files and folders\" off")) << asked.err;
  EXPECT_TRUE(IsFile("config/quillane/copy.txt"));
  EXPECT_EQ(Run({"act", P(), "--action", "delete", "--yes"}).status, 0);
  EXPECT_FALSE(IsFile("config/quillane/copy.txt"));
}

// Projects that claim what the files do not hold, for every action: the kept file is the marked
// one under another name (a hard link), the group's "identical" files differ in size, or the
// marked file's creation time is not the one recorded. Nothing is touched.
TEST_F(ActRegressionTest, ClaimsTheFilesDoNotBearOutTouchNothing) {
  const char* actions[] = {"trash", "delete", "move", "copy", "link"};
  for (const char* action : actions) {
    if (std::string(action) == "link" && !test::SymlinksWork()) continue;
    SCOPED_TRACE(action);
    tree_.Remove("d");
    tree_.Remove("t");
    tree_.Folder("t");
    tree_.Write("d/kept", "same");
    fs::create_hard_link(tree_.Path("d/kept"), tree_.Path("d/second-name"));
    tree_.Write("d/longer", "same, longer");
    tree_.Write("d/born", "same");
    auto act = [&] {
      return Run({"act", P(), "--action", action, "--target", tree_.Path("t"), "--yes"});
    };
    // One file under two names.
    WriteProject(FileElement(tree_.Path("d/kept"), 0) + FileElement(tree_.Path("d/second-name"), 1),
                 tree_.Path("d/"));
    CliRun r = act();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(IsFile("d/second-name"));
    // Sizes that differ in a group of identical files.
    WriteProject(FileElement(tree_.Path("d/kept"), 0) + FileElement(tree_.Path("d/longer"), 1),
                 tree_.Path("d/"));
    r = act();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(IsFile("d/longer"));
    // A creation time other than the one recorded: another file of that name.
    std::string born = FileElement(tree_.Path("d/born"), 1);
    const size_t at = born.find("CFD=\"") + 5;
    born.replace(at, born.find('"', at) - at, "1220043712");
    WriteProject(FileElement(tree_.Path("d/kept"), 0) + born, tree_.Path("d/"));
    r = act();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Has(r.err, "File changed since the scan: " + tree_.Path("d/born"))) << r.err;
    EXPECT_TRUE(IsFile("d/born"));
    EXPECT_TRUE(fs::is_empty(tree_.Path("t")));
  }
}

// tree/a/x.jpg marked, tree/bb/x.jpg kept; after the scan tree/a becomes a link.
TEST_F(ActRegressionTest, AFolderSwappedForALinkIsNotFollowed) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("tree/a/x.jpg", "photo");
  tree_.Write("tree/bb/x.jpg", "photo");
  ScanAndSave("shorter-path", "tree");
  ASSERT_TRUE(Has(Run({"open", P()}).out, "*" + tree_.Path("tree/a/x.jpg")));
  tree_.Remove("tree/a");
  tree_.Symlink("tree/a", tree_.Path("tree/bb"));
  EXPECT_EQ(Run({"act", P(), "--action", "delete", "--yes"}).status, 1);
  EXPECT_EQ(tree_.Read("tree/bb/x.jpg"), "photo");

  // A link outside the tree, at another file of the same size and time.
  for (const char* action : {"trash", "move", "link"}) {
    SCOPED_TRACE(action);
    tree_.Remove("tree");
    tree_.Remove("outside");
    tree_.Write("tree/a/x.jpg", "photo");
    tree_.Write("tree/bb/x.jpg", "photo");
    ScanAndSave("shorter-path", "tree");
    tree_.Write("outside/x.jpg", "PHOTO");
    fs::last_write_time(tree_.Path("outside/x.jpg"),
                        fs::last_write_time(tree_.Path("tree/a/x.jpg")));
    tree_.Remove("tree/a");
    tree_.Symlink("tree/a", tree_.Path("outside"));
    CliRun r = Run({"act", P(), "--action", action, "--target", tree_.Path("target"), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(IsFile("outside/x.jpg"));
    EXPECT_EQ(tree_.Read("outside/x.jpg"), "PHOTO");
  }
}

// The file to keep was rewritten (same size) after the scan: no link may point at it.
TEST_F(ActRegressionTest, ALinkNeedsTheKeptFileUnchanged) {
  tree_.Write("d/keep.txt", "same");
  tree_.Write("d/sub/copy.txt", "same");
  ScanAndSave("longer-path", "d");
  tree_.Write("d/keep.txt", "SAME");
  EXPECT_EQ(Run({"act", P(), "--action", "link", "--yes"}).status, 1);
  EXPECT_TRUE(IsFile("d/sub/copy.txt"));
  EXPECT_EQ(tree_.Read("d/sub/copy.txt"), "same");
}

// Edited right after the scan, at the same size and within the same two seconds.
TEST_F(ActRegressionTest, AnEditKeepingSizeAndTimeIsNoticed) {
  tree_.Write("d/keep.txt", "same");
  tree_.Write("d/sub/copy.txt", "same");
  ScanAndSave("longer-path", "d");
  auto time = fs::last_write_time(tree_.Path("d/sub/copy.txt"));
  tree_.Write("d/sub/copy.txt", "edit");
  fs::last_write_time(tree_.Path("d/sub/copy.txt"), time);
  EXPECT_EQ(Run({"act", P(), "--action", "delete", "--yes"}).status, 1);
  EXPECT_EQ(tree_.Read("d/sub/copy.txt"), "edit");
}

// A move to another file system: the source changes while it is copied.
TEST_F(ActRegressionTest, AMoveAcrossFileSystemsKeepsASourceThatChangedDuringTheCopy) {
  if (NativePathStyle().GetKind() != PathStyle::Kind::Posix || !fs::is_directory("/dev/shm"))
    GTEST_SKIP() << "no second file system at /dev/shm here";
  test::TempTree other("/dev/shm");
  tree_.Write("d/keep.txt", "same content");
  tree_.Write("d/sub/copy.txt", "same content");
  ScanAndSave("longer-path", "d");
  env_.fail = [&](const std::string& op, const std::string& path) {
    if (op == "append" && path.starts_with(other.Root()))
      tree_.Write("d/sub/copy.txt", "changed content");
    return 0;
  };
  CliRun r = Run({"act", P(), "--action", "move", "--target", other.Root(), "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tree_.Read("d/sub/copy.txt"), "changed content");
  EXPECT_FALSE(fs::exists(other.Root() + tree_.Path("d/sub/copy.txt").substr(1)));
}

// A folder link inside a scanned folder that leads into the user's config folder, and one that
// leads out of every scanned folder.
TEST_F(ActRegressionTest, FolderLinksLeadNowhereProtectedNorOutside) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("config/app/settings.xml", "value");
  tree_.Write("scan/settings-copy.xml", "value");
  tree_.Symlink("scan/cfg", tree_.Path("config"));
  CliRun r = Run({"scan", "--autocheck", "longer-path", "--export", P(), tree_.Path("scan")});
  EXPECT_FALSE(Has(r.out, tree_.Path("scan/cfg/"))) << r.out;
  Run({"act", P(), "--action", "delete", "--yes"});
  EXPECT_EQ(tree_.Read("config/app/settings.xml"), "value");

  tree_.Write("scan/keep.txt", "same");
  tree_.Write("outside/sub/m.txt", "same");
  tree_.Symlink("scan/ext", tree_.Path("outside"));
  ScanAndSave("longer-path", "scan");
  Run({"act", P(), "--action", "delete", "--delete-empty-folders", "--yes"});
  EXPECT_TRUE(fs::is_directory(tree_.Path("outside/sub")));
}

TEST_F(ActRegressionTest, ExclusionFoldersGivenThroughALinkCount) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("pics/x.jpg", "same");
  tree_.Write("other/y.jpg", "same");
  Age("pics/x.jpg", 48);
  tree_.Symlink("piclink", tree_.Path("pics"));
  CliRun r = Run({"scan", "--autocheck", "older", "--date-type", "modified",
                  "--exclude-from-autocheck", tree_.Path("piclink"), tree_.Path("other")});
  ASSERT_TRUE(Has(r.out, tree_.Path("pics/x.jpg"))) << r.out;
  EXPECT_FALSE(Has(r.out, "*" + tree_.Path("pics/x.jpg"))) << r.out;
}

// A folder given through a link stays in the project as given; the files, found where the link
// leads, are still acted on when the project is read back.
TEST_F(ActRegressionTest, AFolderGivenThroughALinkStaysAsGiven) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("pics/a/x.jpg", "same");
  tree_.Write("pics/b/longer/y.jpg", "same");
  tree_.Symlink("piclink", tree_.Path("pics"));
  ScanAndSave("longer-path", "piclink");
  ScanResult saved;
  ScanOptions options;
  ASSERT_TRUE(LoadProject(P(), env_, saved, options).Ok());
  ASSERT_EQ(saved.folders.size(), 1u);
  EXPECT_EQ(saved.folders[0].path, tree_.Path("piclink/"));
  CliRun r = Run({"act", P(), "--action", "delete", "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(tree_.Path("pics/b/longer/y.jpg")));
  EXPECT_TRUE(IsFile("pics/a/x.jpg"));
}

// A folder that can no longer be read is a failure, not a file found missing.
TEST_F(ActRegressionTest, AnUnreachableFileIsAFailureNotAMissingFile) {
  tree_.Write("d/keep.txt", "same");
  tree_.Write("d/sub/copy.txt", "same");
  ScanAndSave("longer-path", "d");
  env_.locked_folders = {tree_.Path("d/sub/")};
  CliRun r = Run({"act", P(), "--action", "delete", "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, ErrorText(EACCES))) << r.out << r.err;
  env_.locked_folders.clear();
  EXPECT_EQ(tree_.Read("d/sub/copy.txt"), "same");
  EXPECT_TRUE(Has(Run({"open", P()}).out, "*" + tree_.Path("d/sub/copy.txt")));
}

// A project is no free-form delete list.
TEST_F(ActRegressionTest, AProjectCannotAimTheActionAnywhere) {
  tree_.Write("scan/keep.txt", "same");
  tree_.Write("victim.txt", "same");
  tree_.Write("scan/victim.txt", "same");
  tree_.Write("scan/long.txt", "a longer text");
  const std::string folder = tree_.Path("scan/");
  struct Case {
    const char* name;
    std::string group;
    std::string victim;
  };
  const Case cases[] = {
      {"outside every folder",
       FileElement(tree_.Path("scan/keep.txt"), 0) + FileElement(tree_.Path("victim.txt"), 1),
       "victim.txt"},
      {"sizes differ in an equal group",
       FileElement(tree_.Path("scan/keep.txt"), 0) + FileElement(tree_.Path("scan/long.txt"), 1),
       "scan/long.txt"},
      {"the kept file never existed",
       FileElement(tree_.Path("scan/ghost.txt"), 0, tree_.Path("scan/keep.txt")) +
           FileElement(tree_.Path("scan/victim.txt"), 1),
       "scan/victim.txt"},
      {"a NUL cuts the path",
       FileElement(tree_.Path("scan/keep.txt"), 0) +
           FileElement(tree_.Path("scan/victim.txt") + std::string(1, '\0') + ".bak", 1),
       "scan/victim.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProject(c.group, folder);
    CliRun r = Run({"act", P(), "--action", "delete", "--yes"});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(IsFile(c.victim));
  }
}

// Stored settings out of range give their defaults, so a scan never writes a project that open
// refuses.
TEST_F(ActRegressionTest, StoredSettingsOutOfRangeGiveTheirDefaults) {
  tree_.Write("d/a", "same");
  tree_.Write("d/b", "same");
  const std::function<void(SettingsStore&)> values[] = {
      [](SettingsStore& s) { s.WriteInteger("Settings", "FindMode", 4); },
      [](SettingsStore& s) { s.WriteFloat("Settings", "Similarity", std::nan("")); },
      [](SettingsStore& s) { s.WriteFloat("Settings", "Similarity", 0); },
      [](SettingsStore& s) { s.WriteFloat("Settings", "Similarity", -100); },
  };
  for (const auto& value : values) {
    tree_.Remove("config");
    SettingsStore store(env_, SettingsStore::DefaultPath(env_));
    value(store);
    CliRun scan = Run({"scan", "--settings", "--export", P(), tree_.Path("d")});
    EXPECT_EQ(scan.status, 0) << scan.err;
    CliRun open = Run({"open", P()});
    EXPECT_EQ(open.status, 0) << open.err;
    EXPECT_TRUE(Has(open.out, tree_.Path("d/a"))) << open.out;
  }
}

}  // namespace
}  // namespace quillane
