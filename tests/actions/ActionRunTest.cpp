#include "actions/ActionRun.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "actions/SingleFile.h"
#include "engine/DFinderThread.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using test::TFaultEnv;
using test::TTempTree;

bool Exists(const std::string& p) {
  return fs::exists(fs::symlink_status(p));
}

class ActionRunTest : public ::testing::Test {
 protected:
  ActionRunTest() : walker(env) {
    env.DataHome = tree.Path("data/");
    tree.Folder("data");
  }
  // Scans the folder "src/" of the tree for identical files and marks them by name: a file
  // whose name starts with "m" is marked.
  void Scan() {
    finder.Folders = {{tree.Path("src/"), 0}};
    TSettings scan(env);
    TDFinderThread worker(finder, scan, walker, env);
    worker.Execute();
    for (const auto& r : finder.Files)
      if (r->Name().starts_with("m")) r->State = 1;
  }
  TActionOutcome Run(int action) {
    settings.PerformAction = static_cast<uint8_t>(action);
    TActionHooks hooks;
    hooks.Log = [&](const std::string& line) { log += line + "\n"; };
    hooks.Done = [&](const TActionStep& step) { done.push_back(DescribeDone(step)); };
    hooks.Confirm = [](const std::string&) { return true; };
    hooks.Stop = [&] { return stopAfter-- == 0; };
    return RunAction(finder, settings, env, hooks);
  }
  std::string Names() {
    std::string out;
    for (const auto& g : finder.Groups) {
      for (const TDImage* r : g->Items)
        out += std::string(r->Name()) + (r->State ? "*" : "") + " ";
      out += "| ";
    }
    return out;
  }
  TTempTree tree;
  TFaultEnv env;
  TSettings settings{env};
  TDFinder finder;
  TFindFile walker;
  std::string log;
  std::vector<std::string> done;
  int stopAfter = -1;
};

TEST_F(ActionRunTest, TrashDeleteMoveCopyAndLink) {
  for (int action : {paRecycle, paDelete, paMove, paCopy, paLink}) {
    tree.Remove("src");
    tree.Write("src/keep.txt", "same");
    tree.Write("src/a/m1.txt", "same");
    tree.Write("src/b/m2.txt", "same");
    finder.Reset(true);
    Scan();
    settings.MoveToFolder = tree.Path("target");
    tree.Folder("target");
    log.clear();
    TActionOutcome o = Run(action);
    EXPECT_TRUE(o.Ran);
    EXPECT_EQ(o.Total, 2u);
    EXPECT_EQ(o.Handled, 2u) << log;
    EXPECT_EQ(o.Failed, 0u);
    EXPECT_TRUE(log.ends_with("Operation complete.\n")) << log;
    EXPECT_EQ(tree.Read("src/keep.txt"), "same");
    switch (action) {
      case paRecycle:
        EXPECT_EQ(tree.Read("data/Trash/files/m1.txt"), "same");
        EXPECT_FALSE(Exists(tree.Path("src/a/m1.txt")));
        break;
      case paDelete:
        EXPECT_FALSE(Exists(tree.Path("src/a/m1.txt")));
        EXPECT_FALSE(Exists(tree.Path("src/b/m2.txt")));
        break;
      case paMove:
        EXPECT_EQ(tree.Read("target" + tree.Path("src/a/m1.txt")), "same");  // the structure kept
        EXPECT_FALSE(Exists(tree.Path("src/a/m1.txt")));
        break;
      case paCopy:
        EXPECT_EQ(tree.Read("target" + tree.Path("src/b/m2.txt")), "same");
        EXPECT_TRUE(Exists(tree.Path("src/b/m2.txt")));
        break;
      default:
        EXPECT_EQ(fs::read_symlink(tree.Path("src/a/m1.txt")), tree.Path("src/keep.txt"));
        EXPECT_EQ(fs::read_symlink(tree.Path("src/b/m2.txt")), tree.Path("src/keep.txt"));
    }
    // Handled files leave the results, except after Copy.
    if (action == paCopy) {
      EXPECT_EQ(finder.Files.size(), 3u);
      EXPECT_EQ(MarkedCount(finder), 2u);
    } else {
      EXPECT_EQ(Names(), "keep.txt | ");
    }
    tree.Remove("target");
  }
}

TEST_F(ActionRunTest, AnExistingTargetIsNeverReplaced) {
  tree.Write("src/keep.txt", "same");
  tree.Write("src/x/m1.txt", "same");
  tree.Write("src/y/m1.txt", "same");
  Scan();
  settings.MoveToFolder = tree.Path("target");
  settings.KeepFolderStructure = false;
  tree.Folder("target");
  TActionOutcome o = Run(paCopy);
  EXPECT_EQ(o.Failed, 0u);
  // Flat, the second file of one name gets a name of its own.
  EXPECT_EQ(tree.Read("target/m1.txt"), "same");
  EXPECT_EQ(tree.Read("target/m1(1).txt"), "same");
  EXPECT_NE(log.find("File m1.txt already exists in target location - renmed to m1(1).txt\n"),
            std::string::npos)
      << log;

  // A file already in the target is never replaced: the move fails and the file stays marked.
  tree.Write("target/m1.txt", "other");
  tree.Write("target/m1(1).txt", "other");
  log.clear();
  o = Run(paMove);
  EXPECT_EQ(o.Failed, 2u);
  for (const char* source : {"src/x/m1.txt", "src/y/m1.txt"}) {
    EXPECT_NE(log.find("Cannot move file: " + tree.Path(source) +
                       " ( Error code: 0x00000011; Message: File exists )"),
              std::string::npos)
        << log;
    EXPECT_EQ(tree.Read(source), "same");
  }
  EXPECT_NE(
      log.find("Some files could not be deleted or moved and will remain checked in the list."),
      std::string::npos);
  EXPECT_EQ(tree.Read("target/m1.txt"), "other");
  EXPECT_EQ(tree.Read("target/m1(1).txt"), "other");
  EXPECT_EQ(MarkedCount(finder), 2u);
}

TEST_F(ActionRunTest, VanishedChangedAndUnwritable) {
  tree.Write("src/keep.txt", "same");
  tree.Write("src/m1.txt", "same");
  tree.Write("src/m2.txt", "same");
  tree.Write("src/m3.txt", "same");
  Scan();
  tree.Remove("src/m1.txt");
  tree.Write("src/m2.txt", "SAME");  // same size; a later write time at most two seconds later
  fs::last_write_time(tree.Path("src/m2.txt"),
                      fs::last_write_time(tree.Path("src/m2.txt")) + std::chrono::hours(1));
  env.Fail = [&](const std::string& op, const std::string& p) {
    return op == "delete" && p == tree.Path("src/m3.txt") ? EACCES : 0;
  };
  TActionOutcome o = Run(paDelete);
  EXPECT_NE(log.find("File not found: " + tree.Path("src/m1.txt") + "\n"), std::string::npos);
  EXPECT_NE(log.find("File changed since the scan: " + tree.Path("src/m2.txt") + "\n"),
            std::string::npos);
  EXPECT_NE(log.find("Cannot delete file: " + tree.Path("src/m3.txt") +
                     " ( Error code: 0x0000000D; Message: Permission denied )"),
            std::string::npos)
      << log;
  EXPECT_EQ(tree.Read("src/m2.txt"), "SAME");  // left alone
  EXPECT_EQ(o.Handled, 1u);                    // the missing one
  // m2 and m3 stay marked; m1 left the results.
  std::string names = Names();
  EXPECT_EQ(names.find("m1.txt"), std::string::npos);
  EXPECT_NE(names.find("m2.txt*"), std::string::npos);
  EXPECT_NE(names.find("m3.txt*"), std::string::npos);
}

TEST_F(ActionRunTest, AVanishedFileLeavesTheResultsAfterCopyToo) {
  tree.Write("src/keep.txt", "same");
  tree.Write("src/m1.txt", "same");
  tree.Write("src/m2.txt", "same");
  Scan();
  tree.Remove("src/m1.txt");
  settings.MoveToFolder = tree.Path("target");
  tree.Folder("target");
  TActionOutcome o = Run(paCopy);
  EXPECT_EQ(o.Handled, 2u) << log;
  EXPECT_TRUE(Exists(tree.Path("target") + tree.Path("src/m2.txt")));
  // The copied file keeps its record and its mark; the missing one is gone from the results
  // and no longer counts as marked.
  EXPECT_EQ(Names(), "keep.txt m2.txt* | ");
  EXPECT_EQ(finder.Files.size(), 2u);
  EXPECT_EQ(MarkedCount(finder), 1u);
}

TEST_F(ActionRunTest, ATargetThatCannotBeWrittenTouchesNothing) {
  tree.Write("src/keep.txt", "same");
  tree.Write("src/m1.txt", "same");
  Scan();
  settings.MoveToFolder = tree.Path("readonly");
  tree.Folder("readonly");
  env.Fail = [&](const std::string& op, const std::string& p) {
    return (op == "rename" || op == "create" || op == "folders") &&
                   p.starts_with(tree.Path("readonly"))
               ? EROFS
               : 0;
  };
  TActionOutcome o = Run(paMove);
  EXPECT_EQ(o.Handled, 0u);
  EXPECT_EQ(tree.Read("src/m1.txt"), "same");
  // A file whose target folder cannot be made is named with the reason (the first folder of the
  // source's path below the target).
  std::string first = tree.Root().substr(1, tree.Root().find('/', 1) - 1);
  EXPECT_NE(
      log.find("Left alone, the target folder " + tree.Path("readonly/") + first +
               " cannot be made ( Error code: 0x0000001E; Message: Read-only file system ): " +
               tree.Path("src/m1.txt")),
      std::string::npos)
      << log;
  EXPECT_NE(Names().find("m1.txt*"), std::string::npos);

  settings.MoveToFolder = tree.Path("missing");
  log.clear();
  o = Run(paCopy);
  EXPECT_FALSE(o.Ran);
  EXPECT_EQ(log, "Target folder " + tree.Path("missing") + " doesn't exist!\n");

  settings.MoveToFolder = tree.Path("readonly");
  env.Fail = nullptr;
  env.Free = 1;
  log.clear();
  o = Run(paCopy);
  EXPECT_FALSE(o.Ran);
  EXPECT_EQ(log, "Not enough free disk space on drive " + tree.Path("readonly") + ": !\n");
  EXPECT_TRUE(fs::is_empty(tree.Path("readonly")));
}

TEST_F(ActionRunTest, StopKeepsTheRestMarked) {
  tree.Write("src/keep.txt", "same");
  for (int i = 1; i <= 5; ++i)
    tree.Write("src/m" + std::to_string(i) + ".txt", "same");
  Scan();
  stopAfter = 2;
  TActionOutcome o = Run(paDelete);
  EXPECT_EQ(o.Handled, 2u);
  EXPECT_EQ(o.Total, 5u);
  EXPECT_EQ(finder.Groups[0]->Count(), 4u);  // the kept file and three still marked
}

TEST_F(ActionRunTest, EmptyFoldersTheRunLeftAreRemoved) {
  tree.Write("src/keep.txt", "same");
  tree.Write("src/x/y/m1.txt", "same");
  tree.Write("src/z/m2.txt", "same");
  tree.Write("src/z/other.txt", "different");
  tree.Folder("src/empty-before");
  Scan();
  finder.Folders.push_back({tree.Path("src/x/y/"), 0});  // a folder-list entry itself stays
  settings.DeleteEmptyFolders = true;
  Run(paDelete);
  EXPECT_TRUE(Exists(tree.Path("src/x/y")));
  EXPECT_TRUE(Exists(tree.Path("src/z")));             // not empty
  EXPECT_TRUE(Exists(tree.Path("src/empty-before")));  // the run did not empty it
  finder.Folders.pop_back();
  tree.Write("src/x/y/m3.txt", "same");
  finder.Reset(true);
  Scan();
  settings.DeleteEmptyFolders = true;
  Run(paDelete);
  EXPECT_FALSE(Exists(tree.Path("src/x")));  // emptied, walking up
  EXPECT_TRUE(Exists(tree.Path("src")));     // the entry itself stays
}

TEST_F(ActionRunTest, LinksPointAtTheFirstUnmarkedFile) {
  tree.Write("src/a/A.txt", "same");
  tree.Write("src/b/mB.txt", "same");
  tree.Write("src/c/mC.txt", "same");
  tree.Write("src/d/D.txt", "same");
  tree.Write("src/e/m1", "other");
  tree.Write("src/f/m2", "other");
  Scan();
  TActionOutcome o = Run(paLink);
  std::string kept =
      std::string(finder.Groups[0]->Items[0]->Name()) == "A.txt" ? "src/a/A.txt" : "src/d/D.txt";
  EXPECT_EQ(fs::read_symlink(tree.Path("src/b/mB.txt")), tree.Path(kept));
  EXPECT_EQ(fs::read_symlink(tree.Path("src/c/mC.txt")), tree.Path(kept));
  EXPECT_NE(log.find("doesn't contain an unchecked file to create symboilc links to."),
            std::string::npos);
  EXPECT_FALSE(fs::is_symlink(tree.Path("src/e/m1")));
  EXPECT_EQ(o.Handled, 2u);
}

TEST_F(ActionRunTest, ChecksBeforeTheRun) {
  tree.Write("src/m1.txt", "same");
  tree.Write("src/m2.txt", "same");
  Scan();
  EXPECT_EQ(MarkedCount(finder), 2u);
  EXPECT_EQ(*WholeGroupWarning(finder),
            "In the following groups all files are marked:\r\n\r\n1\r\n\r\nDo you still want to "
            "continue?");
  EXPECT_FALSE(RecycleAdvice(paRecycle, "Trash").has_value());
  // The platform's own word for the trash.
  EXPECT_TRUE(RecycleAdvice(paDelete, "Trash")->starts_with("We reccomend you to use the Trash"));
  EXPECT_NE(RecycleAdvice(paMove, "Trash")->find("by emptying the trash."), std::string::npos);
  EXPECT_EQ(PerformQuestion(paRecycle, "", "Trash"),
            "Do you want to delete all checked files to the Trash?");
  EXPECT_EQ(
      PerformQuestion(paCopy, "/t/", "Trash"),
      "Do you really want to copy all selected files(s)\r\nfrom all duplicate groups to /t/ ?");
}

TEST_F(ActionRunTest, SingleFileCommands) {
  tree.Write("src/m1.txt", "same");
  tree.Write("src/m2.txt", "same");
  tree.Write("src/n1", "other");
  tree.Write("src/n2", "other");
  Scan();
  TDImage* r = nullptr;
  for (const auto& f : finder.Files)
    if (f->Name() == "m1.txt") r = f.get();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(RenameRecord(env, *r, "", ""), "The new file name must not be empty.");
  EXPECT_EQ(RenameRecord(env, *r, "a/b", ".txt"), "A file name cannot contain \"/\".");
  EXPECT_NE(RenameRecord(env, *r, "m2", ".txt").find("File exists"), std::string::npos);
  EXPECT_EQ(r->Name(), "m1.txt");  // nothing changed
  EXPECT_EQ(tree.Read("src/m2.txt"), "same");
  EXPECT_EQ(RenameRecord(env, *r, "renamed", ".dat"), "");
  EXPECT_EQ(r->FullPath(), tree.Path("src/renamed.dat"));
  EXPECT_TRUE(Exists(tree.Path("src/renamed.dat")));

  RemoveRecords(finder, {r});
  EXPECT_EQ(finder.Files.size(), 3u);
  EXPECT_TRUE(Exists(tree.Path("src/renamed.dat")));  // no file touched
  RemoveGroupsOf(finder, {finder.Files.back().get()});
  EXPECT_EQ(finder.Groups.size(), 1u);
  ASSERT_EQ(finder.Groups.size(), 1u);
  DeleteFromDisk(env, finder, {finder.Groups[0]->Items[0]});
  EXPECT_TRUE(finder.Groups.empty());  // its last record went, and the group with it
  EXPECT_EQ(tree.Read("data/Trash/files/m2.txt"), "same");
}

// A scan of this process knows each file to the nanosecond: an edit that keeps the size and
// puts back the last-write time still shows (its change time moved), for every action.
TEST_F(ActionRunTest, AnEditThatKeepsSizeAndTimeIsNoticed) {
  for (int action : {paRecycle, paDelete, paMove, paLink}) {
    tree.Remove("src");
    tree.Write("src/keep.txt", "same");
    tree.Write("src/m1.txt", "same");
    finder.Reset(true);
    Scan();
    auto time = fs::last_write_time(tree.Path("src/m1.txt"));
    tree.Write("src/m1.txt", "SAME");
    fs::last_write_time(tree.Path("src/m1.txt"), time);
    settings.MoveToFolder = tree.Path("target");
    tree.Folder("target");
    log.clear();
    TActionOutcome o = Run(action);
    EXPECT_EQ(o.Failed, 1u) << action;
    EXPECT_NE(log.find("File changed since the scan: " + tree.Path("src/m1.txt")),
              std::string::npos)
        << log;
    EXPECT_EQ(tree.Read("src/m1.txt"), "SAME");
    EXPECT_NE(Names().find("m1.txt*"), std::string::npos);  // still marked
  }
}

// The run reaches files through the folder links its scan followed and through no other, and
// never empties a folder outside the scanned folders.
TEST_F(ActionRunTest, FilesBehindAFollowedLink) {
  tree.Write("src/keep.txt", "same");
  tree.Write("outside/sub/m1.txt", "same");
  tree.Symlink("src/ext", tree.Path("outside"));
  Scan();
  ASSERT_EQ(finder.FollowedLinks.count(tree.Path("src/ext/")), 1u);
  settings.DeleteEmptyFolders = true;
  TActionOutcome o = Run(paDelete);
  EXPECT_EQ(o.Handled, 1u) << log;
  EXPECT_FALSE(Exists(tree.Path("outside/sub/m1.txt")));
  EXPECT_TRUE(fs::is_directory(tree.Path("outside/sub")));  // outside every scanned folder

  // The same result read back from a project knows no followed link: the file is left alone.
  tree.Write("outside/sub/m1.txt", "same");
  finder.Reset(true);
  Scan();
  finder.FollowedLinks.clear();
  finder.ScannedRoots.clear();
  log.clear();
  o = Run(paDelete);
  EXPECT_EQ(o.Failed, 1u);
  EXPECT_NE(log.find("a folder on its path is a symbolic link the scan did not follow: " +
                     tree.Path("src/ext/sub/m1.txt")),
            std::string::npos)
      << log;
  EXPECT_TRUE(Exists(tree.Path("outside/sub/m1.txt")));
}

// Every action works on files deeper than the system's path limit.
TEST_F(ActionRunTest, PathsBeyondTheSystemLimit) {
  for (int action : {paRecycle, paDelete, paMove, paCopy, paLink}) {
    tree.Remove("src");
    tree.Remove("target");
    tree.Write("src/keep.bin", "deep content");
    std::string deep = tree.DeepFile("src/deep", 20, 250, "deep content");
    ASSERT_GT(deep.size(), 4096u);
    finder.Reset(true);
    Scan();
    for (const auto& r : finder.Files)
      r->State = r->FullPath() == deep ? 1 : 0;
    settings.MoveToFolder = tree.Path("target");
    settings.KeepFolderStructure = false;
    tree.Folder("target");
    log.clear();
    TActionOutcome o = Run(action);
    EXPECT_EQ(o.Handled, 1u) << action << log;
    if (action == paMove || action == paCopy) {
      EXPECT_EQ(tree.Read("target/deep.bin"), "deep content");
    } else if (action == paRecycle) {
      EXPECT_EQ(tree.Read("data/Trash/files/deep.bin"), "deep content");
      tree.Remove("data/Trash");
    }
  }
}

// Files are reported in the plan's order, whichever worker finished them.
TEST_F(ActionRunTest, FilesAreReportedInThePlansOrder) {
  tree.Write("src/keep.txt", "same");
  for (int i = 1; i <= 40; ++i)
    tree.Write("src/m" + std::to_string(i) + ".txt", "same");
  Scan();
  TActionPlan plan = PlanAction(finder, settings);
  std::vector<std::string> expected;
  for (const TActionStep& step : plan.Steps) {
    TActionStep as = step;
    as.Kind = TStepKind::Delete;
    expected.push_back(DescribeDone(as));
  }
  Run(paDelete);
  EXPECT_EQ(done, expected);
}

// Of a group whose kept file is gone, nothing is deleted; a group the user marked entirely is
// acted on (the user was asked).
TEST_F(ActionRunTest, AGroupMustStillKeepAFile) {
  tree.Write("src/keep.txt", "same");
  tree.Write("src/m1.txt", "same");
  tree.Write("src/x/n.txt", "other");
  tree.Write("src/x/o.txt", "other");
  Scan();
  for (const auto& r : finder.Files)
    if (r->Name().starts_with("n") || r->Name().starts_with("o")) r->State = 2;
  tree.Remove("src/keep.txt");
  TActionOutcome o = Run(paDelete);
  EXPECT_EQ(o.Handled, 2u);
  EXPECT_EQ(o.Failed, 1u);
  EXPECT_EQ(tree.Read("src/m1.txt"), "same");
  EXPECT_NE(log.find("has no unchanged file left to keep: " + tree.Path("src/m1.txt")),
            std::string::npos)
      << log;
  EXPECT_FALSE(Exists(tree.Path("src/x/n.txt")));
}

}  // namespace
}  // namespace quillane
