#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/CliTestSupport.h"
#include "persistence/SettingsStore.h"

namespace quillane {
namespace {

using TRun = test::TCliRun;

class ScanCommandTest : public test::TCliTest {};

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
  EXPECT_NE(r.Err.find("2 duplicate groups found, 5 duplicate files (20 bytes); keeping one file "
                       "per group would free 12 bytes."),
            std::string::npos)
      << r.Err;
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
  // A usage error is one line and where to look, not the whole text.
  TRun bad = Run({"scan", "--similarity", "20", tree.Root()});
  EXPECT_EQ(bad.Status, 2);
  EXPECT_EQ(bad.Err,
            "quillane-cli: --similarity must be a number from 30 to 100, not \"20\"\n"
            "Try 'quillane-cli scan --help'.\n");
  EXPECT_EQ(Run({"act", "p.qwpj"}).Err,
            "quillane-cli: --action is needed\nTry 'quillane-cli act --help'.\n");
  EXPECT_EQ(Run({"frobnicate"}).Err,
            "quillane-cli: unknown command \"frobnicate\"\nTry 'quillane-cli --help'.\n");
  TRun help = Run({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_TRUE(help.Out.starts_with("Usage:"));
  // Each command's own help, by --help or -h anywhere before "--".
  for (const char* command : {"scan", "open", "act"}) {
    for (const char* flag : {"--help", "-h"}) {
      TRun own = Run({command, "x", flag});
      EXPECT_EQ(own.Status, 0);
      EXPECT_TRUE(own.Out.starts_with(std::string("Usage: quillane-cli ") + command)) << own.Out;
    }
  }
  for (const char* flag : {"--version", "-V"})
    EXPECT_TRUE(Run({flag}).Out.starts_with("quillane-cli ")) << flag;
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

TEST_F(ScanCommandTest, SizeRulesAreRefusedForEqualFiles) {
  tree.Write("a", "x");
  TRun r = Run({"scan", "--autocheck", "smaller", tree.Root()});
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(
      r.Err.find("The selected auto-check action is not applicable in equal files scan mode."),
      std::string::npos);
  EXPECT_EQ(Run({"scan", "--autocheck", "smaller", "--method", "size", tree.Root()}).Status, 0);
}

// The listing for people, and the two for scripts (sorted by name: the order does not depend
// on the file system's).
TEST_F(ScanCommandTest, ListingsForPeopleAndForScripts) {
  tree.WriteSized("big/a.bin", 1536, 1);
  tree.WriteSized("big/b.bin", 1536, 1);
  tree.Write("odd/line\nbreak.txt", "same");
  tree.Write("odd/tab\there\\.txt", "same");
  tree.Write("odd/bad\xFF.txt", "same");
  const std::string nul(1, '\0');
  TRun human = Run({"scan", "--sort", "name", "--autocheck", "longer-name", tree.Root()});
  // Group numbers follow the walk's order.
  for (const char* number : {"Group 1:", "Group 2:"})
    human.Out.replace(human.Out.find(number), 8, "Group:");
  EXPECT_EQ(human.Out, "Group: 2 files of 1.50 KB\n*" + tree.Path("big/a.bin") + "\n" +
                           tree.Path("big/b.bin") + "\n\nGroup: 3 files of 4 bytes\n" +
                           tree.Path("odd/bad\xFF.txt") + "\n*" +
                           tree.Path("odd/line\\nbreak.txt") + "\n*" +
                           tree.Path("odd/tab\\there\\\\.txt") + "\n")
      << human.Out;
  EXPECT_TRUE(Has(human.Err, "keeping one file per group would free 1.50 KB."));  // 1536 + 2 * 4

  TRun print0 = Run({"scan", "--sort", "name", "--print0", "--omit-first", tree.Root()});
  EXPECT_EQ(print0.Out, tree.Path("big/b.bin") + nul + nul + tree.Path("odd/line\nbreak.txt") +
                            nul + tree.Path("odd/tab\there\\.txt") + nul);

  TRun json =
      Run({"scan", "--sort", "name", "--json", "--autocheck", "longer-name", tree.Path("odd")});
  auto file = [&](const std::string& path, bool marked) {
    return "{\"path\":\"" + tree.Path(path) + "\",\"size\":4,\"marked\":" +
           (marked ? "true,\"mark\":\"rule\"" : "false,\"mark\":\"none\"") + ",\"similarity\":1}";
  };
  EXPECT_EQ(json.Out, "{\"groups\":[\n{\"group\":1,\"files\":[" +
                          file("odd/bad\\udcff.txt", false) + "," +
                          file("odd/line\\nbreak.txt", true) + "," +
                          file("odd/tab\\there\\\\.txt", true) + "]}\n]}\n")
      << json.Out;
  EXPECT_EQ(Run({"scan", "--json", "--print0", tree.Root()}).Status, 2);
}

// Mistakes a user makes are named before any work is done.
TEST_F(ScanCommandTest, AnExportThatWouldWriteNothingIsRefusedBeforeTheScan) {
  tree.Write("a", "same");
  tree.Write("b", "same");
  TRun r = Run({"scan", "--export", tree.Path("out.txt"), tree.Root()});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out, "");
  EXPECT_TRUE(Has(
      r.Err, "--export writes .csv, .xml and .qwpj files, not \"" + tree.Path("out.txt") + "\""))
      << r.Err;
}

TEST_F(ScanCommandTest, AProtectedFolderGivenIsNamedWithTheWayToScanIt) {
  tree.Write("config/app/a", "same");
  tree.Write("config/app/b", "same");
  TRun r = Run({"scan", tree.Path("config/app")});
  EXPECT_EQ(r.Out, "");
  EXPECT_TRUE(Has(r.Err, "warning: skipping \"" + tree.Path("config/app/") + "\"")) << r.Err;
  EXPECT_TRUE(Has(r.Err, "(--no-protect scans it)"));
  EXPECT_TRUE(Has(Run({"scan", "--no-protect", tree.Path("config/app")}).Out, "Group 1"));
}

TEST_F(ScanCommandTest, TheLogSaysWhereItIs) {
  tree.Write("d/a", "x");
  env.Documents = tree.Path("docs/");
  tree.Folder("docs");
  TRun r = Run({"scan", "--log", tree.Path("d")});
  EXPECT_TRUE(Has(r.Err, "Scan log written to \"" + tree.Path("docs/Quillane_Log.txt") + "\"."))
      << r.Err;
  EXPECT_TRUE(tree.Read("docs/Quillane_Log.txt").find("Retreiving file list...") !=
              std::string::npos);
  env.Documents = tree.Path("no/such/folder/");
  EXPECT_TRUE(Has(Run({"scan", "--log", tree.Path("d")}).Err, "cannot write the scan log"));
}

}  // namespace
}  // namespace quillane
