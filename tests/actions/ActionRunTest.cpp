#include "actions/ActionRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "actions/ActionChecks.h"
#include "actions/SingleFile.h"
#include "engine/ScanWorker.h"
#include "platform/PathStyle.h"
#include "support/FaultEnv.h"
#include "support/SystemTexts.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using test::ErrorPart;
using test::FaultEnv;
using test::TempTree;
using test::Unrooted;

bool Exists(const std::string& p) {
  return fs::exists(fs::symlink_status(p));
}

std::vector<std::string> Repeated(const std::string& text, size_t times) {
  return std::vector<std::string>(times, text);
}

class ActionRunTest : public ::testing::Test {
 protected:
  ActionRunTest() : walker_(env_) {
    env_.data_home = tree_.Path("data/");
    tree_.Folder("data");
  }
  // Scans the folder "src/" of the tree for identical files and marks them by name: a file
  // whose name starts with "m" is marked.
  void Scan() {
    results_.folders = {{tree_.Path("src/"), {}}};
    ScanOptions scan;
    ScanWorker worker(results_, scan, walker_, env_);
    worker.Execute();
    for (const auto& r : results_.files)
      if (r->Name().starts_with("m")) r->mark = Mark::ByRule;
  }
  ActionOutcome Run(ActionKind action) {
    options_.action = action;
    ActionHooks hooks;
    hooks.log = [&](const std::string& line) { log_ += line + "\n"; };
    hooks.done = [&](const ActionStep& step) { done_.push_back(DescribeDone(step)); };
    hooks.stop = [&] { return stop_after_-- == 0; };
    return RunAction(results_, options_, ScanOptions(), env_, hooks);
  }
  std::string Names() {
    std::string out;
    for (const auto& g : results_.groups) {
      for (const FileRecord* r : g->items)
        out += std::string(r->Name()) + (r->Marked() ? "*" : "") + " ";
      out += "| ";
    }
    return out;
  }
  TempTree tree_;
  FaultEnv env_;
  ActionOptions options_;
  ScanResult results_;
  FolderWalker walker_;
  std::string log_;
  std::vector<std::string> done_;
  int stop_after_ = -1;
};

TEST_F(ActionRunTest, TrashDeleteMoveCopyAndLink) {
  for (ActionKind action : {ActionKind::Trash, ActionKind::Delete, ActionKind::Move,
                            ActionKind::Copy, ActionKind::Link}) {
    if (action == ActionKind::Link && !test::SymlinksWork()) continue;
    tree_.Remove("src");
    tree_.Write("src/keep.txt", "same");
    tree_.Write("src/a/m1.txt", "same");
    tree_.Write("src/b/m2.txt", "same");
    results_.Reset(true);
    Scan();
    options_.target_folder = tree_.Path("target");
    tree_.Folder("target");
    log_.clear();
    ActionOutcome o = Run(action);
    EXPECT_TRUE(o.ran);
    EXPECT_EQ(o.total, 2u);
    EXPECT_EQ(o.handled, 2u) << log_;
    EXPECT_EQ(o.failed, 0u);
    EXPECT_TRUE(log_.ends_with("Operation complete.\n")) << log_;
    EXPECT_EQ(tree_.Read("src/keep.txt"), "same");
    switch (action) {
      case ActionKind::Trash:
        EXPECT_EQ(test::TrashContents(tree_.Path("data/Trash/")), Repeated("same", 2));
        EXPECT_FALSE(Exists(tree_.Path("src/a/m1.txt")));
        break;
      case ActionKind::Delete:
        EXPECT_FALSE(Exists(tree_.Path("src/a/m1.txt")));
        EXPECT_FALSE(Exists(tree_.Path("src/b/m2.txt")));
        break;
      case ActionKind::Move:
        EXPECT_EQ(tree_.Read("target" + Unrooted(tree_.Path("src/a/m1.txt"))),
                  "same");  // the structure kept
        EXPECT_FALSE(Exists(tree_.Path("src/a/m1.txt")));
        break;
      case ActionKind::Copy:
        EXPECT_EQ(tree_.Read("target" + Unrooted(tree_.Path("src/b/m2.txt"))), "same");
        EXPECT_TRUE(Exists(tree_.Path("src/b/m2.txt")));
        break;
      default:
        EXPECT_EQ(fs::read_symlink(tree_.Path("src/a/m1.txt")), tree_.Path("src/keep.txt"));
        EXPECT_EQ(fs::read_symlink(tree_.Path("src/b/m2.txt")), tree_.Path("src/keep.txt"));
    }
    // Handled files leave the results, except after Copy.
    if (action == ActionKind::Copy) {
      EXPECT_EQ(results_.files.size(), 3u);
      EXPECT_EQ(MarkedCount(results_), 2u);
    } else {
      EXPECT_EQ(Names(), "keep.txt | ");
    }
    tree_.Remove("target");
  }
}

TEST_F(ActionRunTest, AnExistingTargetIsNeverReplaced) {
  tree_.Write("src/keep.txt", "same");
  tree_.Write("src/x/m1.txt", "same");
  tree_.Write("src/y/m1.txt", "same");
  Scan();
  options_.target_folder = tree_.Path("target");
  options_.keep_folder_structure = false;
  tree_.Folder("target");
  ActionOutcome o = Run(ActionKind::Copy);
  EXPECT_EQ(o.failed, 0u);
  // Flat, the second file of one name gets a name of its own.
  EXPECT_EQ(tree_.Read("target/m1.txt"), "same");
  EXPECT_EQ(tree_.Read("target/m1(1).txt"), "same");
  EXPECT_NE(log_.find("File m1.txt already exists in target location - renmed to m1(1).txt\n"),
            std::string::npos)
      << log_;

  // A file already in the target is never replaced: the move fails and the file stays marked.
  tree_.Write("target/m1.txt", "other");
  tree_.Write("target/m1(1).txt", "other");
  log_.clear();
  o = Run(ActionKind::Move);
  EXPECT_EQ(o.failed, 2u);
  for (const char* source : {"src/x/m1.txt", "src/y/m1.txt"}) {
    EXPECT_NE(log_.find("Cannot move file: " + tree_.Path(source) + ErrorPart(EEXIST)),
              std::string::npos)
        << log_;
    EXPECT_EQ(tree_.Read(source), "same");
  }
  EXPECT_NE(
      log_.find("Some files could not be deleted or moved and will remain checked in the list."),
      std::string::npos);
  EXPECT_EQ(tree_.Read("target/m1.txt"), "other");
  EXPECT_EQ(tree_.Read("target/m1(1).txt"), "other");
  EXPECT_EQ(MarkedCount(results_), 2u);
}

TEST_F(ActionRunTest, VanishedChangedAndUnwritable) {
  tree_.Write("src/keep.txt", "same");
  tree_.Write("src/m1.txt", "same");
  tree_.Write("src/m2.txt", "same");
  tree_.Write("src/m3.txt", "same");
  Scan();
  tree_.Remove("src/m1.txt");
  tree_.Write("src/m2.txt", "SAME");  // same size; a later write time at most two seconds later
  fs::last_write_time(tree_.Path("src/m2.txt"),
                      fs::last_write_time(tree_.Path("src/m2.txt")) + std::chrono::hours(1));
  // Its removal fails (under the temporary name it is given first).
  env_.fail = [&](const std::string& op, const std::string& p) {
    return op == "delete" && p.find("m3.txt") != std::string::npos ? EACCES : 0;
  };
  ActionOutcome o = Run(ActionKind::Delete);
  EXPECT_EQ(tree_.Read("src/m3.txt"), "same");  // back under its name
  EXPECT_NE(log_.find("File not found: " + tree_.Path("src/m1.txt") + "\n"), std::string::npos);
  EXPECT_NE(log_.find("File changed since the scan: " + tree_.Path("src/m2.txt") + "\n"),
            std::string::npos);
  EXPECT_NE(log_.find("Cannot delete file: " + tree_.Path("src/m3.txt") + ErrorPart(EACCES)),
            std::string::npos)
      << log_;
  EXPECT_EQ(tree_.Read("src/m2.txt"), "SAME");  // left alone
  EXPECT_EQ(o.handled, 1u);                     // the missing one
  // m2 and m3 stay marked; m1 left the results.
  std::string names = Names();
  EXPECT_EQ(names.find("m1.txt"), std::string::npos);
  EXPECT_NE(names.find("m2.txt*"), std::string::npos);
  EXPECT_NE(names.find("m3.txt*"), std::string::npos);
}

// Hard links: the marked names come to hold the kept file, which a second run then finds one
// file with them and passes over without a word.
TEST_F(ActionRunTest, HardLinksJoinTheMarkedNamesToTheKeptFile) {
  tree_.Write("src/keep.txt", "same");
  tree_.Write("src/a/m1.txt", "same");
  tree_.Write("src/b/m2.txt", "same");
  Scan();
  ActionOutcome o = Run(ActionKind::HardLink);
  EXPECT_EQ(o.handled, 2u) << log_;
  EXPECT_EQ(o.failed, 0u);
  EXPECT_EQ(o.shared_bytes, 8);
  for (const char* name : {"src/a/m1.txt", "src/b/m2.txt"}) {
    EXPECT_TRUE(fs::equivalent(tree_.Path(name), tree_.Path("src/keep.txt"))) << name;
    EXPECT_EQ(tree_.Read(name), "same");
  }
  EXPECT_NE(log_.find("Shared 8 bytes (8 bytes) with the kept files"), std::string::npos) << log_;
  EXPECT_EQ(Names(), "keep.txt | ");  // the linked names left the results
  // The kept file's record knows the file as the links left it: a later action still finds it
  // the file the scan saw.
  FileInfo now;
  ASSERT_EQ(env_.Stat(tree_.Path("src/keep.txt"), false, now), 0);
  EXPECT_TRUE(ActionChecks::Unchanged(*results_.groups.front()->items.front(), now));
}

// Whatever stops a hard link, the marked file is back under its name with its own content and
// identity and stays marked; only a failure that left a link in its name keeps it aside, and
// says where.
TEST_F(ActionRunTest, AHardLinkThatFailsLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    const char* operation;
    int error;
    std::string line;
  };
  const Case cases[] = {
      {"the link limit", "hardlink", EMLINK,
       "Left alone, " + tree_.Path("src/keep.txt") +
           " has as many hard links as its file system allows: " + tree_.Path("src/m1.txt")},
      {"two mounts", "hardlink", EXDEV, " lie on different mounts, which no hard link joins."},
      {"a failed link", "hardlink", EIO,
       "Cannot create hard links file: " + tree_.Path("src/m1.txt")},
      {"the kept file rewritten meanwhile", "rewrite", 0,
       "File changed while it was being handled: " + tree_.Path("src/m1.txt")},
      {"the set-aside name not removed", "delete", EACCES,
       "(the file is kept as " + tree_.Path("src/.m1.txt.aside-0") + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree_.Remove("src");
    tree_.Write("src/keep.txt", "same");
    tree_.Write("src/m1.txt", "same");
    results_.Reset(true);
    Scan();
    env_.fail = [&](const std::string& op, const std::string& p) {
      if (std::string(c.operation) == "rewrite" && op == "hardlink") {
        tree_.Write("src/keep.txt", "SAME");  // same size, another content
        return 0;
      }
      return op == c.operation && p.find("m1.txt") != std::string::npos ? c.error : 0;
    };
    log_.clear();
    ActionOutcome o = Run(ActionKind::HardLink);
    env_.fail = nullptr;
    EXPECT_EQ(o.failed, 1u) << log_;
    EXPECT_NE(log_.find(c.line), std::string::npos) << log_;
    if (std::string(c.operation) == "delete") {
      // The link holds the name; the marked file's own bytes wait aside.
      EXPECT_EQ(tree_.Read("src/.m1.txt.aside-0"), "same");
      EXPECT_TRUE(fs::equivalent(tree_.Path("src/m1.txt"), tree_.Path("src/keep.txt")));
      continue;
    }
    EXPECT_EQ(tree_.Read("src/m1.txt"), "same");
    EXPECT_FALSE(fs::equivalent(tree_.Path("src/m1.txt"), tree_.Path("src/keep.txt")));
    EXPECT_EQ(fs::hard_link_count(tree_.Path("src/m1.txt")), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(tree_.Path("src")), fs::directory_iterator()),
              2);  // nothing left aside
    EXPECT_NE(Names().find("m1.txt*"), std::string::npos);
  }
}

// Only files of one content are joined: groups of alike files are left alone.
TEST_F(ActionRunTest, OnlyIdenticalFilesAreJoined) {
  tree_.Write("src/keep.txt", "same");
  tree_.Write("src/m1.txt", "same");
  Scan();
  ScanOptions similar;
  similar.method = CompareMethod::SimilarContent;
  results_.groups.front()->items.back()->similarity = 0.97f;
  options_.action = ActionKind::HardLink;
  ActionPlan plan = PlanAction(results_, options_, similar);
  ASSERT_EQ(plan.steps.size(), 1u);
  EXPECT_EQ(plan.steps[0].kind, StepKind::Skip);
  EXPECT_EQ(SkipLogLine(plan.steps[0]),
            "Left alone, the files of group 1 are alike, not identical, and cannot share one "
            "content: " +
                tree_.Path("src/m1.txt"));
}

TEST_F(ActionRunTest, AVanishedFileLeavesTheResultsAfterCopyToo) {
  tree_.Write("src/keep.txt", "same");
  tree_.Write("src/m1.txt", "same");
  tree_.Write("src/m2.txt", "same");
  Scan();
  tree_.Remove("src/m1.txt");
  options_.target_folder = tree_.Path("target");
  tree_.Folder("target");
  ActionOutcome o = Run(ActionKind::Copy);
  EXPECT_EQ(o.handled, 2u) << log_;
  EXPECT_TRUE(Exists(tree_.Path("target") + Unrooted(tree_.Path("src/m2.txt"))));
  // The copied file keeps its record and its mark; the missing one is gone from the results
  // and no longer counts as marked.
  EXPECT_EQ(Names(), "keep.txt m2.txt* | ");
  EXPECT_EQ(results_.files.size(), 2u);
  EXPECT_EQ(MarkedCount(results_), 1u);
}

TEST_F(ActionRunTest, ATargetThatCannotBeWrittenTouchesNothing) {
  tree_.Write("src/keep.txt", "same");
  tree_.Write("src/m1.txt", "same");
  Scan();
  options_.target_folder = tree_.Path("readonly");
  tree_.Folder("readonly");
  env_.fail = [&](const std::string& op, const std::string& p) {
    return (op == "rename" || op == "create" || op == "folders") &&
                   p.starts_with(tree_.Path("readonly"))
               ? EROFS
               : 0;
  };
  ActionOutcome o = Run(ActionKind::Move);
  EXPECT_EQ(o.handled, 0u);
  EXPECT_EQ(tree_.Read("src/m1.txt"), "same");
  // A file whose target folder cannot be made is named with the reason (the first folder of the
  // source's path below the target).
  const std::string below_root = Unrooted(tree_.Root());
  size_t end = 1;
  while (!NativePathStyle().IsSeparator(below_root[end]))
    ++end;
  const std::string first = below_root.substr(1, end - 1);
  EXPECT_NE(log_.find("Left alone, the target folder " + tree_.Path("readonly/") + first +
                      " cannot be made" + ErrorPart(EROFS) + ": " + tree_.Path("src/m1.txt")),
            std::string::npos)
      << log_;
  EXPECT_NE(Names().find("m1.txt*"), std::string::npos);

  options_.target_folder = tree_.Path("missing");
  log_.clear();
  o = Run(ActionKind::Copy);
  EXPECT_FALSE(o.ran);
  EXPECT_EQ(log_, "Target folder " + tree_.Path("missing") + " doesn't exist!\n");

  options_.target_folder = tree_.Path("readonly");
  env_.fail = nullptr;
  env_.free = 1;
  log_.clear();
  o = Run(ActionKind::Copy);
  EXPECT_FALSE(o.ran);
  const std::string drive = NativePathStyle().GetKind() == PathStyle::Kind::Windows
                                ? tree_.Root().substr(0, 1)
                                : tree_.Path("readonly");
  EXPECT_EQ(log_, "Not enough free disk space on drive " + drive + ": !\n");
  EXPECT_TRUE(fs::is_empty(tree_.Path("readonly")));
}

TEST_F(ActionRunTest, StopKeepsTheRestMarked) {
  tree_.Write("src/keep.txt", "same");
  for (int i = 1; i <= 5; ++i)
    tree_.Write("src/m" + std::to_string(i) + ".txt", "same");
  Scan();
  stop_after_ = 2;
  ActionOutcome o = Run(ActionKind::Delete);
  EXPECT_EQ(o.handled, 2u);
  EXPECT_EQ(o.total, 5u);
  EXPECT_EQ(results_.groups[0]->Count(), 4u);  // the kept file and three still marked
}

TEST_F(ActionRunTest, EmptyFoldersTheRunLeftAreRemoved) {
  tree_.Write("src/keep.txt", "same");
  tree_.Write("src/x/y/m1.txt", "same");
  tree_.Write("src/z/m2.txt", "same");
  tree_.Write("src/z/other.txt", "different");
  tree_.Folder("src/empty-before");
  Scan();
  results_.folders.push_back({tree_.Path("src/x/y/"), {}});  // a folder-list entry itself stays
  options_.delete_empty_folders = true;
  Run(ActionKind::Delete);
  EXPECT_TRUE(Exists(tree_.Path("src/x/y")));
  EXPECT_TRUE(Exists(tree_.Path("src/z")));             // not empty
  EXPECT_TRUE(Exists(tree_.Path("src/empty-before")));  // the run did not empty it
  results_.folders.pop_back();
  tree_.Write("src/x/y/m3.txt", "same");
  results_.Reset(true);
  Scan();
  options_.delete_empty_folders = true;
  Run(ActionKind::Delete);
  EXPECT_FALSE(Exists(tree_.Path("src/x")));  // emptied, walking up
  EXPECT_TRUE(Exists(tree_.Path("src")));     // the entry itself stays
}

TEST_F(ActionRunTest, LinksPointAtTheFirstUnmarkedFile) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("src/a/A.txt", "same");
  tree_.Write("src/b/mB.txt", "same");
  tree_.Write("src/c/mC.txt", "same");
  tree_.Write("src/d/D.txt", "same");
  tree_.Write("src/e/m1", "other");
  tree_.Write("src/f/m2", "other");
  Scan();
  ActionOutcome o = Run(ActionKind::Link);
  std::string kept =
      std::string(results_.groups[0]->items[0]->Name()) == "A.txt" ? "src/a/A.txt" : "src/d/D.txt";
  EXPECT_EQ(fs::read_symlink(tree_.Path("src/b/mB.txt")), tree_.Path(kept));
  EXPECT_EQ(fs::read_symlink(tree_.Path("src/c/mC.txt")), tree_.Path(kept));
  EXPECT_NE(log_.find("doesn't contain an unchecked file to create symboilc links to."),
            std::string::npos);
  EXPECT_FALSE(fs::is_symlink(tree_.Path("src/e/m1")));
  EXPECT_EQ(o.handled, 2u);
}

TEST_F(ActionRunTest, ChecksBeforeTheRun) {
  tree_.Write("src/m1.txt", "same");
  tree_.Write("src/m2.txt", "same");
  Scan();
  EXPECT_EQ(MarkedCount(results_), 2u);
  EXPECT_EQ(*WholeGroupWarning(results_),
            "In the following groups all files are marked:\r\n\r\n1\r\n\r\nDo you still want to "
            "continue?");
  EXPECT_FALSE(RecycleAdvice(ActionKind::Trash, "Trash").has_value());
  // The platform's own word for the trash.
  EXPECT_TRUE(
      RecycleAdvice(ActionKind::Delete, "Trash")->starts_with("We reccomend you to use the Trash"));
  EXPECT_NE(RecycleAdvice(ActionKind::Move, "Trash")->find("by emptying the trash."),
            std::string::npos);
  EXPECT_EQ(PerformQuestion(ActionKind::Trash, "", "Trash"),
            "Do you want to delete all checked files to the Trash?");
  EXPECT_EQ(
      PerformQuestion(ActionKind::Copy, "/t/", "Trash"),
      "Do you really want to copy all selected files(s)\r\nfrom all duplicate groups to /t/ ?");
}

TEST_F(ActionRunTest, SingleFileCommands) {
  tree_.Write("src/m1.txt", "same");
  tree_.Write("src/m2.txt", "same");
  tree_.Write("src/n1", "other");
  tree_.Write("src/n2", "other");
  Scan();
  FileRecord* r = nullptr;
  for (const auto& f : results_.files)
    if (f->Name() == "m1.txt") r = f.get();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(RenameRecord(env_, *r, "", "").Message(), "The new file name must not be empty.");
  EXPECT_EQ(RenameRecord(env_, *r, "a/b", ".txt").Message(),
            NativePathStyle().GetKind() == PathStyle::Kind::Windows
                ? "A file name cannot contain \"\\\" or \"/\"."
                : "A file name cannot contain \"/\".");
  EXPECT_NE(RenameRecord(env_, *r, "m2", ".txt").Message().find(ErrorText(EEXIST)),
            std::string::npos);
  EXPECT_EQ(r->Name(), "m1.txt");  // nothing changed
  EXPECT_EQ(tree_.Read("src/m2.txt"), "same");
  EXPECT_TRUE(RenameRecord(env_, *r, "renamed", ".dat").Ok());
  EXPECT_EQ(r->FullPath(), tree_.Path("src/renamed.dat"));
  EXPECT_TRUE(Exists(tree_.Path("src/renamed.dat")));

  RemoveRecords(results_, {r});
  EXPECT_EQ(results_.files.size(), 3u);
  EXPECT_TRUE(Exists(tree_.Path("src/renamed.dat")));  // no file touched
  RemoveGroupsOf(results_, {results_.files.back().get()});
  EXPECT_EQ(results_.groups.size(), 1u);
  ASSERT_EQ(results_.groups.size(), 1u);
  DeleteFromDisk(env_, results_, {results_.groups[0]->items[0]});
  EXPECT_TRUE(results_.groups.empty());  // its last record went, and the group with it
  EXPECT_EQ(test::TrashContents(tree_.Path("data/Trash/")), std::vector<std::string>{"same"});
}

// A scan of this process knows each file to the nanosecond: an edit that keeps the size and
// puts back the last-write time still shows (its change time moved), for every action.
TEST_F(ActionRunTest, AnEditThatKeepsSizeAndTimeIsNoticed) {
  for (ActionKind action :
       {ActionKind::Trash, ActionKind::Delete, ActionKind::Move, ActionKind::Link}) {
    tree_.Remove("src");
    tree_.Write("src/keep.txt", "same");
    tree_.Write("src/m1.txt", "same");
    results_.Reset(true);
    Scan();
    auto time = fs::last_write_time(tree_.Path("src/m1.txt"));
    tree_.Write("src/m1.txt", "SAME");
    fs::last_write_time(tree_.Path("src/m1.txt"), time);
    options_.target_folder = tree_.Path("target");
    tree_.Folder("target");
    log_.clear();
    ActionOutcome o = Run(action);
    EXPECT_EQ(o.failed, 1u) << static_cast<int>(action);
    EXPECT_NE(log_.find("File changed since the scan: " + tree_.Path("src/m1.txt")),
              std::string::npos)
        << log_;
    EXPECT_EQ(tree_.Read("src/m1.txt"), "SAME");
    EXPECT_NE(Names().find("m1.txt*"), std::string::npos);  // still marked
  }
}

// The run reaches files through the folder links its scan followed and through no other, and
// never empties a folder outside the scanned folders.
TEST_F(ActionRunTest, FilesBehindAFollowedLink) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("src/keep.txt", "same");
  tree_.Write("outside/sub/m1.txt", "same");
  tree_.Symlink("src/ext", tree_.Path("outside"));
  Scan();
  ASSERT_EQ(results_.followed_links.count(tree_.Path("src/ext/")), 1u);
  options_.delete_empty_folders = true;
  ActionOutcome o = Run(ActionKind::Delete);
  EXPECT_EQ(o.handled, 1u) << log_;
  EXPECT_FALSE(Exists(tree_.Path("outside/sub/m1.txt")));
  EXPECT_TRUE(fs::is_directory(tree_.Path("outside/sub")));  // outside every scanned folder

  // The same result read back from a project knows no followed link: the file is left alone,
  // and the line says what to do.
  tree_.Write("outside/sub/m1.txt", "same");
  results_.Reset(true);
  Scan();
  results_.followed_links.clear();
  results_.scanned_roots.clear();
  log_.clear();
  o = Run(ActionKind::Delete);
  EXPECT_EQ(o.failed, 1u);
  EXPECT_NE(log_.find("a folder on its path is a symbolic link, and a project cannot prove it is "
                      "the link its scan followed (scan the folder it leads to, to act on its "
                      "files): " +
                      tree_.Path("src/ext/sub/m1.txt")),
            std::string::npos)
      << log_;
  EXPECT_TRUE(Exists(tree_.Path("outside/sub/m1.txt")));
}

// Every action works on files deeper than the system's path limit.
TEST_F(ActionRunTest, PathsBeyondTheSystemLimit) {
  for (ActionKind action : {ActionKind::Trash, ActionKind::Delete, ActionKind::Move,
                            ActionKind::Copy, ActionKind::Link}) {
    if (action == ActionKind::Link && !test::SymlinksWork()) continue;
    tree_.Remove("src");
    tree_.Remove("target");
    tree_.Write("src/keep.bin", "deep content");
    std::string deep = tree_.DeepFile("src/deep", "deep content");
    ASSERT_GT(deep.size(), test::PathLimit());
    results_.Reset(true);
    Scan();
    for (const auto& r : results_.files)
      r->mark = r->FullPath() == deep ? Mark::ByRule : Mark::None;
    options_.target_folder = tree_.Path("target");
    options_.keep_folder_structure = false;
    tree_.Folder("target");
    log_.clear();
    ActionOutcome o = Run(action);
    if (action == ActionKind::Trash && !test::TrashTakesLongPaths()) {
      // A trash that cannot take the file leaves it where it is, and the log says why.
      EXPECT_EQ(o.handled, 0u) << log_;
      EXPECT_NE(log_.find(ErrorPart(ENAMETOOLONG)), std::string::npos) << log_;
      EXPECT_EQ(tree_.Read(deep.substr(tree_.Root().size())), "deep content");
      continue;
    }
    EXPECT_EQ(o.handled, 1u) << static_cast<int>(action) << log_;
    if (action == ActionKind::Move || action == ActionKind::Copy) {
      EXPECT_EQ(tree_.Read("target/deep.bin"), "deep content");
    } else if (action == ActionKind::Trash) {
      EXPECT_EQ(test::TrashContents(tree_.Path("data/Trash/")),
                std::vector<std::string>{"deep content"});
      tree_.Remove("data/Trash");
    }
  }
}

// Files are reported in the plan's order, whichever worker finished them.
TEST_F(ActionRunTest, FilesAreReportedInThePlansOrder) {
  tree_.Write("src/keep.txt", "same");
  for (int i = 1; i <= 40; ++i)
    tree_.Write("src/m" + std::to_string(i) + ".txt", "same");
  Scan();
  ActionPlan plan = PlanAction(results_, options_, ScanOptions());
  std::vector<std::string> expected;
  for (const ActionStep& step : plan.steps) {
    ActionStep as = step;
    as.kind = StepKind::Delete;
    expected.push_back(DescribeDone(as));
  }
  Run(ActionKind::Delete);
  EXPECT_EQ(done_, expected);
}

// Of a group whose kept file is gone, nothing is deleted; a group the user marked entirely is
// acted on (the user was asked).
// A group of many marked files whose kept files are all gone is checked in time proportional
// to its size: each kept file is looked for once, not once for every marked file.
TEST_F(ActionRunTest, AGroupsKeptFilesAreLookedForOnce) {
  constexpr int kMarked = 200, kKept = 100;
  for (int i = 0; i < kMarked; ++i)
    tree_.Write("src/m/m" + std::to_string(i), "same");
  for (int i = 0; i < kKept; ++i)
    tree_.Write("src/k/k" + std::to_string(i), "same");
  Scan();
  tree_.Remove("src/k");
  std::atomic<int> looked{0};
  env_.fail = [&](const std::string& op, const std::string& path) {
    if (op == "open-folder" && path.find("/src/k") != std::string::npos) ++looked;
    return 0;
  };
  ActionOutcome o = Run(ActionKind::Trash);
  EXPECT_EQ(o.failed, static_cast<size_t>(kMarked));
  EXPECT_TRUE(Exists(tree_.Path("src/m/m0")));
  EXPECT_LE(looked.load(), 4 * (kMarked + kKept)) << "looked for kept files " << looked.load()
                                                   << " times";
}

TEST_F(ActionRunTest, AGroupMustStillKeepAFile) {
  tree_.Write("src/keep.txt", "same");
  tree_.Write("src/m1.txt", "same");
  tree_.Write("src/x/n.txt", "other");
  tree_.Write("src/x/o.txt", "other");
  Scan();
  for (const auto& r : results_.files)
    if (r->Name().starts_with("n") || r->Name().starts_with("o")) r->mark = Mark::ByUser;
  tree_.Remove("src/keep.txt");
  ActionOutcome o = Run(ActionKind::Delete);
  EXPECT_EQ(o.handled, 2u);
  EXPECT_EQ(o.failed, 1u);
  EXPECT_EQ(tree_.Read("src/m1.txt"), "same");
  EXPECT_NE(log_.find("has no unchanged file left to keep: " + tree_.Path("src/m1.txt")),
            std::string::npos)
      << log_;
  EXPECT_FALSE(Exists(tree_.Path("src/x/n.txt")));
}

}  // namespace
}  // namespace quillane
