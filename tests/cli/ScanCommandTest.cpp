#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/CliTestSupport.h"
#include "persistence/SettingsStore.h"

namespace quillane {
namespace {

using CliRun = test::CliRun;

class ScanCommandTest : public test::CliTest {};

TEST_F(ScanCommandTest, PrintsEachGroupAndASummary) {
  tree_.Write("a.txt", "same");
  tree_.Write("s1/b.txt", "same");
  tree_.Write("s1/s2/c.txt", "same");
  tree_.Write("s1/unique.txt", "other content");
  tree_.Write("x/1.bin", "pair");
  tree_.Write("x/y/2.bin", "pair");
  CliRun r = Run({"scan", "--quiet", tree_.Root()});
  EXPECT_EQ(r.status, 0);
  // Groups in the order their first files were found (breadth first).
  EXPECT_EQ(r.out, "Group 1: 3 files of 4 bytes\n" + tree_.Path("a.txt") + "\n" +
                       tree_.Path("s1/b.txt") + "\n" + tree_.Path("s1/s2/c.txt") + "\n\n" +
                       "Group 2: 2 files of 4 bytes\n" + tree_.Path("x/1.bin") + "\n" +
                       tree_.Path("x/y/2.bin") + "\n");
  EXPECT_NE(r.err.find("2 duplicate groups found, 5 duplicate files (20 bytes); keeping one file "
                       "per group would free 12 bytes."),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Skipped folders: 0 protected, 0 by the filter, 0 unreadable."),
            std::string::npos);
}

// A reference folder is scanned; its files are compared only with files elsewhere, and no rule
// marks them.
TEST_F(ScanCommandTest, AReferenceFolderIsComparedWithOthersAndNeverMarked) {
  tree_.Write("ref/a.txt", "same");
  tree_.Write("ref/old/b.txt", "same");
  tree_.Write("ref/c.txt", "only the reference holds these");
  tree_.Write("ref/d.txt", "only the reference holds these");
  tree_.Write("work/x.txt", "same");
  CliRun r = Run({"scan", "--quiet", "--autocheck", "older", "--reference", tree_.Path("ref"),
                  tree_.Path("work")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Group 1: 3 files of 4 bytes\n*" + tree_.Path("work/x.txt") + "\n" +
                       tree_.Path("ref/a.txt") + "\n" + tree_.Path("ref/old/b.txt") + "\n")
      << r.out;
}

TEST_F(ScanCommandTest, TheHashCacheIsUsedUnlessRefused) {
  tree_.Write("a.txt", "same");
  tree_.Write("b.txt", "same");
  env_.now = env_.Target().NowUtc() + 3600;  // the files have settled: the cache keeps them
  const std::string cache = cache_tree_.Path("quillane/hashes.db");
  CliRun refused = Run({"scan", "--quiet", "--no-cache", tree_.Root()});
  EXPECT_NE(refused.out.find("Group 1: 2 files"), std::string::npos) << refused.out;
  EXPECT_FALSE(std::filesystem::exists(test::NativePath(cache)));
  CliRun used = Run({"scan", "--quiet", tree_.Root()});
  EXPECT_EQ(used.out, refused.out);
  EXPECT_TRUE(std::filesystem::exists(test::NativePath(cache)));
  EXPECT_EQ(used.err.find("warning"), std::string::npos) << used.err;

  // A cache that cannot be made: the scan runs without it and says so once.
  cache_tree_.Remove("quillane");
  cache_tree_.Write("quillane", "a file where the folder should be");
  CliRun without = Run({"scan", "--quiet", tree_.Root()});
  EXPECT_EQ(without.out, refused.out);
  const std::string warning = "quillane-cli: warning: The hash cache";
  size_t at = without.err.find(warning);
  EXPECT_NE(at, std::string::npos) << without.err;
  EXPECT_EQ(without.err.find(warning, at + 1), std::string::npos) << without.err;
}

TEST_F(ScanCommandTest, EmptyFilesOnlyWhenAsked) {
  tree_.Write("e1", "");
  tree_.Write("e2", "");
  EXPECT_EQ(Run({"scan", tree_.Root()}).out, "");
  CliRun r = Run({"scan", "--include-empty", tree_.Root()});
  EXPECT_NE(r.out.find("Group 1: 2 files of 0 bytes"), std::string::npos);
}

TEST_F(ScanCommandTest, FoldersGivenTwiceOrNestedAreScannedOnce) {
  tree_.Write("d/a", "one");
  tree_.Write("d/b", "two");
  CliRun r = Run({"scan", tree_.Path("d"), tree_.Path("d/"), tree_.Root()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");  // no file found twice, so no group
}

TEST_F(ScanCommandTest, RelativeFoldersAreTakenFromTheWorkingFolder) {
  tree_.Write("src/a", "same");
  tree_.Write("src/b", "same");
  tree_.Folder("w/x");
  // The working folder lies in the tree (on Windows a relative path cannot reach another
  // drive); the folder is named from it up through ".." and down again.
  struct WorkingFolder {
    std::filesystem::path before = std::filesystem::current_path();
    ~WorkingFolder() { std::filesystem::current_path(before); }
  } restore;
  std::filesystem::current_path(test::NativePath(tree_.Path("w/x")));
  CliRun r = Run({"scan", "../../src/./"});
  EXPECT_NE(r.out.find(tree_.Path("src/a") + "\n"), std::string::npos) << r.out << r.err;
}

TEST_F(ScanCommandTest, MissingFoldersAreWarnedAboutAndSkipped) {
  tree_.Write("file", "x");
  CliRun r = Run({"scan", tree_.Path("missing"), tree_.Path("file"), tree_.Root()});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(
      r.err.find("warning: skipping \"" + tree_.Path("missing") + "\": No such file or directory"),
      std::string::npos);
  EXPECT_NE(r.err.find("warning: skipping \"" + tree_.Path("file") + "\": not a folder"),
            std::string::npos);
  CliRun none = Run({"scan", tree_.Path("missing")});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("Please add at least one folder to scan"), std::string::npos);
}

TEST_F(ScanCommandTest, ExitStatusForUsageHelpAndVersion) {
  // A usage error is one line and where to look, not the whole text.
  CliRun bad = Run({"scan", "--similarity", "20", tree_.Root()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "quillane-cli: --similarity must be a number from 30 to 100, not \"20\"\n"
            "Try 'quillane-cli scan --help'.\n");
  EXPECT_EQ(Run({"act", "p.qwpj"}).err,
            "quillane-cli: --action is needed\nTry 'quillane-cli act --help'.\n");
  EXPECT_EQ(Run({"frobnicate"}).err,
            "quillane-cli: unknown command \"frobnicate\"\nTry 'quillane-cli --help'.\n");
  CliRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage:"));
  // Each command's own help, by --help or -h anywhere before "--".
  for (const char* command : {"scan", "open", "act"}) {
    for (const char* flag : {"--help", "-h"}) {
      CliRun own = Run({command, "x", flag});
      EXPECT_EQ(own.status, 0);
      EXPECT_TRUE(own.out.starts_with(std::string("Usage: quillane-cli ") + command)) << own.out;
    }
  }
  for (const char* flag : {"--version", "-V"})
    EXPECT_TRUE(Run({flag}).out.starts_with("quillane-cli ")) << flag;
}

TEST_F(ScanCommandTest, ExportsAfterTheScan) {
  tree_.Write("a,b.txt", "same");
  tree_.Write("c.txt", "same");
  env_.now = 1464093000;
  CliRun r = Run({"scan", "--export", tree_.Path("out.csv"), tree_.Root()});
  EXPECT_EQ(r.status, 0);
  std::string csv = tree_.Read("out.csv");
  EXPECT_TRUE(csv.starts_with(
      "Checked, Line, FileName, Folder, FileSize, DateTime, Similarity, Group\r\n"));
  EXPECT_NE(csv.find(",\"a,b.txt\"," + tree_.Root() + ",4,"), std::string::npos) << csv;

  CliRun failed = Run({"scan", "--export", tree_.Path("no/such/folder/out.csv"), tree_.Root()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("cannot write \"" + tree_.Path("no/such/folder/out.csv") + "\""),
            std::string::npos);
  EXPECT_FALSE(failed.out.empty());  // the groups are printed all the same
}

// A script that deletes what the listing names must never get the file the rules keep: with a
// rule, --omit-first leaves out each group's first unmarked file (here the one in a folder the
// rules may not mark), and --marked lists only what is marked, in every form.
TEST_F(ScanCommandTest, ScriptsGetWhatTheRulesMarkNotWhatTheyKeep) {
  tree_.Write("photos/x.jpg", "same");
  tree_.Write("backup/old/x.jpg", "same");
  tree_.Write("photos/y.jpg", "pair");
  tree_.Write("photos/sub/y.jpg", "pair");
  const std::vector<std::string> scan = {"scan",         "--quiet",    "--autocheck", "shorter-path",
                                         "--exclude-from-autocheck", tree_.Path("backup"),
                                         tree_.Path("photos")};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = scan;
    args.insert(args.begin() + 1, more.begin(), more.end());
    return Run(args).out;
  };
  const std::string nul(1, '\0');
  // The first group: x.jpg in photos/ (listed first, marked), the kept one in backup/old/.
  EXPECT_EQ(with({"--print0", "--omit-first"}),
            tree_.Path("photos/x.jpg") + nul + nul + tree_.Path("photos/y.jpg") + nul);
  EXPECT_EQ(with({"--print0", "--marked"}), with({"--print0", "--omit-first"}));
  const std::string json = with({"--json", "--omit-first"});
  EXPECT_EQ(json.find("backup"), std::string::npos) << json;
  EXPECT_EQ(json.find("sub/y.jpg"), std::string::npos) << json;
  const std::string human = with({"--marked"});
  EXPECT_EQ(human.find("backup"), std::string::npos) << human;
  EXPECT_NE(human.find("*" + tree_.Path("photos/x.jpg")), std::string::npos) << human;
  // Without a rule nothing is marked: --omit-first leaves out each group's first file.
  EXPECT_EQ(Run({"scan", "--quiet", "--print0", "--omit-first", tree_.Path("photos")}).out,
            tree_.Path("photos/sub/y.jpg") + nul);
}

// A folder that cannot be listed and a file that cannot be read are named, counted, and make the
// status 1; what could be read is still listed.
TEST_F(ScanCommandTest, WhatCannotBeReadIsNamedAndCounted) {
  tree_.Write("a/one", "same");
  tree_.Write("a/two", "same");
  tree_.Write("a/three", "same");
  tree_.Write("locked/four", "same");
  env_.unlistable_folders = {tree_.Path("locked/")};
  env_.unopenable_files = {tree_.Path("a/three")};
  CliRun r = Run({"scan", "--quiet", "--no-cache", tree_.Root()});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "warning: cannot read the folder \"" + tree_.Path("locked/") + "\": " +
                             ErrorText(EACCES)))
      << r.err;
  EXPECT_TRUE(Has(r.err, "warning: cannot read \"" + tree_.Path("a/three") + "\": " +
                             ErrorText(EACCES)))
      << r.err;
  EXPECT_TRUE(Has(r.err, "Skipped folders: 0 protected, 0 by the filter, 1 unreadable.")) << r.err;
  EXPECT_TRUE(Has(r.err, "Files that could not be read: 1.")) << r.err;
  EXPECT_TRUE(Has(r.out, tree_.Path("a/one"))) << r.out;
}

TEST_F(ScanCommandTest, InterruptStopsTheScanAndStillPrints) {
  tree_.Write("a", "same");
  tree_.Write("b", "same");
  tree_.Write("sub/c", "x");
  env_.before_open_folder = [&](const std::string& p) {
    if (p == tree_.Path("sub/")) RequestInterrupt();
  };
  CliRun r = Run({"scan", "--quiet", tree_.Root()});
  EXPECT_EQ(r.status, 130);
  EXPECT_NE(r.err.find("Aborted by user."), std::string::npos);
  EXPECT_NE(r.err.find("duplicate groups found"), std::string::npos);
}

TEST_F(ScanCommandTest, ProjectsSavedByAScanOpenAndConvert) {
  tree_.Write("d/a", "same");
  tree_.Write("d/b", "same");
  CliRun scan = Run({"scan", "--export", tree_.Path("r.qwpj"), tree_.Path("d")});
  ASSERT_EQ(scan.status, 0) << scan.err;
  CliRun open =
      Run({"open", tree_.Path("r.qwpj"), "--export", tree_.Path("r.csv;") + tree_.Path("r.xml")});
  EXPECT_EQ(open.status, 0) << open.err;
  EXPECT_EQ(open.out, scan.out);
  EXPECT_TRUE(tree_.Read("r.csv").starts_with("Checked, Line,"));
  EXPECT_TRUE(tree_.Read("r.xml").starts_with("<?xml"));
}

TEST_F(ScanCommandTest, AProjectThatCannotBeReadIsNamedWithTheReason) {
  tree_.Write("bad.qwpj", "not a project at all");
  CliRun r = Run({"open", tree_.Path("bad.qwpj")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open \"" + tree_.Path("bad.qwpj") +
                       "\": the file's length does not match its length prefix"),
            std::string::npos)
      << r.err;
  CliRun missing = Run({"open", tree_.Path("none.qwpj")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos);
}

TEST_F(ScanCommandTest, StoredSettingsOnlyWhenAsked) {
  tree_.Write("d/a", "one");
  tree_.Write("d/b", "two");  // the same size, another content
  SettingsStore store(env_, SettingsStore::DefaultPath(env_));
  ASSERT_TRUE(store.WriteInteger("Settings", "FindMode", 3).Ok());  // "File Size"
  EXPECT_EQ(Run({"scan", tree_.Path("d")}).out, "");
  EXPECT_NE(Run({"scan", "--settings", tree_.Path("d")}).out.find("Group 1: 2 files"),
            std::string::npos);
  // An option given overrides the stored value.
  EXPECT_EQ(Run({"scan", "--settings", "--method", "equal", tree_.Path("d")}).out, "");
}

TEST_F(ScanCommandTest, MarkingFilterAndOrder) {
  tree_.Write("a/one.jpg", "1111");
  tree_.Write("a/b/two.jpg", "1111");
  tree_.Write("a/b/c/three.raw", "1111");
  tree_.Write("big/x.log", "22222222");
  tree_.Write("big/y.log", "22222222");
  // Marking: the longest path stays; .raw files are never marked.
  CliRun r = Run({"scan", "--autocheck", "longer-path", "--keep-ext", ".raw", tree_.Path("a")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Group 1: 3 files of 4 bytes\n*" + tree_.Path("a/one.jpg") + "\n*" +
                       tree_.Path("a/b/two.jpg") + "\n" + tree_.Path("a/b/c/three.raw") + "\n");
  // The filter leaves the .log files out, or takes only them.
  EXPECT_EQ(Run({"scan", "--filter-ext", ".log", tree_.Root()}).out.find(".log"),
            std::string::npos);
  CliRun only = Run({"scan", "--filter-mode", "include", "--filter-ext", ".log", tree_.Root()});
  EXPECT_EQ(only.out.find(".jpg"), std::string::npos);
  EXPECT_NE(only.out.find(".log"), std::string::npos);
  // The bigger files first.
  CliRun sorted = Run({"scan", "--sort", "size:desc", tree_.Root()});
  EXPECT_TRUE(sorted.out.starts_with("Group 2: 2 files of 8 bytes")) << sorted.out;
}

TEST_F(ScanCommandTest, SizeRulesAreRefusedForEqualFiles) {
  tree_.Write("a", "x");
  CliRun r = Run({"scan", "--autocheck", "smaller", tree_.Root()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(
      r.err.find("The selected auto-check action is not applicable in equal files scan mode."),
      std::string::npos);
  EXPECT_EQ(Run({"scan", "--autocheck", "smaller", "--method", "size", tree_.Root()}).status, 0);
}

// The listing for people, and the two for scripts (sorted by name: the order does not depend
// on the file system's).
// Mistakes a user makes are named before any work is done.
TEST_F(ScanCommandTest, AnExportThatWouldWriteNothingIsRefusedBeforeTheScan) {
  tree_.Write("a", "same");
  tree_.Write("b", "same");
  CliRun r = Run({"scan", "--export", tree_.Path("out.txt"), tree_.Root()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Has(
      r.err, "--export writes .csv, .xml and .qwpj files, not \"" + tree_.Path("out.txt") + "\""))
      << r.err;
}

TEST_F(ScanCommandTest, AProtectedFolderGivenIsNamedWithTheWayToScanIt) {
  tree_.Write("config/app/a", "same");
  tree_.Write("config/app/b", "same");
  CliRun r = Run({"scan", tree_.Path("config/app")});
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Has(r.err, "warning: skipping \"" + tree_.Path("config/app/") + "\"")) << r.err;
  EXPECT_TRUE(Has(r.err, "(--no-protect scans it)"));
  EXPECT_TRUE(Has(Run({"scan", "--no-protect", tree_.Path("config/app")}).out, "Group 1"));
}

TEST_F(ScanCommandTest, TheLogSaysWhereItIs) {
  tree_.Write("d/a", "x");
  env_.documents = tree_.Path("docs/");
  tree_.Folder("docs");
  CliRun r = Run({"scan", "--log", tree_.Path("d")});
  EXPECT_TRUE(Has(r.err, "Scan log written to \"" + tree_.Path("docs/Quillane_Log.txt") + "\"."))
      << r.err;
  EXPECT_TRUE(tree_.Read("docs/Quillane_Log.txt").find("Retreiving file list...") !=
              std::string::npos);
  env_.documents = tree_.Path("no/such/folder/");
  EXPECT_TRUE(Has(Run({"scan", "--log", tree_.Path("d")}).err, "cannot write the scan log"));
}

}  // namespace
}  // namespace quillane
