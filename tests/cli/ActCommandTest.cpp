#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "cli/CliTestSupport.h"
#include "persistence/SettingsStore.h"
#include "support/SystemTexts.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

class ActCommandTest : public test::CliTest {
 protected:
  std::string P() { return tree_.Path("p.qwpj"); }
  // src/a.txt kept, src/sub/b.txt marked (the longer path), saved as p.qwpj.
  void ScanPair() {
    tree_.Write("src/a.txt", "same");
    tree_.Write("src/sub/b.txt", "same");
    CliRun r = Run({"scan", "--autocheck", "longer-path", "--export", P(), tree_.Path("src")});
    ASSERT_EQ(r.status, 0) << r.err;
  }
};

TEST_F(ActCommandTest, DryRunQuestionsAndTheRun) {
  ScanPair();
  // A dry run shows the plan and touches nothing.
  CliRun dry = Run({"act", P(), "--action", "move", "--target", tree_.Path("t"), "--dry-run"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out, "move " + tree_.Path("src/sub/b.txt") + " -> " + tree_.Path("t") +
                         test::Unrooted(tree_.Path("src/sub/b.txt")) + "\n");
  EXPECT_EQ(tree_.Read("src/sub/b.txt"), "same");
  // Without --yes and without a terminal to ask on, nothing happens.
  CliRun refused = Run({"act", P(), "--action", "trash"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(Has(refused.err, "standard input is not a terminal"));
  // On a terminal, a "no" stops it, and says so; the question names the platform's trash.
  CliRun no = Run({"act", P(), "--action", "trash"}, "n\n");
  EXPECT_EQ(no.status, 1);
  EXPECT_TRUE(
      Has(no.err, "Do you want to delete all checked files to the " + env_.TrashName() + "? [y/N]"))
      << no.err;
  EXPECT_TRUE(Has(no.err, "quillane-cli: nothing was done.")) << no.err;
  EXPECT_EQ(tree_.Read("src/sub/b.txt"), "same");
  // Answered yes: one line per file on standard output, the rest on standard error, and the
  // project keeps what is left.
  CliRun done = Run({"act", P(), "--action", "trash"}, "y\n");
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, "trash " + tree_.Path("src/sub/b.txt") + "\ntrashed " +
                          tree_.Path("src/sub/b.txt") + "\n");
  EXPECT_TRUE(Has(done.err, "Operation complete."));
  EXPECT_TRUE(Has(done.err,
                  "Delete: 1 of 1 marked files handled, 0 failed, 0 left alone; 0 files "
                  "stay marked in \"" +
                      P() + "\"."))
      << done.err;
  EXPECT_EQ(test::TrashContents(tree_.Path("data/Trash/")), std::vector<std::string>{"same"});
  EXPECT_EQ(Run({"open", P()}).out,
            "Group 1: 1 files of 4 bytes\n" + tree_.Path("src/a.txt") + "\n");
  CliRun none = Run({"act", P(), "--action", "trash", "--yes"});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(Has(none.err, "You have not checked any files!"));
}

TEST_F(ActCommandTest, FailuresStayMarkedInTheProject) {
  ScanPair();
  tree_.Write("t" + test::Unrooted(tree_.Path("src/sub/b.txt")), "in the way");
  CliRun r = Run({"act", P(), "--action", "move", "--target", tree_.Path("t"), "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(
      Has(r.err, "Cannot move file: " + tree_.Path("src/sub/b.txt") + test::ErrorPart(EEXIST)))
      << r.err;
  EXPECT_TRUE(Has(r.err, "1 files stay marked"));
  EXPECT_TRUE(Has(Run({"open", P()}).out, "*" + tree_.Path("src/sub/b.txt")));
}

// The summary says what the saved project holds: a copy keeps its marks; with
// "RemoveSingleFileGroups" a group left with one file goes, as in the window.
TEST_F(ActCommandTest, TheSummaryAgreesWithTheSavedProject) {
  ScanPair();
  CliRun copy = Run({"act", P(), "--action", "copy", "--target", tree_.Path("t"), "--yes"});
  EXPECT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(copy.out, "copied " + tree_.Path("src/sub/b.txt") + " -> " + tree_.Path("t") +
                          test::Unrooted(tree_.Path("src/sub/b.txt")) + "\n");
  EXPECT_TRUE(Has(copy.err,
                  "1 of 1 marked files handled, 0 failed, 0 left alone; 1 files stay "
                  "marked"))
      << copy.err;
  EXPECT_TRUE(Has(Run({"open", P()}).out, "*" + tree_.Path("src/sub/b.txt")));

  SettingsStore store(env_, SettingsStore::DefaultPath(env_));
  ASSERT_TRUE(store.WriteBool("Settings", "RemoveSingleFileGroups", true).Ok());
  EXPECT_EQ(Run({"act", P(), "--action", "delete", "--yes", "--settings"}).status, 0);
  EXPECT_EQ(Run({"open", P()}).out, "");  // the group of one file went
  EXPECT_EQ(tree_.Read("src/a.txt"), "same");
}

TEST_F(ActCommandTest, TwoRunsOnOneProjectTakeTurns) {
  ScanPair();
  std::unique_ptr<FileLock> held;
  ASSERT_EQ(env_.LockFile(P() + ".lock", held), 0);
  CliRun r{};
  std::thread run([&] { r = Run({"act", P(), "--action", "delete", "--yes"}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(tree_.Read("src/sub/b.txt"), "same");  // still waiting for its turn
  held.reset();
  run.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(tree_.Path("src/sub/b.txt")));
}

// A project that cannot be locked is not acted on; one that cannot be saved afterwards is
// named, and the run's status says so.
TEST_F(ActCommandTest, LockAndSaveFailures) {
  ScanPair();
  env_.fail = [&](const std::string& op, const std::string& p) {
    return op == "lock" && p == P() + ".lock" ? EROFS : 0;
  };
  CliRun locked = Run({"act", P(), "--action", "delete", "--yes"});
  EXPECT_EQ(locked.status, 1);
  EXPECT_TRUE(Has(locked.err, "cannot lock \"" + P() + "\": " + ErrorText(EROFS))) << locked.err;
  EXPECT_EQ(tree_.Read("src/sub/b.txt"), "same");
  EXPECT_EQ(Run({"act", P(), "--action", "delete", "--dry-run"}).status, 0);  // reads only

  env_.fail = [&](const std::string& op, const std::string& p) {
    return op == "create" && p == P() ? ENOSPC : 0;
  };
  CliRun unsaved = Run({"act", P(), "--action", "delete", "--yes"});
  EXPECT_EQ(unsaved.status, 1);
  EXPECT_TRUE(Has(unsaved.err, "cannot save \"" + P() + "\": " + ErrorText(ENOSPC))) << unsaved.err;
}

TEST_F(ActCommandTest, AProjectReachedThroughALinkIsSavedThroughIt) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("src/a.txt", "same");
  tree_.Write("src/sub/b.txt", "same");
  std::string real = tree_.Path("projects/p.qwpj");
  tree_.Folder("projects");
  ASSERT_EQ(Run({"scan", "--autocheck", "longer-path", "--export", real, tree_.Path("src")}).status,
            0);
  tree_.Symlink("p.qwpj", real);
  EXPECT_EQ(Run({"act", P(), "--action", "delete", "--yes"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(P()));
  EXPECT_EQ(Run({"open", real}).out,
            "Group 1: 1 files of 4 bytes\n" + tree_.Path("src/a.txt") + "\n");
}

// A name with a line break cannot pass for two lines of output.
}  // namespace
}  // namespace quillane
