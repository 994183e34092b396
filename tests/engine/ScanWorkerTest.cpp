#include "engine/ScanWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/ScanLog.h"
#include "platform/PathStyle.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::FaultEnv;
using test::TempTree;

// A compare method for the spine's tests: pairs records whose names start with the same letter,
// in the pairwise loop's order.
void PairByFirstLetter(ScanContext& context) {
  ScanResult& results = context.results;
  context.counters.progress.store(1);
  auto& files = results.files;
  for (size_t i = 0; i < files.size() && !context.StopRequested(); ++i) {
    if (files[i]->group != nullptr) continue;
    for (size_t j = 0; j < files.size(); ++j) {
      if (j != i && files[i]->Name()[0] == files[j]->Name()[0])
        results.AddPair(*files[i], *files[j], 0.5f, false);
    }
  }
}
const MethodSteps kPairByFirstLetter{nullptr, PairByFirstLetter};

// Spins on the stop test until the scan is stopped, counting its rounds.
std::atomic<int> spins{0};
void SpinUntilStopped(ScanContext& context) {
  while (!context.StopRequested()) {
    spins.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
const MethodSteps kSpin{nullptr, SpinUntilStopped};

template <typename Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 2000 && !pred(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return pred();
}

class ScanWorkerTest : public ::testing::Test {
 protected:
  ScanWorkerTest() : walker_(env_) {
    env_.documents = tree_.Path("docs/");
    tree_.Folder("docs");
  }
  // Runs a scan on this thread; progress_ keeps its counters at the end.
  void Scan(const MethodSteps* method = &kPairByFirstLetter) {
    ScanWorker worker(results_, options_, walker_, env_);
    worker.method_override = method;
    worker_ = &worker;
    worker.Execute();
    worker_ = nullptr;
    progress_ = ScanProgress::Of(worker.Counters());
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const auto& r : results_.files)
      out.push_back(r->FullPath());
    return out;
  }
  std::string Log() const { return tree_.Read("docs/Quillane_Log.txt"); }

  TempTree tree_;
  FaultEnv env_;
  ScanOptions options_;
  ScanResult results_;
  FolderWalker walker_;
  ScanWorker* worker_ = nullptr;  // the worker of the running Scan()
  ScanProgress progress_;
};

TEST_F(ScanWorkerTest, ReducesTheFolderList) {
  tree_.Folder("a/sub");
  tree_.Folder("b");
  tree_.Folder("c");
  // Where the system makes no links, the rest of the list is still reduced.
  const bool links = test::SymlinksWork();
  if (links) {
    tree_.Symlink("link-to-b", tree_.Path("b"));
    tree_.Symlink("link-to-a", tree_.Path("a"));
  }
  results_.folders = {{tree_.Path("a/sub/"), {}}, {tree_.Path("a/"), {}}};
  if (links) results_.folders.push_back({tree_.Path("link-to-b/"), {}});
  results_.folders.push_back({tree_.Path("a/"), {}});
  if (links) results_.folders.push_back({tree_.Path("link-to-a/"), {}});
  results_.folders.push_back({tree_.Path("gone/"), {}});
  results_.folders.push_back({tree_.Path("c/"), {}});
  // Where letter case does not tell paths apart, a differently spelt entry is the same folder.
  if (NativePathStyle().IgnoresCase()) results_.folders.push_back({tree_.Path("A/SUB/"), {}});
  const size_t listed = results_.folders.size();
  std::vector<std::string> expected{tree_.Path("a/"), tree_.Path("c/")};
  if (links) expected.insert(expected.begin() + 1, tree_.Path("b/"));
  for (bool recurse : {true, false}) {
    options_.recurse = recurse;
    Scan();
    // Nested and duplicate entries reduce to the outermost, a link to a listed folder goes, a
    // link to another folder is scanned under its target, a missing folder is dropped.
    EXPECT_EQ(walker_.folders, expected);
  }
  EXPECT_EQ(results_.folders.size(), listed);  // the user's list itself is unchanged
}

TEST_F(ScanWorkerTest, KeepsExactlyTheGroupedRecords) {
  for (const char* f : {"x1", "a1", "x2", "b1", "a2", "c1", "x3"})
    tree_.Write(f, "data");
  results_.folders = {{tree_.Root(), {}}};
  Scan();
  EXPECT_EQ(results_.groups.size(), 2u);  // x and a; b and c stay alone
  EXPECT_EQ(results_.files.size(), 5u);
  for (const auto& r : results_.files)
    EXPECT_NE(r->group, nullptr);
  for (const auto& g : results_.groups)
    EXPECT_GE(g->Count(), 2u);
  EXPECT_EQ(progress_.phase, ScanPhase::Results);
  EXPECT_EQ(progress_.file_count, 7);
}

TEST_F(ScanWorkerTest, DropsGroupsOfOneRecord) {
  tree_.Write("a", "1");
  tree_.Write("b", "2");
  results_.folders = {{tree_.Root(), {}}};
  static const MethodSteps kSingle{nullptr, [](ScanContext& c) {
                                     auto g = std::make_unique<DuplicateGroup>();
                                     g->items = {c.results.files[0].get()};
                                     c.results.files[0]->group = g.get();
                                     c.results.groups.push_back(std::move(g));
                                   }};
  Scan(&kSingle);
  EXPECT_TRUE(results_.groups.empty());
  EXPECT_TRUE(results_.files.empty());
}

// A second mount of a folder (an overlay over it) shows its files under another device number
// with their inode numbers, sizes and times: each file stays in its group under the name met
// first, and a group left with one file goes. A copy is another file.
TEST_F(ScanWorkerTest, OneFileThroughTwoMountsIsGroupedOnce) {
  tree_.Write("lower/a", "x");
  tree_.Write("lower/b", "y");
  tree_.HardLink("view/a", "lower/a");  // the view's name of the lower file
  tree_.Write("view/b", "y");           // a copy
  env_.alter_info = [](const std::string& path, FileInfo& info) {
    if (path.find("/view/") == std::string::npos && path.find("\\view\\") == std::string::npos)
      return;
    info.device += 1000;
    info.link_count = 1;
  };
  results_.folders = {{tree_.Path("lower/"), {}}, {tree_.Path("view/"), {}}};
  options_.write_log = true;
  Scan();  // pairs by first letter: a with a, b with b
  EXPECT_TRUE(walker_.several_devices);
  ASSERT_EQ(results_.groups.size(), 1u);
  EXPECT_EQ(Paths(), (std::vector<std::string>{tree_.Path("lower/b"), tree_.Path("view/b")}));
  EXPECT_NE(Log().find("Seen before through another mount: " + tree_.Path("view/a")),
            std::string::npos)
      << Log();
}

TEST_F(ScanWorkerTest, NoFoldersNoScan) {
  Scan();
  EXPECT_EQ(progress_.phase, ScanPhase::Idle);
  EXPECT_EQ(Log(), "");
}

TEST_F(ScanWorkerTest, AnUnknownMethodComparesNothing) {
  tree_.Write("a1", "x");
  tree_.Write("a2", "x");
  results_.folders = {{tree_.Root(), {}}};
  options_.method = static_cast<CompareMethod>(9);
  Scan(nullptr);
  EXPECT_TRUE(results_.groups.empty());
  EXPECT_TRUE(results_.files.empty());
}

TEST_F(ScanWorkerTest, SelfScanEntries) {
  tree_.Write("top", "x");
  tree_.Write("flagged/a", "x");
  tree_.Write("flagged/inner/b", "x");
  tree_.Write("flagged/inner/deeper/c", "x");
  tree_.Write("other/d", "x");
  const bool links = test::SymlinksWork();
  if (links) tree_.Symlink("link", tree_.Path("other"));
  results_.folders = {{tree_.Root(), {}},
                      {tree_.Path("flagged/inner/"), kNoSelfScan},
                      {tree_.Path("flagged/"), kNoSelfScan | kExcludeFromAutoCheck}};
  if (links) results_.folders.push_back({tree_.Path("link/"), kNoSelfScan});
  static const MethodSteps kEepAll{nullptr, [](ScanContext& c) {
                                     for (size_t i = 1; i < c.results.files.size(); ++i)
                                       c.results.AddPair(*c.results.files[0], *c.results.files[i],
                                                         1, false);
                                   }};
  Scan(&kEepAll);
  std::map<std::string, int> entry;
  for (const auto& r : results_.files)
    entry[r->FullPath()] = r->self_scan_entry;
  EXPECT_EQ(entry[tree_.Path("top")], 0);
  // Everything under "flagged/" belongs to it, the outermost flagged entry (index 2).
  EXPECT_EQ(entry[tree_.Path("flagged/a")], 3);
  EXPECT_EQ(entry[tree_.Path("flagged/inner/b")], 3);
  EXPECT_EQ(entry[tree_.Path("flagged/inner/deeper/c")], 3);
  // A flagged link is matched through its target, under which its files are found.
  EXPECT_EQ(entry[tree_.Path("other/d")], links ? 4 : 0);
}

TEST_F(ScanWorkerTest, ScanLogHoldsOnlyTheLatestScan) {
  tree_.Write("a1", "x");
  tree_.Write("a2", "x");
  results_.folders = {{tree_.Root(), {}}};
  Scan();
  EXPECT_EQ(Log(), "");  // logging off: no file
  options_.write_log = true;
  Scan();
  std::string first = Log();
  EXPECT_NE(first.find("Application Directory: "), std::string::npos);
  EXPECT_NE(
      first.find("\r\n\r\nRetreiving file list...\r\nFile list retreived.\r\nStarting scan...\r\n"),
      std::string::npos);
  Scan();
  EXPECT_EQ(Log().size(), first.size());  // the second scan's lines replaced the first's
}

TEST_F(ScanWorkerTest, StopDuringEnumeration) {
  tree_.Write("a/a1", "x");
  tree_.Write("b/a2", "x");
  results_.folders = {{tree_.Root(), {}}};
  options_.write_log = true;
  env_.before_open_folder = [&](const std::string& p) {
    if (p != tree_.Root()) worker_->RequestStop();
  };
  Scan();
  EXPECT_TRUE(results_.groups.empty());
  std::string log = Log();
  EXPECT_EQ(log.find("Starting scan..."), std::string::npos);
  EXPECT_TRUE(log.ends_with("File list retreived.\r\nAborted by user\r\n")) << log;
}

TEST_F(ScanWorkerTest, PauseHoldsTheWorkerWithoutWork) {
  tree_.Write("a", "x");
  results_.folders = {{tree_.Root(), {}}};
  options_.write_log = true;
  spins.store(0);
  bool ended = false;
  {
    ScanWorker worker(results_, options_, walker_, env_);
    worker.method_override = &kSpin;
    worker.on_ended = [&] { ended = true; };
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return spins.load() > 0; }));
    worker.Pause();
    ASSERT_TRUE(WaitFor([&] { return worker.IsHeld(); }));
    int held = spins.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(spins.load(), held);
    worker.Resume();
    ASSERT_TRUE(WaitFor([&] { return spins.load() > held; }));
    EXPECT_FALSE(worker.IsHeld());
    // Stopping a paused scan: the request, then the release.
    worker.Pause();
    ASSERT_TRUE(WaitFor([&] { return worker.IsHeld(); }));
    worker.RequestStop();
    worker.Resume();
    worker.Join();
    EXPECT_TRUE(worker.Finished());
    EXPECT_TRUE(worker.StopRequested());
    EXPECT_EQ(worker.Counters().phase.load(), ScanPhase::Results);
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(Log().ends_with("Starting scan...\r\nAborted by user\r\n"));
}

}  // namespace
}  // namespace quillane
