/*
 * Runs whole scans over a temporary folder tree and checks what the worker leaves in the finder,
 * the walker and the log. Scan() builds a worker over the fixture's shared objects and calls
 * Execute on the test's own thread, usually with a small compare method from here, so the checks
 * cover the steps around comparing: reducing the folder list, enumerating, trimming, logging and
 * stopping. The pause test uses Start and a second thread instead. AbortRequested and spins live
 * outside the fixture, so tests that use them have to reset them.
 */
#include "engine/DFinderThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/AbortFlag.h"
#include "engine/ScanLog.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::TFaultEnv;
using test::TTempTree;

// A compare method for the spine's tests: pairs records whose names start with the same letter,
// in the pairwise loop's order.
void PairByFirstLetter(TScanContext& context) {
  TDFinder& finder = context.Finder;
  finder.Progress.store(1);
  finder.Phase.store(2);
  auto& files = finder.Files;
  for (size_t i = 0; i < files.size() && !context.StopRequested(); ++i) {
    // A grouped record was already paired with all that share its letter, since the inner loop
    // runs over the whole list: x1 takes in x2 and x3, so both are skipped later.
    if (files[i]->Group != nullptr) continue;
    for (size_t j = 0; j < files.size(); ++j) {
      if (j != i && files[i]->Name()[0] == files[j]->Name()[0])
        finder.AddPair(*files[i], *files[j], 0.5f, false);
    }
  }
  finder.Phase.store(3);
}
const TCompareMethod kPairByFirstLetter{nullptr, PairByFirstLetter};

// Spins on the stop test until the scan is stopped, counting its rounds.
std::atomic<int> spins{0};
void SpinUntilStopped(TScanContext& context) {
  context.Finder.Phase.store(2);
  // The stop test is also where a pause takes hold: the loop calls nothing else of the scan's, so
  // a held worker stops adding to spins.
  while (!context.StopRequested()) {
    spins.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  context.Finder.Phase.store(3);
}
const TCompareMethod kSpin{nullptr, SpinUntilStopped};

template <typename Pred>
bool WaitFor(Pred pred) {
  // Gives up after 2000 sleeps of 5 ms, about ten seconds. The condition is tested again on return
  // so that one met during the last sleep still counts.
  for (int i = 0; i < 2000 && !pred(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return pred();
}

class DFinderThreadTest : public ::testing::Test {
 protected:
  DFinderThreadTest() : walker(env) {
    env.Documents = tree.Path("docs/");
    tree.Folder("docs");
  }
  // Execute runs the scan to its end before returning, so results can be checked right after. A
  // null method leaves the choice to the settings.
  void Scan(const TCompareMethod* method = &kPairByFirstLetter) {
    TDFinderThread worker(finder, settings, walker, env);
    worker.MethodOverride = method;
    worker.Execute();
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const auto& r : finder.Files)
      out.push_back(r->FullPath());
    return out;
  }
  std::string Log() const { return tree.Read("docs/Quillane_Log.txt"); }

  TTempTree tree;
  // env has to stay declared before settings and walker, which take it at construction; members
  // are built in declaration order whatever the initializer list says.
  TFaultEnv env;
  TSettings settings{env};
  TDFinder finder;
  TFindFile walker;
};

TEST_F(DFinderThreadTest, ReducesTheFolderList) {
  tree.Folder("a/sub");
  tree.Folder("b");
  tree.Folder("c");
  tree.Symlink("link-to-b", tree.Path("b"));
  tree.Symlink("link-to-a", tree.Path("a"));
  finder.Folders = {{tree.Path("a/sub/"), 0},     {tree.Path("a/"), 0},
                    {tree.Path("link-to-b/"), 0}, {tree.Path("a/"), 0},
                    {tree.Path("link-to-a/"), 0}, {tree.Path("gone/"), 0},
                    {tree.Path("c/"), 0}};
  for (bool recurse : {true, false}) {
    settings.Recurse = recurse;
    Scan();
    // Nested and duplicate entries reduce to the outermost, a link to a listed folder goes, a
    // link to another folder is scanned under its target, a missing folder is dropped.
    EXPECT_EQ(walker.Folders,
              (std::vector<std::string>{tree.Path("a/"), tree.Path("b/"), tree.Path("c/")}));
  }
  EXPECT_EQ(finder.Folders.size(), 7u);  // the user's list itself is unchanged
}

TEST_F(DFinderThreadTest, KeepsExactlyTheGroupedRecords) {
  for (const char* f : {"x1", "a1", "x2", "b1", "a2", "c1", "x3"})
    tree.Write(f, "data");
  finder.Folders = {{tree.Root(), 0}};
  Scan();
  EXPECT_EQ(finder.Groups.size(), 2u);  // x and a; b and c stay alone
  EXPECT_EQ(finder.Files.size(), 5u);
  for (const auto& r : finder.Files)
    EXPECT_NE(r->Group, nullptr);
  for (const auto& g : finder.Groups)
    EXPECT_GE(g->Count(), 2u);
  EXPECT_EQ(finder.Phase.load(), 3);
  // FileCount still counts the seven files found, while Files was cut to the three x and two a
  // records.
  EXPECT_EQ(finder.FileCount.load(), 7);
}

TEST_F(DFinderThreadTest, DropsGroupsOfOneRecord) {
  tree.Write("a", "1");
  tree.Write("b", "2");
  finder.Folders = {{tree.Root(), 0}};
  // AddPair takes two records, so the group of one is built by hand, with the group listing the
  // record and the record pointing back to its group.
  static const TCompareMethod single{nullptr, [](TScanContext& c) {
                                       auto g = std::make_unique<TDGroup>();
                                       g->Items = {c.Finder.Files[0].get()};
                                       c.Finder.Files[0]->Group = g.get();
                                       c.Finder.Groups.push_back(std::move(g));
                                     }};
  Scan(&single);
  EXPECT_TRUE(finder.Groups.empty());
  EXPECT_TRUE(finder.Files.empty());
}

TEST_F(DFinderThreadTest, NoFoldersNoScan) {
  Scan();
  EXPECT_EQ(finder.Phase.load(), -1);
  EXPECT_EQ(Log(), "");
}

TEST_F(DFinderThreadTest, AnUnknownMethodComparesNothing) {
  tree.Write("a1", "x");
  tree.Write("a2", "x");
  finder.Folders = {{tree.Root(), 0}};
  settings.FindMode = 9;
  Scan(nullptr);
  EXPECT_TRUE(finder.Groups.empty());
  EXPECT_TRUE(finder.Files.empty());
}

TEST_F(DFinderThreadTest, SelfScanEntries) {
  tree.Write("top", "x");
  tree.Write("flagged/a", "x");
  tree.Write("flagged/inner/b", "x");
  tree.Write("flagged/inner/deeper/c", "x");
  tree.Write("other/d", "x");
  tree.Symlink("link", tree.Path("other"));
  finder.Folders = {{tree.Root(), 0},
                    {tree.Path("flagged/inner/"), kNoSelfScan},
                    {tree.Path("flagged/"), kNoSelfScan | kExcludeFromAutoCheck},
                    {tree.Path("link/"), kNoSelfScan}};
  // Records without a group are removed before the scan ends, so all files are tied to the first
  // one to keep their SelfScanEntry readable.
  static const TCompareMethod keepAll{nullptr, [](TScanContext& c) {
                                        for (size_t i = 1; i < c.Finder.Files.size(); ++i)
                                          c.Finder.AddPair(*c.Finder.Files[0], *c.Finder.Files[i],
                                                           1, false);
                                      }};
  Scan(&keepAll);
  std::map<std::string, int> entry;
  for (const auto& r : finder.Files)
    entry[r->FullPath()] = r->SelfScanEntry;
  // SelfScanEntry is the index in finder.Folders plus one, leaving 0 for files under no flagged
  // entry: index 2 reads as 3, index 3 as 4.
  EXPECT_EQ(entry[tree.Path("top")], 0);
  // Everything under "flagged/" belongs to it, the outermost flagged entry (index 2).
  EXPECT_EQ(entry[tree.Path("flagged/a")], 3);
  EXPECT_EQ(entry[tree.Path("flagged/inner/b")], 3);
  EXPECT_EQ(entry[tree.Path("flagged/inner/deeper/c")], 3);
  // A flagged link is matched through its target, under which its files are found.
  EXPECT_EQ(entry[tree.Path("other/d")], 4);
}

TEST_F(DFinderThreadTest, ScanLogHoldsOnlyTheLatestScan) {
  tree.Write("a1", "x");
  tree.Write("a2", "x");
  finder.Folders = {{tree.Root(), 0}};
  Scan();
  EXPECT_EQ(Log(), "");  // logging off: no file
  settings.EnableLog = true;
  Scan();
  std::string first = Log();
  EXPECT_NE(first.find("Application Directory: "), std::string::npos);
  EXPECT_NE(
      first.find("\r\n\r\nRetreiving file list...\r\nFile list retreived.\r\nStarting scan...\r\n"),
      std::string::npos);
  Scan();
  EXPECT_EQ(Log().size(), first.size());  // the second scan's lines replaced the first's
}

TEST_F(DFinderThreadTest, StopDuringEnumeration) {
  tree.Write("a/a1", "x");
  tree.Write("b/a2", "x");
  finder.Folders = {{tree.Root(), 0}};
  settings.EnableLog = true;
  // The root opens undisturbed, and whichever subfolder is opened next raises the flag, so the
  // stop falls in the middle of the enumeration.
  env.BeforeOpenFolder = [&](const std::string& p) {
    if (p != tree.Root()) AbortRequested.store(true);
  };
  Scan();
  EXPECT_TRUE(finder.Groups.empty());
  std::string log = Log();
  EXPECT_EQ(log.find("Starting scan..."), std::string::npos);
  EXPECT_TRUE(log.ends_with("File list retreived.\r\nAborted by user\r\n")) << log;
  // The flag outlives the fixture; left set, it would stop the scans of later tests.
  AbortRequested.store(false);
}

TEST_F(DFinderThreadTest, PauseHoldsTheWorkerWithoutWork) {
  tree.Write("a", "x");
  finder.Folders = {{tree.Root(), 0}};
  settings.EnableLog = true;
  spins.store(0);
  // Declared outside the block because OnTerminate writes to it and the check comes after the
  // worker is destroyed.
  bool ended = false;
  {
    TDFinderThread worker(finder, settings, walker, env);
    worker.MethodOverride = &kSpin;
    worker.OnTerminate = [&] { ended = true; };
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return spins.load() > 0; }));
    worker.Pause();
    ASSERT_TRUE(WaitFor([&] { return worker.IsHeld(); }));
    // Sampled after IsHeld, when no round is under way; a worker that was not held could add
    // dozens in the 50 ms that follow.
    int held = spins.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(spins.load(), held);
    worker.Resume();
    ASSERT_TRUE(WaitFor([&] { return spins.load() > held; }));
    EXPECT_FALSE(worker.IsHeld());
    // Stopping a paused scan: the flag, then the release.
    worker.Pause();
    ASSERT_TRUE(WaitFor([&] { return worker.IsHeld(); }));
    // With the flag set before the release, the worker finds it on waking and leaves its loop;
    // released first, it would go on spinning until the flag came.
    AbortRequested.store(true);
    worker.Resume();
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
    EXPECT_TRUE(worker.Terminated());
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(finder.Phase.load(), 3);
  EXPECT_TRUE(Log().ends_with("Starting scan...\r\nAborted by user\r\n"));
  AbortRequested.store(false);
}

}  // namespace
}  // namespace quillane
