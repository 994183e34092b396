#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "cli/CliTestSupport.h"
#include "persistence/SettingsStore.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using test::TCliRun;

class ActCommandTest : public test::TCliTest {
 protected:
  std::string P() { return tree.Path("p.qwpj"); }
  // src/a.txt kept, src/sub/b.txt marked (the longer path), saved as p.qwpj.
  void ScanPair() {
    tree.Write("src/a.txt", "same");
    tree.Write("src/sub/b.txt", "same");
    TCliRun r = Run({"scan", "--autocheck", "longer-path", "--export", P(), tree.Path("src")});
    ASSERT_EQ(r.Status, 0) << r.Err;
  }
};

TEST_F(ActCommandTest, DryRunQuestionsAndTheRun) {
  ScanPair();
  // A dry run shows the plan and touches nothing.
  TCliRun dry = Run({"act", P(), "--action", "move", "--target", tree.Path("t"), "--dry-run"});
  EXPECT_EQ(dry.Status, 0);
  EXPECT_EQ(dry.Out, "move " + tree.Path("src/sub/b.txt") + " -> " + tree.Path("t") +
                         tree.Path("src/sub/b.txt") + "\n");
  EXPECT_EQ(tree.Read("src/sub/b.txt"), "same");
  // Without --yes and without a terminal to ask on, nothing happens.
  TCliRun refused = Run({"act", P(), "--action", "trash"});
  EXPECT_EQ(refused.Status, 2);
  EXPECT_TRUE(Has(refused.Err, "standard input is not a terminal"));
  // On a terminal, a "no" stops it, and says so; the question names the platform's trash.
  TCliRun no = Run({"act", P(), "--action", "trash"}, "n\n");
  EXPECT_EQ(no.Status, 1);
  EXPECT_TRUE(Has(no.Err, "Do you want to delete all checked files to the Trash? [y/N]")) << no.Err;
  EXPECT_TRUE(Has(no.Err, "quillane-cli: nothing was done.")) << no.Err;
  EXPECT_EQ(tree.Read("src/sub/b.txt"), "same");
  // Answered yes: one line per file on standard output, the rest on standard error, and the
  // project keeps what is left.
  TCliRun done = Run({"act", P(), "--action", "trash"}, "y\n");
  EXPECT_EQ(done.Status, 0) << done.Err;
  EXPECT_EQ(done.Out, "trash " + tree.Path("src/sub/b.txt") + "\ntrashed " +
                          tree.Path("src/sub/b.txt") + "\n");
  EXPECT_TRUE(Has(done.Err, "Operation complete."));
  EXPECT_TRUE(Has(done.Err,
                  "Delete: 1 of 1 marked files handled, 0 failed, 0 left alone; 0 files "
                  "stay marked in \"" +
                      P() + "\"."))
      << done.Err;
  EXPECT_EQ(tree.Read("data/Trash/files/b.txt"), "same");
  EXPECT_EQ(Run({"open", P()}).Out,
            "Group 1: 1 files of 4 bytes\n" + tree.Path("src/a.txt") + "\n");
  TCliRun none = Run({"act", P(), "--action", "trash", "--yes"});
  EXPECT_EQ(none.Status, 1);
  EXPECT_TRUE(Has(none.Err, "You have not checked any files!"));
}

TEST_F(ActCommandTest, FailuresStayMarkedInTheProject) {
  ScanPair();
  tree.Write("t" + tree.Path("src/sub/b.txt"), "in the way");
  TCliRun r = Run({"act", P(), "--action", "move", "--target", tree.Path("t"), "--yes"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_TRUE(Has(r.Err, "Cannot move file: " + tree.Path("src/sub/b.txt") +
                             " ( Error code: 0x00000011; Message: File exists )"))
      << r.Err;
  EXPECT_TRUE(Has(r.Err, "1 files stay marked"));
  EXPECT_TRUE(Has(Run({"open", P()}).Out, "*" + tree.Path("src/sub/b.txt")));
}

// The summary says what the saved project holds: a copy keeps its marks; with
// "RemoveSingleFileGroups" a group left with one file goes, as in the window.
TEST_F(ActCommandTest, TheSummaryAgreesWithTheSavedProject) {
  ScanPair();
  TCliRun copy = Run({"act", P(), "--action", "copy", "--target", tree.Path("t"), "--yes"});
  EXPECT_EQ(copy.Status, 0) << copy.Err;
  EXPECT_EQ(copy.Out, "copied " + tree.Path("src/sub/b.txt") + " -> " + tree.Path("t") +
                          tree.Path("src/sub/b.txt") + "\n");
  EXPECT_TRUE(Has(copy.Err,
                  "1 of 1 marked files handled, 0 failed, 0 left alone; 1 files stay "
                  "marked"))
      << copy.Err;
  EXPECT_TRUE(Has(Run({"open", P()}).Out, "*" + tree.Path("src/sub/b.txt")));

  TSettingsStore store(env, TSettingsStore::DefaultPath(env));
  ASSERT_EQ(store.WriteRegBool("Settings", "RemoveSingleFileGroups", true), 0);
  EXPECT_EQ(Run({"act", P(), "--action", "delete", "--yes", "--settings"}).Status, 0);
  EXPECT_EQ(Run({"open", P()}).Out, "");  // the group of one file went
  EXPECT_EQ(tree.Read("src/a.txt"), "same");
}

TEST_F(ActCommandTest, TwoRunsOnOneProjectTakeTurns) {
  ScanPair();
  std::unique_ptr<TFileLock> held;
  ASSERT_EQ(env.LockFile(P() + ".lock", held), 0);
  TCliRun r{};
  std::thread run([&] { r = Run({"act", P(), "--action", "delete", "--yes"}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(tree.Read("src/sub/b.txt"), "same");  // still waiting for its turn
  held.reset();
  run.join();
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_FALSE(fs::exists(tree.Path("src/sub/b.txt")));
}

// A project that cannot be locked is not acted on; one that cannot be saved afterwards is
// named, and the run's status says so.
TEST_F(ActCommandTest, LockAndSaveFailures) {
  ScanPair();
  env.Fail = [&](const std::string& op, const std::string& p) {
    return op == "lock" && p == P() + ".lock" ? EROFS : 0;
  };
  TCliRun locked = Run({"act", P(), "--action", "delete", "--yes"});
  EXPECT_EQ(locked.Status, 1);
  EXPECT_TRUE(Has(locked.Err, "cannot lock \"" + P() + "\": Read-only file system")) << locked.Err;
  EXPECT_EQ(tree.Read("src/sub/b.txt"), "same");
  EXPECT_EQ(Run({"act", P(), "--action", "delete", "--dry-run"}).Status, 0);  // reads only

  env.Fail = [&](const std::string& op, const std::string& p) {
    return op == "create" && p == P() ? ENOSPC : 0;
  };
  TCliRun unsaved = Run({"act", P(), "--action", "delete", "--yes"});
  EXPECT_EQ(unsaved.Status, 1);
  EXPECT_TRUE(Has(unsaved.Err, "cannot save \"" + P() + "\": No space left on device"))
      << unsaved.Err;
}

TEST_F(ActCommandTest, AProjectReachedThroughALinkIsSavedThroughIt) {
  tree.Write("src/a.txt", "same");
  tree.Write("src/sub/b.txt", "same");
  std::string real = tree.Path("projects/p.qwpj");
  tree.Folder("projects");
  ASSERT_EQ(Run({"scan", "--autocheck", "longer-path", "--export", real, tree.Path("src")}).Status,
            0);
  tree.Symlink("p.qwpj", real);
  EXPECT_EQ(Run({"act", P(), "--action", "delete", "--yes"}).Status, 0);
  EXPECT_TRUE(fs::is_symlink(P()));
  EXPECT_EQ(Run({"open", real}).Out,
            "Group 1: 1 files of 4 bytes\n" + tree.Path("src/a.txt") + "\n");
}

// A name with a line break cannot pass for two lines of output.
TEST_F(ActCommandTest, NamesAreEscapedInEveryLine) {
  tree.Write("src/a.txt", "same");
  tree.Write("src/sub/b\nc.txt", "same");
  ASSERT_EQ(Run({"scan", "--autocheck", "longer-path", "--export", P(), tree.Path("src")}).Status,
            0);
  TCliRun r = Run({"act", P(), "--action", "delete", "--yes"});
  EXPECT_EQ(r.Out, "deleted " + tree.Path("src/sub/b\\nc.txt") + "\n");
}

}  // namespace
}  // namespace quillane
