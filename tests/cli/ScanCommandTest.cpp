#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/Cli.h"
#include "persistence/SettingsStore.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::TFaultEnv;
using test::TTempTree;

struct TRun {
  int Status;
  std::string Out, Err;
};

std::string ReadAll(std::FILE* f) {
  std::rewind(f);
  std::string s;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    s.append(buffer, n);
  std::fclose(f);
  return s;
}

class ScanCommandTest : public ::testing::Test {
 protected:
  ScanCommandTest() { env.ConfigHome = tree.Path("config/"); }
  TRun Run(std::vector<std::string> args, const char* answers = nullptr) {
    TCliIo io;
    io.Out = std::tmpfile();
    io.Err = std::tmpfile();
    io.In = std::tmpfile();
    if (answers != nullptr) {
      std::fputs(answers, io.In);
      std::rewind(io.In);
      io.InputIsTerminal = true;
    }
    int status = RunCli(args, env, io);
    std::fclose(io.In);
    return {status, ReadAll(io.Out), ReadAll(io.Err)};
  }
  TTempTree tree;
  TFaultEnv env;
};

TEST_F(ScanCommandTest, PrintsEachGroupAndASummary) {
  tree.Write("a.txt", "same");
  tree.Write("s1/b.txt", "same");
  tree.Write("s1/s2/c.txt", "same");
  tree.Write("s1/unique.txt", "other content");
  tree.Write("x/1.bin", "pair");
  tree.Write("x/y/2.bin", "pair");
  TRun r = Run({"scan", "--quiet", tree.Root()});
  EXPECT_EQ(r.Status, 0);
  // Groups in the order their first files were found (breadth first).
  EXPECT_EQ(r.Out, "Group 1: 3 files of 4 bytes\n" + tree.Path("a.txt") + "\n" +
                       tree.Path("s1/b.txt") + "\n" + tree.Path("s1/s2/c.txt") + "\n\n" +
                       "Group 2: 2 files of 4 bytes\n" + tree.Path("x/1.bin") + "\n" +
                       tree.Path("x/y/2.bin") + "\n");
  EXPECT_NE(r.Err.find("2 duplicate groups found, 5 duplicate files (20 bytes)."),
            std::string::npos);
  EXPECT_NE(r.Err.find("Skipped folders: 0 protected, 0 by the filter."), std::string::npos);
}

TEST_F(ScanCommandTest, EmptyFilesOnlyWhenAsked) {
  tree.Write("e1", "");
  tree.Write("e2", "");
  EXPECT_EQ(Run({"scan", tree.Root()}).Out, "");
  TRun r = Run({"scan", "--include-empty", tree.Root()});
  EXPECT_NE(r.Out.find("Group 1: 2 files of 0 bytes"), std::string::npos);
}

TEST_F(ScanCommandTest, FoldersGivenTwiceOrNestedAreScannedOnce) {
  tree.Write("d/a", "one");
  tree.Write("d/b", "two");
  TRun r = Run({"scan", tree.Path("d"), tree.Path("d/"), tree.Root()});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "");  // no file found twice, so no group
}

TEST_F(ScanCommandTest, RelativeFoldersAreTakenFromTheWorkingFolder) {
  tree.Write("a", "same");
  tree.Write("b", "same");
  // The tree's path relative to the working folder, up through ".." and down again.
  std::string cwd = env.WorkingFolder();
  std::string relative;
  for (size_t i = 1; i < cwd.size(); ++i)
    if (cwd[i] == '/') relative += "../";
  relative += tree.Root().substr(1) + "./";
  TRun r = Run({"scan", relative});
  EXPECT_NE(r.Out.find(tree.Path("a") + "\n"), std::string::npos) << r.Out << r.Err;
}

TEST_F(ScanCommandTest, MissingFoldersAreWarnedAboutAndSkipped) {
  tree.Write("file", "x");
  TRun r = Run({"scan", tree.Path("missing"), tree.Path("file"), tree.Root()});
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(
      r.Err.find("warning: skipping \"" + tree.Path("missing") + "\": No such file or directory"),
      std::string::npos);
  EXPECT_NE(r.Err.find("warning: skipping \"" + tree.Path("file") + "\": not a folder"),
            std::string::npos);
  TRun none = Run({"scan", tree.Path("missing")});
  EXPECT_EQ(none.Status, 1);
  EXPECT_NE(none.Err.find("Please add at least one folder to scan"), std::string::npos);
}

TEST_F(ScanCommandTest, ExitStatusForUsageHelpAndVersion) {
  TRun bad = Run({"scan", "--similarity", "20", tree.Root()});
  EXPECT_EQ(bad.Status, 2);
  EXPECT_NE(bad.Err.find("Usage:"), std::string::npos);
  EXPECT_EQ(Run({"scan", "--nope", tree.Root()}).Status, 2);
  TRun help = Run({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_TRUE(help.Out.starts_with("Usage:"));
  EXPECT_TRUE(Run({"--version"}).Out.starts_with("quillane-cli "));
}

TEST_F(ScanCommandTest, NamesThatAreNotUtf8ArePrintedAsTheyAre) {
  tree.Write("bad\xFF.txt", "same");
  tree.Write("good.txt", "same");
  TRun r = Run({"scan", tree.Root()});
  EXPECT_NE(r.Out.find(tree.Path("bad\xFF.txt") + "\n"), std::string::npos);
}

TEST_F(ScanCommandTest, ExportsAfterTheScan) {
  tree.Write("a,b.txt", "same");
  tree.Write("c.txt", "same");
  env.Now = 1464093000;
  TRun r = Run({"scan", "--export", tree.Path("out.csv"), tree.Root()});
  EXPECT_EQ(r.Status, 0);
  std::string csv = tree.Read("out.csv");
  EXPECT_TRUE(csv.starts_with(
      "Checked, Line, FileName, Folder, FileSize, DateTime, Similarity, Group\r\n"));
  EXPECT_NE(csv.find(",\"a,b.txt\"," + tree.Root() + ",4,"), std::string::npos) << csv;

  TRun failed = Run({"scan", "--export", tree.Path("no/such/folder/out.csv"), tree.Root()});
  EXPECT_EQ(failed.Status, 1);
  EXPECT_NE(failed.Err.find("cannot write \"" + tree.Path("no/such/folder/out.csv") + "\""),
            std::string::npos);
  EXPECT_FALSE(failed.Out.empty());  // the groups are printed all the same
}

TEST_F(ScanCommandTest, InterruptStopsTheScanAndStillPrints) {
  tree.Write("a", "same");
  tree.Write("b", "same");
  tree.Write("sub/c", "x");
  env.BeforeOpenFolder = [&](const std::string& p) {
    if (p == tree.Path("sub/")) RequestInterrupt();
  };
  TRun r = Run({"scan", "--quiet", tree.Root()});
  EXPECT_EQ(r.Status, 130);
  EXPECT_NE(r.Err.find("Aborted by user."), std::string::npos);
  EXPECT_NE(r.Err.find("duplicate groups found"), std::string::npos);
}

TEST_F(ScanCommandTest, ProjectsSavedByAScanOpenAndConvert) {
  tree.Write("d/a", "same");
  tree.Write("d/b", "same");
  TRun scan = Run({"scan", "--export", tree.Path("r.qwpj"), tree.Path("d")});
  ASSERT_EQ(scan.Status, 0) << scan.Err;
  TRun open =
      Run({"open", tree.Path("r.qwpj"), "--export", tree.Path("r.csv;") + tree.Path("r.xml")});
  EXPECT_EQ(open.Status, 0) << open.Err;
  EXPECT_EQ(open.Out, scan.Out);
  EXPECT_TRUE(tree.Read("r.csv").starts_with("Checked, Line,"));
  EXPECT_TRUE(tree.Read("r.xml").starts_with("<?xml"));
}

TEST_F(ScanCommandTest, AProjectThatCannotBeReadIsNamedWithTheReason) {
  tree.Write("bad.qwpj", "not a project at all");
  TRun r = Run({"open", tree.Path("bad.qwpj")});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("cannot open \"" + tree.Path("bad.qwpj") +
                       "\": the file's length does not match its length prefix"),
            std::string::npos)
      << r.Err;
  TRun missing = Run({"open", tree.Path("none.qwpj")});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("No such file or directory"), std::string::npos);
}

TEST_F(ScanCommandTest, StoredSettingsOnlyWhenAsked) {
  tree.Write("d/a", "one");
  tree.Write("d/b", "two");  // the same size, another content
  TSettingsStore store(env, TSettingsStore::DefaultPath(env));
  ASSERT_EQ(store.WriteRegInteger("Settings", "FindMode", 3), 0);  // "File Size"
  EXPECT_EQ(Run({"scan", tree.Path("d")}).Out, "");
  EXPECT_NE(Run({"scan", "--settings", tree.Path("d")}).Out.find("Group 1: 2 files"),
            std::string::npos);
  // An option given overrides the stored value.
  EXPECT_EQ(Run({"scan", "--settings", "--method", "equal", tree.Path("d")}).Out, "");
}

TEST_F(ScanCommandTest, MarkingFilterAndOrder) {
  tree.Write("a/one.jpg", "1111");
  tree.Write("a/b/two.jpg", "1111");
  tree.Write("a/b/c/three.raw", "1111");
  tree.Write("big/x.log", "22222222");
  tree.Write("big/y.log", "22222222");
  // Marking: the longest path stays; .raw files are never marked.
  TRun r = Run({"scan", "--autocheck", "longer-path", "--keep-ext", ".raw", tree.Path("a")});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "Group 1: 3 files of 4 bytes\n*" + tree.Path("a/one.jpg") + "\n*" +
                       tree.Path("a/b/two.jpg") + "\n" + tree.Path("a/b/c/three.raw") + "\n");
  // The filter leaves the .log files out, or takes only them.
  EXPECT_EQ(Run({"scan", "--filter-ext", ".log", tree.Root()}).Out.find(".log"), std::string::npos);
  TRun only = Run({"scan", "--filter-mode", "include", "--filter-ext", ".log", tree.Root()});
  EXPECT_EQ(only.Out.find(".jpg"), std::string::npos);
  EXPECT_NE(only.Out.find(".log"), std::string::npos);
  // The bigger files first.
  TRun sorted = Run({"scan", "--sort", "size:desc", tree.Root()});
  EXPECT_TRUE(sorted.Out.starts_with("Group 2: 2 files of 8 bytes")) << sorted.Out;
}

TEST_F(ScanCommandTest, ActOnAProject) {
  env.DataHome = tree.Path("data/");
  tree.Write("src/a.txt", "same");
  tree.Write("src/sub/b.txt", "same");
  ASSERT_EQ(
      Run({"scan", "--autocheck", "longer-path", "--export", tree.Path("p.qwpj"), tree.Path("src")})
          .Status,
      0);
  // A dry run shows the plan and touches nothing.
  TRun dry = Run(
      {"act", tree.Path("p.qwpj"), "--action", "move", "--target", tree.Path("t"), "--dry-run"});
  EXPECT_EQ(dry.Status, 0);
  EXPECT_EQ(dry.Out, "move " + tree.Path("src/sub/b.txt") + " -> " + tree.Path("t") +
                         tree.Path("src/sub/b.txt") + "\n");
  EXPECT_EQ(tree.Read("src/sub/b.txt"), "same");
  // Without --yes and without a terminal to ask on, nothing happens.
  TRun refused = Run({"act", tree.Path("p.qwpj"), "--action", "trash"});
  EXPECT_EQ(refused.Status, 2);
  EXPECT_NE(refused.Err.find("standard input is not a terminal"), std::string::npos);
  // On a terminal, a "no" stops it.
  EXPECT_EQ(Run({"act", tree.Path("p.qwpj"), "--action", "trash"}, "n\n").Status, 1);
  EXPECT_EQ(tree.Read("src/sub/b.txt"), "same");
  // Answered yes: done, and the project keeps what is left.
  TRun done = Run({"act", tree.Path("p.qwpj"), "--action", "trash"}, "y\ny\n");
  EXPECT_EQ(done.Status, 0) << done.Err;
  EXPECT_NE(done.Out.find("Operation complete."), std::string::npos);
  EXPECT_EQ(tree.Read("data/Trash/files/b.txt"), "same");
  TRun after = Run({"open", tree.Path("p.qwpj")});
  EXPECT_EQ(after.Out, "Group 1: 1 files of 4 bytes\n" + tree.Path("src/a.txt") + "\n");
  EXPECT_EQ(Run({"act", tree.Path("p.qwpj"), "--action", "trash", "--yes"}).Status,
            1);  // none marked
}

TEST_F(ScanCommandTest, ActFailuresStayMarkedInTheProject) {
  tree.Write("src/a.txt", "same");
  tree.Write("src/sub/b.txt", "same");
  ASSERT_EQ(
      Run({"scan", "--autocheck", "longer-path", "--export", tree.Path("p.qwpj"), tree.Path("src")})
          .Status,
      0);
  tree.Write("t" + tree.Path("src/sub/b.txt"), "in the way");
  TRun r =
      Run({"act", tree.Path("p.qwpj"), "--action", "move", "--target", tree.Path("t"), "--yes"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("Cannot move file: " + tree.Path("src/sub/b.txt")), std::string::npos)
      << r.Out;
  EXPECT_NE(Run({"open", tree.Path("p.qwpj")}).Out.find("*" + tree.Path("src/sub/b.txt")),
            std::string::npos);
  EXPECT_EQ(Run({"act", tree.Path("p.qwpj")}).Status, 2);                      // no action
  EXPECT_EQ(Run({"act", tree.Path("p.qwpj"), "--action", "copy"}).Status, 2);  // no target
}

TEST_F(ScanCommandTest, SizeRulesAreRefusedForEqualFiles) {
  tree.Write("a", "x");
  TRun r = Run({"scan", "--autocheck", "smaller", tree.Root()});
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(
      r.Err.find("The selected auto-check action is not applicable in equal files scan mode."),
      std::string::npos);
  EXPECT_EQ(Run({"scan", "--autocheck", "smaller", "--method", "size", tree.Root()}).Status, 0);
}

}  // namespace
}  // namespace quillane
